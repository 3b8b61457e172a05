#include "preview/overlay.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "platform/text_rasterizer.h"
#include "render/timeline.h"

namespace vantoris::preview {

namespace {

constexpr int kMaxTiles = 8;  // lines are cut at 8 x 256 pixels
constexpr TextFont kFont = {"Verdana", kTextHeight, 400, false};

}  // namespace

TextLine::~TextLine() {
  if (texture_) glDeleteTextures(1, &texture_);
}

void TextLine::Set(const std::string& text) {
  if (texture_ && text == text_) return;
  text_ = text;
  // The rasteriser draws into 256 x 256 tiles; a long line is painted tile by tile, shifted left.
  std::vector<uint8_t> tile(kTextImageSize * kTextImageSize);
  std::vector<std::vector<uint8_t>> rows;
  int tiles = 0;
  width_ = 0;
  for (; tiles < kMaxTiles; ++tiles) {
    RasterizeText(kFont, 2 - tiles * kTextImageSize, 1, text.data(), text.size(), tile.data());
    int rightmost = -1;
    for (int y = 0; y < kLineHeight; ++y)
      for (int x = 0; x < kTextImageSize; ++x)
        if (tile[y * kTextImageSize + x]) rightmost = std::max(rightmost, x);
    if (rightmost < 0) break;
    rows.emplace_back(tile.begin(), tile.begin() + kLineHeight * kTextImageSize);
    width_ = tiles * kTextImageSize + rightmost + 2;
  }
  texWidth_ = std::max(1, tiles) * kTextImageSize;
  std::vector<uint8_t> image(static_cast<size_t>(texWidth_) * kLineHeight, 0);
  for (int t = 0; t < tiles; ++t)
    for (int y = 0; y < kLineHeight; ++y)
      std::copy_n(&rows[t][y * kTextImageSize], kTextImageSize, &image[y * texWidth_ + t * kTextImageSize]);

  glPushAttrib(GL_TEXTURE_BIT | GL_PIXEL_MODE_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  if (!texture_) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, texWidth_, kLineHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE, image.data());
  glPopClientAttrib();
  glPopAttrib();
}

void TextLine::Draw(float x, float y) const {
  if (!texture_ || width_ == 0) return;
  const float s = static_cast<float>(width_) / texWidth_;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(x, y);
  glTexCoord2f(s, 0);
  glVertex2f(x + width_, y);
  glTexCoord2f(s, 1);
  glVertex2f(x + width_, y + kLineHeight);
  glTexCoord2f(0, 1);
  glVertex2f(x, y + kLineHeight);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

int MessageBarHeight(const OverlayContent& content) { return content.error.empty() ? 0 : kLineHeight + 8; }

void Overlay::Draw(int windowWidth, int windowHeight, const OverlayContent& content) {
  if (content.error.empty() && !content.loading && !content.panel) return;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, windowWidth, windowHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glViewport(0, 0, windowWidth, windowHeight);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  if (content.panel) {
    panel_.resize(content.panelLines.size());
    int widest = 0;
    for (size_t i = 0; i < content.panelLines.size(); ++i) {
      if (!panel_[i]) panel_[i] = std::make_unique<TextLine>();
      panel_[i]->Set(content.panelLines[i]);
      widest = std::max(widest, panel_[i]->width());
    }
    glColor4f(0, 0, 0, 0.7f);
    DrawRectangle(4, 4, 4 + widest + 8, 4 + 4 + kLineHeight * static_cast<float>(panel_.size()) + 4);
    glColor4f(1, 1, 1, 1);
    for (size_t i = 0; i < panel_.size(); ++i) panel_[i]->Draw(8, 8 + kLineHeight * static_cast<float>(i));
  }
  if (content.loading) {
    loading_.Set("loading");
    const float x = windowWidth - loading_.width() - 12.0f;
    glColor4f(0, 0, 0, 0.7f);
    DrawRectangle(x - 4, 4, windowWidth - 4.0f, 8.0f + kLineHeight);
    glColor4f(1, 0.85f, 0.2f, 1);
    loading_.Draw(x, 6);
  }
  if (!content.error.empty()) {
    error_.Set(content.error);
    const float top = static_cast<float>(windowHeight - MessageBarHeight(content));
    glColor4f(0.6f, 0.0f, 0.0f, 0.9f);
    DrawRectangle(0, top, static_cast<float>(windowWidth), static_cast<float>(windowHeight));
    glColor4f(1, 1, 1, 1);
    error_.Draw(4, top + 4);
  }

  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();
}

}  // namespace vantoris::preview
