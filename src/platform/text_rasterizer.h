// Our stand-in for drawing a line of text with a system font into an off-screen bitmap. Text is
// drawn in white, anti-aliased, over a black 256 x 256 image, with the conventions of the Windows
// text API the show was authored against:
//   - a positive height is the character-cell height (ascent + descent) in pixels; 0 asks for the
//     default 16-pixel cell;
//   - (x, y) is the top-left corner of the first character cell, from the image's top-left corner;
//   - weight 700 and above is bold, italic slants; where the installed face has no such style it is
//     synthesised (emboldened outline, sheared outline);
//   - bytes are characters of the Western Windows code page, except for "Symbol", whose letters
//     are Greek in that font's own order (a -> alpha, b -> beta, ..., q -> theta);
//   - glyphs are clipped at the image edges, nothing wraps.
// The Windows faces are mapped to the metric-compatible or nearest free faces ("Arial" ->
// Liberation Sans, "Verdana" -> DejaVu Sans, ...); any other name, or a face that is not installed,
// falls back silently to whatever fontconfig finds nearest. Loaded faces are cached for the run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantoris {

constexpr int kTextImageSize = 256;

struct TextFont {
  const char* face;  // a Windows face name, e.g. "Arial"
  int height;        // character-cell height in pixels
  int weight;        // 400 regular, 700 bold
  bool italic;
};

// Fills `coverage` (256 x 256 bytes, row-major, top row first) with 0 and draws the text into it;
// each byte is the text's coverage of that pixel, 255 where it is fully white. Red, green and blue
// of the white-on-black image all equal this value.
void RasterizeText(const TextFont& font, int x, int y, const char* text, size_t length,
                   uint8_t* coverage);

// The pixels the text would cover, unclipped: left/top inclusive, right/bottom exclusive; empty
// when nothing is drawn. Lets a checker say that text runs off the image.
struct TextBounds {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};
TextBounds MeasureText(const TextFont& font, int x, int y, const char* text, size_t length);

}  // namespace vantoris
