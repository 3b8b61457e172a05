/*
 * Turns messages into wrapped lines, lines into alpha textures, and textures into quads over the
 * picture. Overlay::Draw gathers the panel, the loading tag and the message bar; text is painted
 * again only when it changes, and the bar is wrapped again only when its messages or width change,
 * so repeated draws mostly bind and draw what is there. TextLine objects own OpenGL textures, so
 * setting, drawing and destroying them need the context current.
 */
#include "preview/overlay.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "platform/text_rasterizer.h"
#include "preview/window_pass.h"
#include "render/timeline.h"

namespace vantoris::preview {

namespace {

constexpr int kMaxTiles = 8;  // lines are cut at 8 x 256 pixels
constexpr TextFont kFont = {"Verdana", kTextHeight, 400, false};

// The bar holds at most this many lines, so that it never hides most of the picture.
constexpr size_t kMaxBarLines = 6;

// Words of `text` onto lines no wider than maxWidth; a word too wide alone is cut by characters.
void WrapOne(const std::string& text, int maxWidth, int (*measure)(const std::string&), std::vector<std::string>& out) {
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(i, end - i);
    // After the last word this lies one past the end, which ends the loop. Two spaces in a row
    // give an empty word, so the second space is kept inside a line.
    i = end + 1;
    const std::string joined = line.empty() ? word : line + " " + word;
    if (measure(joined) <= maxWidth) {
      line = joined;
      continue;
    }
    if (!line.empty()) out.push_back(line);
    line.clear();
    // At least one character is cut off per turn, even if it is wider than the line, so the loop
    // ends. At 8 pixels a character and a width of 40, a word of 12 is cut into 5 and 5, and the
    // last 2 stay on the open line for the next word to join.
    while (measure(word) > maxWidth && word.size() > 1) {
      size_t fit = 1;
      while (fit < word.size() && measure(word.substr(0, fit + 1)) <= maxWidth) ++fit;
      out.push_back(word.substr(0, fit));
      word.erase(0, fit);
    }
    line = word;
  }
  // An empty message still takes one empty line, as the caller passes a fresh list for each
  // message.
  if (!line.empty() || out.empty()) out.push_back(line);
}

}  // namespace

int OverlayTextWidth(const std::string& text) {
  // Measured from the same origin (2, 1) at which TextLine::Set paints, so the width includes the
  // left margin.
  const TextBounds b = MeasureText(kFont, 2, 1, text.data(), text.size());
  return b.empty() ? 0 : b.right;
}

std::vector<std::string> WrapMessages(const std::vector<std::string>& messages, int maxWidth, size_t maxLines,
                                      int (*measure)(const std::string&)) {
  std::vector<std::string> lines;
  for (size_t m = 0; m < messages.size(); ++m) {
    std::vector<std::string> wrapped;
    WrapOne(messages[m], maxWidth, measure, wrapped);
    const size_t left = messages.size() - m;
    // Room for this message, and for the count line when more messages follow it.
    const size_t room = maxLines - lines.size() - (left > 1 ? 1 : 0);
    // With 6 lines allowed and three messages of 3 lines, the first has room for 5 and fits. The
    // second has room for 6 - 3 - 1 = 2 and does not, so the bar ends with "... and 2 more
    // messages" as its fourth line.
    if (wrapped.size() > room || maxLines <= lines.size()) {
      // Whatever does not fit is counted; the first message always shows at least its start.
      if (lines.empty()) {
        // A first message of 9 lines with two more behind it is cut to 5, and the count line makes
        // 6. Alone it would keep 6 lines and get no count.
        wrapped.resize(std::max<size_t>(room, 1));
        lines = wrapped;
        if (left > 1) lines.push_back("... and " + std::to_string(left - 1) + " more message" + (left > 2 ? "s" : ""));
        return lines;
      }
      // Nothing of the current message has been shown here, so it is counted too, unlike in the
      // branch above.
      lines.push_back("... and " + std::to_string(left) + " more message" + (left > 1 ? "s" : ""));
      return lines;
    }
    lines.insert(lines.end(), wrapped.begin(), wrapped.end());
  }
  return lines;
}

TextLine::~TextLine() {
  if (texture_) glDeleteTextures(1, &texture_);
}

