/*
 * Checks how page layers become OpenGL textures by creating them in a headless context and reading
 * the texels back from GL. A test adds pages to the production's list, passes a six-byte record to
 * CreateTexture, then compares the page, the texture record's own pixels and GL's copy. Capture
 * textures take a separate path that needs no page. The fixture creates the display before each
 * test body and keeps it until both lists have been released.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <set>
#include <vector>

#include "model/production.h"
#include "page_helpers.h"
#include "offline/headless_display.h"
#include "model/record_memory.h"
#include "texgen/textures.h"

namespace vantoris {
namespace {

using test::Pixel;

// A GL context and a production holding the pages a test adds. The records are released here by
// hand so that the test depends only on the lists, not on how the loader tears a production down.
class TexturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    display_ = HeadlessDisplay::Create(16, 16, &error);
    // A fatal failure here skips the test body, so no GL call runs without a display; TearDown
    // still runs and finds both lists empty.
    ASSERT_NE(display_, nullptr) << error;
  }

  void TearDown() override {
    for (Texture* t = production_->textures; t;) {
      // The link lives inside the record, so it is read before the record is freed.
      Texture* next = t->next;
      FreeRecord(t);
      t = next;
    }
    for (TexturePage* p = production_->texturePages; p;) {
      TexturePage* next = p->next;
      FreeRecord(p);
      p = next;
    }
    ::operator delete(production_);
  }

  // Adds at the head, so the page added last is the first one a search meets. The link is set
  // after InitTexturePage because that call clears it.
  TexturePage& AddPage(int id) {
    auto* page = NewRecord<TexturePage>();
    InitTexturePage(*page);
    page->id = id;
    page->next = production_->texturePages;
    production_->texturePages = page;
    return *page;
  }

  // Byte 0 is the page id, byte 1 the layer and byte 5 the texture id: Create(4, 2, 9) passes {4,
  // 2, 0, 0, 0, 9}.
  Texture* Create(int pageId, int layer, int id) {
    const uint8_t record[6] = {uint8_t(pageId), uint8_t(layer), 0, 0, 0, uint8_t(id)};
    return CreateTexture(*production_, record);
  }

  // Level 0 of a texture as OpenGL holds it.
  static std::vector<uint8_t> ReadBack(GLuint name, int level = 0) {
    // The texture stays bound on return, and the capture slot test relies on that for its filter
    // queries.
    glBindTexture(GL_TEXTURE_2D, name);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    // Sized from what GL reports, so a level that was never defined gives an empty vector and
    // fails the callers' size checks.
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  std::unique_ptr<HeadlessDisplay> display_;
  Production* production_ = new Production;
};

TEST_F(TexturesTest, UploadsTheLayerOpaqueWithMipmaps) {
  TexturePage& page = AddPage(4);
  // Unequal steps expose swapped axes or channels: row 1, column 2, channel 1 holds 3 + 10 + 70 =
  // 83, while row 2, column 1 holds 81. Channel 3 starts at 210, so forced opacity shows too.
  for (int row = 0; row < 256; ++row)
    for (int column = 0; column < 256; ++column)
      for (int c = 0; c < 4; ++c) Pixel(page, 2, row, column, c) = uint8_t(row * 3 + column * 5 + c * 70);
  Texture* texture = Create(4, 2, 9);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(production_->textures, texture);
  EXPECT_EQ(texture->pageId, 4);
  EXPECT_EQ(texture->layer, 2);
  EXPECT_EQ(texture->id, 9);
  EXPECT_NE(texture->glName, 0u);

  std::vector<uint8_t> uploaded = ReadBack(texture->glName);
  ASSERT_EQ(uploaded.size(), size_t(kLayerBytes));
  for (int row = 0; row < 256; ++row) {
    for (int column = 0; column < 256; ++column) {
      const uint8_t* pixel = &uploaded[(row * 256 + column) * 4];
      for (int c = 0; c < 3; ++c) ASSERT_EQ(pixel[c], Pixel(page, 2, row, column, c)) << row << "," << column;
      ASSERT_EQ(pixel[3], 255);
      ASSERT_EQ(texture->pixels[(row * 256 + column) * 4 + 3], 255);
    }
  }
  // The page itself keeps its alpha.
  EXPECT_EQ(Pixel(page, 2, 0, 0, 3), 210);

  glBindTexture(GL_TEXTURE_2D, texture->glName);
  GLint format = 0, minFilter = 0, magFilter = 0, smallest = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
  // Halving 256 eight times gives 1, so level 8 is the last of the chain.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 8, GL_TEXTURE_WIDTH, &smallest);
  EXPECT_EQ(format, GL_RGBA8);
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(magFilter, GL_LINEAR);
  EXPECT_EQ(smallest, 1);  // the chain runs down to 1 x 1
  std::vector<uint8_t> level8 = ReadBack(texture->glName, 8);
  ASSERT_EQ(level8.size(), 4u);
  // Page alpha varies, so 255 here means the smaller levels were built from opaque texels.
  EXPECT_EQ(level8[3], 255);
  // GL keeps an error flag until it is read, so this one check also covers the earlier calls.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TexturesTest, TwoTexturesFromOneLayerAreIndependent) {
  TexturePage& page = AddPage(1);
  Pixel(page, 0, 7, 8, 0) = 200;
  Texture* first = Create(1, 0, 5);
  Texture* second = Create(1, 0, 5);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->glName, second->glName);
  EXPECT_NE(first->pixels, second->pixels);
  // Head-first: the later record is found first.
  EXPECT_EQ(production_->textures, second);
  EXPECT_EQ(second->next, first);

  const uint8_t white[4] = {255, 255, 255, 255};
  glBindTexture(GL_TEXTURE_2D, second->glName);
  // GL takes x before y, so (8, 7) is row 7, column 8. Green was 0 there, which makes the write
  // visible in the second texture alone.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 8, 7, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, white);
  EXPECT_EQ(ReadBack(first->glName)[(7 * 256 + 8) * 4 + 1], 0);
  EXPECT_EQ(ReadBack(second->glName)[(7 * 256 + 8) * 4 + 1], 255);
  EXPECT_EQ(ReadBack(first->glName)[(7 * 256 + 8) * 4 + 0], 200);
}

TEST_F(TexturesTest, UsesTheFirstPageWithTheIdAndRefusesBadRecords) {
  TexturePage& older = AddPage(3);
  TexturePage& newer = AddPage(3);
  Pixel(older, 1, 0, 0, 0) = 10;
  Pixel(newer, 1, 0, 0, 0) = 20;
  Texture* texture = Create(3, 1, 0);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->pixels[0], 20);

  EXPECT_EQ(Create(2, 0, 1), nullptr);    // no such page
  EXPECT_EQ(Create(3, 4, 1), nullptr);    // no such layer
  EXPECT_EQ(Create(3, 255, 1), nullptr);
  // Refused records must leave the list as it was, with the one good texture still its only entry.
  EXPECT_EQ(production_->textures, texture);
  EXPECT_EQ(texture->next, nullptr);
}

TEST_F(TexturesTest, CaptureSlotsStartAsTransparentTwoByTwo) {
  CaptureSlot slots[kCaptureSlotCount];
  // Non-zero filler reveals any coordinate left unwritten. It would also pass the non-zero name
  // check, so glIsTexture is what proves a name real.
  std::memset(slots, 0xAB, sizeof(slots));
  CreateCaptureTextures(slots);
  std::set<GLuint> names;
  for (const CaptureSlot& slot : slots) {
    ASSERT_NE(slot.glName, 0u);
    names.insert(slot.glName);
    EXPECT_EQ(slot.s0, 0.0f);
    EXPECT_EQ(slot.t0, 0.0f);
    EXPECT_EQ(slot.s1, 0.0f);
    EXPECT_EQ(slot.t1, 0.0f);
    EXPECT_EQ(glIsTexture(slot.glName), GL_TRUE);
    std::vector<uint8_t> pixels = ReadBack(slot.glName);
    EXPECT_EQ(pixels, std::vector<uint8_t>(2 * 2 * 4, 0));
    GLint minFilter = 0, magFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    // A filter without mipmaps lets a texture with level 0 alone be complete and usable.
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
  }
  // The set drops duplicates, so a full count means no two slots share a texture.
  EXPECT_EQ(names.size(), size_t(kCaptureSlotCount));
}

}  // namespace
}  // namespace vantoris
