// The 800 x 600 orthographic set-up (origin top left, y down) used by the loading bar and restored
// by the renderer after each timeline entry: identity, viewport = the whole window, projection.
// Leaves the matrix mode at GL_PROJECTION.
#pragma once

namespace vantoris {

void Set2DProjection(int screenWidth, int screenHeight);

}  // namespace vantoris
