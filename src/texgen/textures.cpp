/*
 * Copies page layers into Texture records with OpenGL names of their own, and sets up the capture
 * slots. CreateTexture finds the page, copies and uploads its pixels, then links the record into
 * the production's list, which ReleaseTextures walks to delete the names.
 */
#include "texgen/textures.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>

#include "model/record_memory.h"

namespace vantoris {

void UploadTexturePixels(uint32_t name, const uint8_t* pixels) {
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPageSize, kPageSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // This filter samples the smaller levels, so the texture is complete only once gluBuild2DMipmaps
  // has supplied them.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, kPageSize, kPageSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

Texture* CreateTexture(Production& production, const uint8_t record[6]) {
  // The first page in list order with the id, as the lookup by id finds it.
  TexturePage* page = production.texturePages;
  while (page && page->id != record[0]) page = page->next;
  // Checked before anything is allocated or generated, so a refused record leaves the list and
  // OpenGL untouched.
  if (!page || record[1] >= kPageLayers) return nullptr;

  auto* texture = NewRecord<Texture>();
  texture->pageId = record[0];
  texture->layer = record[1];
  texture->id = record[5];
  // The record holds its own copy, so painting the page again later does not change this texture.
  std::memcpy(texture->pixels, page->layers + static_cast<size_t>(texture->layer) * kLayerBytes,
              kLayerBytes);
  // Fully opaque: transparency on screen comes only from vertex colours and blending.
  for (int p = 0; p < kPageSize * kPageSize; ++p) texture->pixels[p * 4 + 3] = 255;

  GLuint name = 0;
  glGenTextures(1, &name);
  texture->glName = name;
  UploadTexturePixels(name, texture->pixels);

  texture->next = production.textures;
  production.textures = texture;
  return texture;
}

void CreateCaptureTextures(CaptureSlot slots[kCaptureSlotCount]) {
  // Transparent black until the first capture gives the slot its real size.
  const uint8_t empty[2 * 2 * 4] = {};
  for (int i = 0; i < kCaptureSlotCount; ++i) {
    CaptureSlot& slot = slots[i];
    slot = CaptureSlot{};
    glGenTextures(1, &slot.glName);
    glBindTexture(GL_TEXTURE_2D, slot.glName);
    // The default minifying filter expects mipmaps; these textures have only level 0 and would be
    // incomplete without this setting.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, empty);
  }
}

void ReleaseTextures(Production& production) {
  // The records stay linked with their pixels. Only the names go, and the zero left behind makes a
  // second call skip them.
  for (Texture* texture = production.textures; texture; texture = texture->next) {
    if (texture->glName) glDeleteTextures(1, &texture->glName);
    texture->glName = 0;
  }
}

}  // namespace vantoris
