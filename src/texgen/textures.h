// OpenGL textures cut from page layers, and the 20 capture slots. Need a current GL context.
#pragma once

#include <cstdint>

#include "model/production.h"

namespace vantoris {

// Makes a Texture from a 6-byte texture record and puts it at the head of production.textures.
// Returns null (and makes nothing) when the record names no page or a layer beyond 3.
Texture* CreateTexture(Production& production, const uint8_t record[6]);
// Fills the OpenGL texture `name` with a texture's pixels and their mipmaps, as CreateTexture does
// (also to paint a texture again in place: everything that binds the name then shows the new one).
void UploadTexturePixels(uint32_t name, const uint8_t* pixels);
void CreateCaptureTextures(CaptureSlot slots[kCaptureSlotCount]);

// Deletes the OpenGL textures CreateTexture made for the production (glName becomes 0), for a
// program that loads another production on the same context; the show keeps its own to the end.
void ReleaseTextures(Production& production);

}  // namespace vantoris
