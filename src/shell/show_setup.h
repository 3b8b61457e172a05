// The start-up on an OpenGL context, one sequence for the show, the preview and the headless tools,
// so that all three draw the same pictures: the texture generator's tables, the OpenGL state frames
// start from (depth test on, black clear, the screen cleared), the capture textures, the jitter
// table (the first numbers of a fresh random generator), the production loaded with its display
// lists, every scene's animation switched on, and the projection the timeline expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "loader/load_production.h"
#include "model/production.h"
#include "render/render_state.h"

namespace vantoris {

struct ShowSize {
  int width = 640;
  int height = 480;
};

// Everything drawing needs, on the current context. `progress` is called after each texture
// operation with the fraction loaded (the loading bar). Returns false with one line in `error` when
// the production cannot be loaded.
bool PrepareShow(RenderState& state, Production& production, const uint8_t* blob, size_t blobSize,
                 ShowSize size, const std::function<void(float)>& progress, std::string* error);

// A production made ready to draw: loaded, its textures uploaded and its display lists compiled.
// PrepareShow does this with the show's production; a program that loads new versions (the
// preview) does it with each. False with one line in `error`, nothing made, when it cannot load.
bool LoadShowProduction(Production& production, const uint8_t* blob, size_t blobSize,
                        const LoadOptions& options, std::string* error);
// What a RenderState keeps of a production it drew (the last camera) is forgotten, and the
// projection frames start from is set again: after another production has been loaded into place.
void UseNewProduction(RenderState& state, ShowSize size);
// Deletes the OpenGL names LoadShowProduction made for `production`: its textures and display
// lists. The show keeps its own to the end; the context's end takes them.
void ReleaseShowProduction(Production& production);

}  // namespace vantoris
