// What the preview draws over the show's picture, in window pixels: the error bar (the compiler's
// first message, along the bottom), the "loading" tag while a new version is swapped in, and the
// information panel that Tab toggles. Text comes from the show's own text rasteriser.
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
  std::string error;                    // empty: no error bar
  bool loading = false;
  bool panel = false;                   // the Tab panel
  std::vector<std::string> panelLines;  // clock, timeline time, music position, frame time, ...
};

// The height of the bar along the bottom for this content (0 without one), which the preview's
// other tools keep clear.
int MessageBarHeight(const OverlayContent& content);

class Overlay {
 public:
  // Draws over the frame just drawn and leaves the show's OpenGL state as it found it.
  void Draw(int windowWidth, int windowHeight, const OverlayContent& content);

 private:
  TextLine error_, loading_;
  std::vector<std::unique_ptr<TextLine>> panel_;
};

}  // namespace vantoris::preview
