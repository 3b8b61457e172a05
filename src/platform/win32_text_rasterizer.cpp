// Text with GDI and the system's own faces, as the show was authored: a screen-compatible 256 x 256
// bitmap in a memory device context, filled black, the font made by CreateFontA (a positive height
// is the character-cell height; ANSI character set, anti-aliased quality), the text drawn in white
// with a transparent background by TextOutA at (x, y), and the picture read back by GetDIBits as
// a bottom-up 32-bit image (blue, green, red, unused). Anti-aliased GDI text is grey, so blue,
// green and red are equal and the green byte is the coverage.
#include "platform/win32_api.h"

#include <cstring>
#include <memory>

#include "platform/text_rasterizer.h"

namespace vantoris {

namespace {

HFONT CreateShowFont(const TextFont& font) {
  return CreateFontA(font.height, 0, 0, 0, font.weight, font.italic ? TRUE : FALSE, FALSE, FALSE, ANSI_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, font.face);
}

// A length GDI takes: the text is at most a slot's 255 bytes, but the interface allows more.
int TextLength(size_t length) { return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length); }

}  // namespace

void RasterizeText(const TextFont& font, int x, int y, const char* text, size_t length, uint8_t* coverage) {
  std::memset(coverage, 0, kTextImageSize * kTextImageSize);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kTextImageSize, kTextImageSize);
  HFONT handle = CreateShowFont(font);
  if (memory && bitmap && handle) {
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    RECT all = {0, 0, kTextImageSize, kTextImageSize};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HGDIOBJ oldFont = SelectObject(memory, handle);
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, RGB(255, 255, 255));
    TextOutA(memory, x, y, text, TextLength(length));
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kTextImageSize;
    info.bmiHeader.biHeight = kTextImageSize;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::unique_ptr<uint8_t[]> image(new uint8_t[kTextImageSize * kTextImageSize * 4]);
    if (GetDIBits(memory, bitmap, 0, kTextImageSize, image.get(), &info, DIB_RGB_COLORS) == kTextImageSize) {
      for (int row = 0; row < kTextImageSize; ++row) {
        const uint8_t* scan = image.get() + (kTextImageSize - 1 - row) * kTextImageSize * 4;
        for (int column = 0; column < kTextImageSize; ++column)
          coverage[row * kTextImageSize + column] = scan[column * 4 + 1];
      }
    }
  }
  if (handle) DeleteObject(handle);
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

TextBounds MeasureText(const TextFont& font, int x, int y, const char* text, size_t length) {
  TextBounds bounds;
  if (length == 0) return bounds;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HFONT handle = CreateShowFont(font);
  SIZE extent{};
  if (memory && handle) {
    HGDIOBJ oldFont = SelectObject(memory, handle);
    if (GetTextExtentPoint32A(memory, text, TextLength(length), &extent)) bounds = {x, y, x + extent.cx, y + extent.cy};
    SelectObject(memory, oldFont);
  }
  if (handle) DeleteObject(handle);
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return bounds;
}

}  // namespace vantoris
