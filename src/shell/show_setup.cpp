#include "shell/show_setup.h"

#include <GL/gl.h>

#include "platform/crt_random.h"
#include "render/display_lists.h"
#include "render/distortion.h"
#include "render/projection.h"
#include "texgen/texture_tables.h"
#include "texgen/textures.h"

namespace vantoris {

namespace {

// The window in which jitter offsets keep their nodes: the part of the 1024 x 1024 capture texture
// that a 640 x 480 capture fills, s from 0 to 640 / 1024 and t from 1 - 480 / 1024 to 1 (OpenGL
// counts rows from the bottom).
constexpr double kJitterXMin = 0, kJitterYMin = 0.53125, kJitterXMax = 0.625, kJitterYMax = 1.0;

}  // namespace

bool LoadShowProduction(Production& production, const uint8_t* blob, size_t blobSize,
                        const LoadOptions& options, std::string* error) {
  if (!LoadProductionData(production, blob, blobSize, options, error)) return false;
  BuildDisplayLists(production.scenes);
  return true;
}

void UseNewProduction(RenderState& state, ShowSize size) {
  state.lastCamera = nullptr;  // it would point into whatever production was loaded before
  // Frames start from the state the timeline keeps between entries: projection matrix current,
  // modelview at the identity. The loading bar leaves it so, but only a production with texture
  // operations draws the bar, and a headless run draws none.
  Set2DProjection(size.width, size.height);
}

void ReleaseShowProduction(Production& production) {
  ReleaseTextures(production);
  ReleaseDisplayLists(production.scenes);
}

bool PrepareShow(RenderState& state, Production& production, const uint8_t* blob, size_t blobSize,
                 ShowSize size, const std::function<void(float)>& progress, std::string* error) {
  BuildTextureTables();
  state.screenWidth = size.width;
  state.screenHeight = size.height;
  glEnable(GL_DEPTH_TEST);  // the state every frame starts from; a new context has it off
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  CreateCaptureTextures(state.captureSlots);
  CrtRandom random;  // the jitter offsets are the first numbers of the C runtime's sequence
  BuildJitterTable(state, random, kJitterXMin, kJitterYMin, kJitterXMax, kJitterYMax);
  LoadOptions options;
  options.progress = progress;
  if (!LoadShowProduction(production, blob, blobSize, options, error)) return false;
  for (uint8_t& flag : state.sceneAnimEnabled) flag = 1;
  UseNewProduction(state, size);
  return true;
}

}  // namespace vantoris
