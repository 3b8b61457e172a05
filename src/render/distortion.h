// The 2D effect layer: a captured image redrawn through a 64 x 48 grid whose 65 x 49 nodes carry
// moved texture coordinates. Effects: 0 wobble, 1 radial pull, 2 power lens, 3 jitter, 4 tiles,
// 6 twirl, 7 ripple; 5 and any other value draw nothing. The phase runs from 0 (undistorted) to 1.
#pragma once

#include "platform/crt_random.h"
#include "render/render_state.h"

namespace vantoris {

struct TexCoord {
  float s, t;
};

// Texture coordinates per node, indexed [column][row] like the jitter table.
struct DistortionGrid {
  TexCoord node[kGridColumns + 1][kGridRows + 1];
};

// Fills state.jitterTable with random offsets in [-0.1, 0.1), mirrored back into the window
// [xmin, xmax] x [ymin, ymax] where a node would leave it. Draws two numbers from `random` per node,
// the x offset's first, column by column.
void BuildJitterTable(RenderState& state, CrtRandom& random, double xmin, double ymin, double xmax, double ymax);

// Computes the node coordinates of a grid-drawn effect (0, 1, 2, 3, 6, 7) for the capture window
// (s0, t0) top-left to (s1, t1) bottom-right; returns false for effects not drawn through a grid.
bool FillDistortionGrid(const RenderState& state, int effect, float phase, float s0, float t0, float s1,
                        float t1, DistortionGrid& grid);

// Draws the bound capture texture over the screen rectangle through the effect's grid.
void DrawDistortion(const RenderState& state, int effect, float phase, float x0, float y0, float x1, float y1,
                    float s0, float t0, float s1, float t1);

// One quad per cell, each its own glBegin/glEnd pair.
void DrawGrid(const DistortionGrid& grid, float x0, float y0, float x1, float y1);

}  // namespace vantoris
