// OpenGL textures cut from page layers, and the 20 capture slots. Need a current GL context.
#pragma once

#include <cstdint>

#include "model/production.h"

namespace vantoris {

// Makes a Texture from a 6-byte texture record and puts it at the head of production.textures.
// Returns null (and makes nothing) when the record names no page or a layer beyond 3.
Texture* CreateTexture(Production& production, const uint8_t record[6]);
void CreateCaptureTextures(CaptureSlot slots[kCaptureSlotCount]);

}  // namespace vantoris
