#include "shell/show_setup.h"

#include <GL/gl.h>

#include "loader/load_production.h"
#include "render/display_lists.h"
#include "render/distortion.h"
#include "render/projection.h"
#include "texgen/textures.h"

namespace vantoris {

namespace {

// The window in which jitter offsets keep their nodes.
constexpr double kJitterXMin = 0, kJitterYMin = 0.53125, kJitterXMax = 0.625, kJitterYMax = 1.0;

}  // namespace

bool PrepareShow(RenderState& state, Production& production, const uint8_t* blob, size_t blobSize,
                 ShowSize size, const std::function<void(float)>& progress, std::string* error) {
  state.screenWidth = size.width;
  state.screenHeight = size.height;
  state.lastCamera = nullptr;  // it would point into whatever production was loaded before
  glEnable(GL_DEPTH_TEST);  // as the window set-up leaves it; a headless context starts without
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  CreateCaptureTextures(state.captureSlots);
  BuildJitterTable(state, kJitterXMin, kJitterYMin, kJitterXMax, kJitterYMax);
  if (!LoadProductionData(production, blob, blobSize, progress, error)) return false;
  BuildDisplayLists(production.scenes);
  for (uint8_t& flag : state.sceneAnimEnabled) flag = 1;
  // Frames start from the state the timeline keeps between entries: projection matrix current,
  // modelview at the identity. The loading bar leaves it so, but only a production with texture
  // operations draws the bar, and a headless run draws none.
  Set2DProjection(size.width, size.height);
  return true;
}

}  // namespace vantoris
