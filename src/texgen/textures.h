// OpenGL textures cut from page layers, and the 20 capture slots. Need a current GL context.
#pragma once

#include <cstdint>

#include "loader/production.h"

namespace vantoris {

// Makes a Texture from a 6-byte texture record and puts it at the head of production.textures.
// Returns null (and makes nothing) when the record's page does not exist.
Texture* CreateTexture(Production& production, const uint8_t record[6]);
void CreateCaptureTextures(CaptureSlot slots[kCaptureSlotCount]);

}  // namespace vantoris
