// The part of start-up that needs the OpenGL context and builds what drawing uses, shared by the
// show and the tools so that both run one sequence: clear the screen, create the capture
// textures, build the jitter table (it draws the process's first random numbers, before any
// texture is painted), load the production, compile the display lists, enable every scene's
// animation. The texture generator's tables must exist already.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "model/production.h"
#include "render/render_state.h"

namespace vantoris {

struct ShowSize {
  int width = 640;
  int height = 480;
};

// `progress` is called after each texture operation with the fraction loaded (the loading bar).
// Returns false with one line in `error` when the production cannot be loaded.
bool PrepareShow(RenderState& state, Production& production, const uint8_t* blob, size_t blobSize,
                 ShowSize size, const std::function<void(float)>& progress, std::string* error);

}  // namespace vantoris
