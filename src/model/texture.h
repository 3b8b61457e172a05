// Textures cut from page layers (uploaded once with mipmaps) and the 20 screen-capture slots that
// the timeline fills while the show plays.
#pragma once

#include <cstdint>

#include "model/texture_page.h"

namespace vantoris {

struct Texture {
  uint8_t pageId;
  uint8_t layer;
  uint8_t id;
  uint32_t glName;
  uint8_t pixels[kLayerBytes];  // the layer with channel 3 forced to 255
  Texture* next;
};

constexpr int kCaptureSlotCount = 20;

struct CaptureSlot {
  uint32_t glName;
  float s0, t0;  // texture coordinates of the captured rectangle's top-left corner
  float s1, t1;  // and of its bottom-right corner
  // From the first capture on the texture is 1024 x 1024, and only the texels in
  // [copiedX0, copiedX1) x [copiedY0, copiedY1) may hold anything but zeros.
  bool sized;
  int copiedX0, copiedY0, copiedX1, copiedY1;
};

}  // namespace vantoris
