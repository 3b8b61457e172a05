// What the preview draws over the show's picture, in window pixels: the message bar along the
// bottom (every message of a build that failed, on red, or the warnings of one that succeeded, on
// amber; wrapped to the window's width, the first few lines with a count of the messages left
// out), the "loading" tag while a new version is swapped in, and the information panel that Tab
// toggles. Text comes from the show's own text rasteriser, which also measures it for wrapping.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantoris::preview {

// One line of text held in an OpenGL texture; painted again only when the text changes.
class TextLine {
 public:
  TextLine() = default;
  ~TextLine();
  TextLine(const TextLine&) = delete;
  TextLine& operator=(const TextLine&) = delete;

  void Set(const std::string& text);
  // Draws the text with its top-left corner at (x, y) in the current colour.
  void Draw(float x, float y) const;
  int width() const { return width_; }

 private:
  std::string text_;
  uint32_t texture_ = 0;
  int width_ = 0;       // pixels covered by the text
  int texWidth_ = 0;    // the texture's size
};

constexpr int kTextHeight = 14;   // character-cell height of all overlay text, in pixels
constexpr int kLineHeight = 18;

struct OverlayContent {
  std::string error;                    // a message of its own (loading failed); shown before `errors`
  std::vector<std::string> errors;      // the failed build's messages: a red bar
  std::vector<std::string> warnings;    // the good build's warnings: an amber bar (when no errors)
  bool loading = false;
  bool panel = false;                   // the Tab panel
  std::vector<std::string> panelLines;  // clock, timeline time, music position, frame time, ...
};

// The bar's lines: each message wrapped at spaces to `maxWidth` pixels as `measure` finds them (a
// word wider than the line is cut), at most `maxLines` in all; when messages are left out, the last
// line says how many ("... and 3 more messages").
std::vector<std::string> WrapMessages(const std::vector<std::string>& messages, int maxWidth, size_t maxLines,
                                      int (*measure)(const std::string&));
// The width in pixels of a line of overlay text.
int OverlayTextWidth(const std::string& text);

class Overlay {
 public:
  // Draws over the frame just drawn and leaves the show's OpenGL state as it found it.
  void Draw(int windowWidth, int windowHeight, const OverlayContent& content);
  // The height of the bar along the bottom as last drawn (0 without one), which the preview's other
  // tools keep clear.
  int barHeight() const { return barHeight_; }

 private:
  void DrawBar(int windowWidth, int windowHeight, const std::vector<std::string>& messages, bool errors);

  TextLine loading_;
  std::vector<std::unique_ptr<TextLine>> panel_, bar_;
  std::vector<std::string> barMessages_;  // what bar_ holds, wrapped for barWidth_
  int barWidth_ = 0;
  int barHeight_ = 0;
};

}  // namespace vantoris::preview