void TextLine::Set(const std::string& text) {
  // The texture is tested as well, so that the first Set makes one even for an empty text.
  if (texture_ && text == text_) return;
  text_ = text;
  // The rasteriser draws into 256 x 256 tiles; a long line is painted tile by tile, shifted left.
  std::vector<uint8_t> tile(kTextImageSize * kTextImageSize);
  std::vector<std::vector<uint8_t>> rows;
  int tiles = 0;
  width_ = 0;
  // The second tile paints the text from x = 2 - 256, which brings its next 256 pixels into view.
  // The first tile without a pixel ends the line.
  for (; tiles < kMaxTiles; ++tiles) {
    RasterizeText(kFont, 2 - tiles * kTextImageSize, 1, text.data(), text.size(), tile.data());
    int rightmost = -1;
    for (int y = 0; y < kLineHeight; ++y)
      for (int x = 0; x < kTextImageSize; ++x)
        if (tile[y * kTextImageSize + x]) rightmost = std::max(rightmost, x);
    if (rightmost < 0) break;
    rows.emplace_back(tile.begin(), tile.begin() + kLineHeight * kTextImageSize);
    // One past the last covered pixel, and one column of margin: a last pixel in column 43 of the
    // second tile gives 256 + 43 + 2 = 301.
    width_ = tiles * kTextImageSize + rightmost + 2;
  }
  // Never less than one tile, so an empty text gets a blank texture with width 0, which Draw
  // skips.
  texWidth_ = std::max(1, tiles) * kTextImageSize;
  std::vector<uint8_t> image(static_cast<size_t>(texWidth_) * kLineHeight, 0);
  for (int t = 0; t < tiles; ++t)
    for (int y = 0; y < kLineHeight; ++y)
      std::copy_n(&rows[t][y * kTextImageSize], kTextImageSize, &image[y * texWidth_ + t * kTextImageSize]);

  // The binding and unpack settings in force are put back at the end, so a Set between other
  // drawing does not disturb it.
  glPushAttrib(GL_TEXTURE_BIT | GL_PIXEL_MODE_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  if (!texture_) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // The texture has no mipmaps, and OpenGL's default minifying filter would treat it as
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, texWidth_, kLineHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE, image.data());
  glPopClientAttrib();
  glPopAttrib();
}

void TextLine::Draw(float x, float y) const {
  if (!texture_ || width_ == 0) return;
  // Only the covered part of the texture is mapped, one texel to a pixel: 301 of 512 gives 0.588.
  const float s = static_cast<float>(width_) / texWidth_;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // The texture holds alpha alone, so the colour comes from the current glColor and the glyphs
  // scale its alpha.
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
  // Rectangles drawn after the text rely on texturing being off.
  glDisable(GL_TEXTURE_2D);
}

void Overlay::Draw(int windowWidth, int windowHeight, const OverlayContent& content) {
  std::vector<std::string> errors = content.errors;
  if (!content.error.empty()) errors.insert(errors.begin(), content.error);
  // Reset before the early return, so that a frame without a bar reports height 0.
  barHeight_ = 0;
  if (errors.empty() && content.warnings.empty() && !content.loading && !content.panel) return;
  const WindowPass pass(windowWidth, windowHeight);

  if (content.panel) {
    // Lines dropped here free their textures; new places are null until filled below.
    panel_.resize(content.panelLines.size());
    int widest = 0;
    for (size_t i = 0; i < content.panelLines.size(); ++i) {
      if (!panel_[i]) panel_[i] = std::make_unique<TextLine>();
      panel_[i]->Set(content.panelLines[i]);
      // The widest line must be known first, because the background is drawn under the text. Three
      // lines with a widest of 120 give a box from (4, 4) to (132, 66).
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
  if (!errors.empty()) DrawBar(windowWidth, windowHeight, errors, true);
  else if (!content.warnings.empty()) DrawBar(windowWidth, windowHeight, content.warnings, false);
}

void Overlay::DrawBar(int windowWidth, int windowHeight, const std::vector<std::string>& messages, bool errors) {
  // Four pixels stay free on either side, and a very narrow window still wraps at 64.
  const int width = std::max(windowWidth - 8, 64);
  if (messages != barMessages_ || width != barWidth_) {
    barMessages_ = messages;
    barWidth_ = width;
    const std::vector<std::string> lines = WrapMessages(messages, width, kMaxBarLines, OverlayTextWidth);
    bar_.resize(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!bar_[i]) bar_[i] = std::make_unique<TextLine>();
      bar_[i]->Set(lines[i]);
    }
  }
  // Three lines in a window 480 high put the top at 480 - 54 - 8 = 418, so the bar height is 62.
  const float top = windowHeight - kLineHeight * static_cast<float>(bar_.size()) - 8.0f;
  barHeight_ = windowHeight - static_cast<int>(top);
  if (errors) glColor4f(0.6f, 0.0f, 0.0f, 0.9f);
  else glColor4f(0.55f, 0.38f, 0.0f, 0.9f);
  DrawRectangle(0, top, static_cast<float>(windowWidth), static_cast<float>(windowHeight));
  glColor4f(1, 1, 1, 1);
  for (size_t i = 0; i < bar_.size(); ++i) bar_[i]->Draw(4, top + 4 + kLineHeight * static_cast<float>(i));
}

}  // namespace vantoris::preview
