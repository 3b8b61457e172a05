#include "render/show_setup.h"

#include <GL/gl.h>

#include "render/display_lists.h"
#include "render/distortion.h"
#include "texgen/textures.h"

namespace vantoris {

namespace {

// Builds the production's records; the loader's runtime build takes this place once it exists.
bool LoadProduction(Production&, const uint8_t*, size_t, const std::function<void(float)>&,
                    std::string* error) {
  if (error) *error = "this build cannot load a production yet";
  return false;
}

// The window in which jitter offsets keep their nodes.
constexpr double kJitterXMin = 0, kJitterYMin = 0.53125, kJitterXMax = 0.625, kJitterYMax = 1.0;

}  // namespace

bool PrepareShow(RenderState& state, Production& production, const uint8_t* blob, size_t blobSize,
                 ShowSize size, const std::function<void(float)>& progress, std::string* error) {
  state.screenWidth = size.width;
  state.screenHeight = size.height;
  glEnable(GL_DEPTH_TEST);  // as the window set-up leaves it; a headless context starts without
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  CreateCaptureTextures(state.captureSlots);
  BuildJitterTable(state, kJitterXMin, kJitterYMin, kJitterXMax, kJitterYMax);
  if (!LoadProduction(production, blob, blobSize, progress, error)) return false;
  BuildDisplayLists(production.scenes);
  for (uint8_t& flag : state.sceneAnimEnabled) flag = 1;
  return true;
}

}  // namespace vantoris
