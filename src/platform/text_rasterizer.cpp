#include "platform/text_rasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

namespace vantoris {

namespace {

constexpr int kDefaultCellHeight = 16;
constexpr FT_Fixed kItalicShear = 0x0366A;  // tan(12 degrees) in 16.16

// A Windows face and the free face that stands in for it.
struct FaceAlias {
  const char* windowsName;
  const char* family;
  int width;         // fontconfig width
  bool heavy;        // the stand-in is the bold style of its family (the original has only one weight)
  bool symbolCodes;  // the original uses its own encoding: letters are Greek
};

constexpr FaceAlias kFaceAliases[] = {
    {"Arial", "Liberation Sans", FC_WIDTH_NORMAL, false, false},
    {"Courier New", "Liberation Mono", FC_WIDTH_NORMAL, false, false},
    {"Times New Roman", "Liberation Serif", FC_WIDTH_NORMAL, false, false},
    {"Verdana", "DejaVu Sans", FC_WIDTH_NORMAL, false, false},
    {"Tahoma", "DejaVu Sans", FC_WIDTH_NORMAL, false, false},
    {"Impact", "DejaVu Sans", FC_WIDTH_CONDENSED, true, false},
    {"Fixedsys", "DejaVu Sans Mono", FC_WIDTH_NORMAL, true, false},
    {"Symbol", "DejaVu Sans", FC_WIDTH_NORMAL, false, true},
};

// Bytes 0x80..0x9F of the Western Windows code page; the rest of it matches Latin-1.
constexpr uint16_t kWesternHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The Symbol font's letters, 'A'..'Z' and 'a'..'z'.
constexpr uint16_t kSymbolUpper[26] = {
    0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C,
    0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396,
};
constexpr uint16_t kSymbolLower[26] = {
    0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC,
    0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6,
};

uint32_t WesternCodePoint(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kWesternHigh[byte - 0x80];
  return byte;
}

uint32_t SymbolCodePoint(uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') return kSymbolUpper[byte - 'A'];
  if (byte >= 'a' && byte <= 'z') return kSymbolLower[byte - 'a'];
  switch (byte) {
    case 0x22: return 0x2200;  // for all
    case 0x24: return 0x2203;  // there exists
    case 0x27: return 0x220B;  // contains as member
    case 0x2A: return 0x2217;  // asterisk operator
    case 0x2D: return 0x2212;  // minus
    case 0x40: return 0x2245;  // approximately equal
    case 0x5C: return 0x2234;  // therefore
    case 0x5E: return 0x22A5;  // perpendicular
    case 0x60: return 0x203E;  // overline
    case 0x7E: return 0x223C;  // tilde operator
    default: return WesternCodePoint(byte);
  }
}

// A face chosen for one (name, bold, italic) request.
struct ResolvedFace {
  FT_Face face = nullptr;  // null: nothing could be loaded, the text draws nothing
  bool emboldenOutline = false;
  bool shearOutline = false;
  bool symbolCodes = false;
};

// The faces resolved so far, one entry per (name, bold, italic) request, each owning its loaded
// face. A run asks for a handful of them, so a list searched from its head is all the cache needs.
class FontCache {
 public:
  ~FontCache() {
    while (Entry* entry = entries_) {
      entries_ = entry->next;
      if (entry->resolved.face) FT_Done_Face(entry->resolved.face);
      delete entry;
    }
    if (library_) FT_Done_FreeType(library_);
  }

  std::mutex& mutex() { return mutex_; }

  const ResolvedFace& Resolve(const char* name, bool bold, bool italic) {
    if (!name) name = "";
    for (Entry* entry = entries_; entry; entry = entry->next) {
      if (entry->bold == bold && entry->italic == italic && entry->name == name) return entry->resolved;
    }
    entries_ = new Entry{entries_, name, bold, italic, Match(name, bold, italic)};
    return entries_->resolved;
  }

 private:
  struct Entry {
    Entry* next;
    std::string name;
    bool bold, italic;
    ResolvedFace resolved;
  };

  ResolvedFace Match(const char* name, bool bold, bool italic) {
    ResolvedFace result;
    if (!library_ && FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return result;
    }
    if (!FcInit()) return result;

    const FaceAlias* alias = nullptr;
    for (const FaceAlias& candidate : kFaceAliases) {
      if (strcasecmp(candidate.windowsName, name) == 0) alias = &candidate;
    }
    const char* family = alias ? alias->family : name;
    bool heavy = alias && alias->heavy;
    bool wantBold = bold || heavy;

    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, wantBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WIDTH, alias ? alias->width : FC_WIDTH_NORMAL);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult matchResult = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &matchResult);
    FcPatternDestroy(pattern);
    if (!match) return result;

    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(match, FC_SLANT, 0, &slant);
      if (FT_New_Face(library_, reinterpret_cast<const char*>(file), index, &result.face) != 0)
        result.face = nullptr;
    }
    FcPatternDestroy(match);

    // Bold on a face that is already the heavy stand-in, or on a family without a bold style, is
    // drawn by widening the outlines; italic without an italic or oblique style by shearing them.
    result.emboldenOutline = (heavy && bold) || (wantBold && weight < FC_WEIGHT_DEMIBOLD);
    result.shearOutline = italic && slant == FC_SLANT_ROMAN;
    result.symbolCodes = alias && alias->symbolCodes;
    return result;
  }

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  Entry* entries_ = nullptr;
};

FontCache& Fonts() {
  static FontCache cache;
  return cache;
}

// The face's Windows ascent and descent in font units: they define the character cell.
void CellMetrics(FT_Face face, double& ascent, double& descent) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  } else {
    ascent = face->ascender;
    descent = -face->descender;
  }
  if (ascent + descent <= 0) {
    ascent = face->units_per_EM * 0.8;
    descent = face->units_per_EM * 0.2;
  }
}

// Composites one rendered glyph (white at its coverage) over the image.
void BlitGlyph(const FT_Bitmap& bitmap, int left, int top, uint8_t* image) {
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    int y = top + static_cast<int>(row);
    if (y < 0 || y >= kTextImageSize) continue;
    const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    for (unsigned col = 0; col < bitmap.width; ++col) {
      int x = left + static_cast<int>(col);
      if (x < 0 || x >= kTextImageSize) continue;
      int alpha = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((source[col >> 3] >> (7 - (col & 7))) & 1) * 255
                                                           : source[col];
      uint8_t& pixel = image[y * kTextImageSize + x];
      pixel = static_cast<uint8_t>(pixel + ((255 - pixel) * alpha + 127) / 255);
    }
  }
}

}  // namespace

namespace {

// Lays the text out and renders each glyph, handing its bitmap and top-left pixel to `place`.
template <typename Place>
void LayOutText(const TextFont& font, int x, int y, const char* text, size_t length, Place place) {
  if (!text || length == 0) return;

  FontCache& cache = Fonts();
  std::lock_guard<std::mutex> lock(cache.mutex());
  const ResolvedFace& resolved = cache.Resolve(font.face, font.weight >= 700, font.italic);
  FT_Face face = resolved.face;
  if (!face) return;

  double ascent = 0, descent = 0;
  CellMetrics(face, ascent, descent);
  int cellHeight = font.height > 0 ? font.height : kDefaultCellHeight;
  double pixelsPerEm = cellHeight * face->units_per_EM / (ascent + descent);
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixelsPerEm * 64)), 72, 72) != 0) return;
  int baseline = y + static_cast<int>(std::lround(ascent * pixelsPerEm / face->units_per_EM));
  FT_Pos emboldenStrength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;

  FT_Pos pen = static_cast<FT_Pos>(x) * 64;
  for (size_t i = 0; i < length; ++i) {
    uint8_t byte = static_cast<uint8_t>(text[i]);
    uint32_t codePoint = resolved.symbolCodes ? SymbolCodePoint(byte) : WesternCodePoint(byte);
    FT_UInt glyphIndex = FT_Get_Char_Index(face, codePoint);
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_BITMAP) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    FT_Pos advance = slot->advance.x;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (resolved.shearOutline) {
        FT_Matrix shear = {0x10000, kItalicShear, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
      }
      if (resolved.emboldenOutline) {
        FT_Outline_Embolden(&slot->outline, emboldenStrength);
        advance += std::max<FT_Pos>(64, (emboldenStrength + 32) & ~63);
      }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
      int penPixel = static_cast<int>((pen + 32) >> 6);
      place(slot->bitmap, penPixel + slot->bitmap_left, baseline - slot->bitmap_top);
    }
    pen += advance;
  }
}

}  // namespace

void RasterizeText(const TextFont& font, int x, int y, const char* text, size_t length,
                   uint8_t* coverage) {
  std::memset(coverage, 0, kTextImageSize * kTextImageSize);
  LayOutText(font, x, y, text, length,
             [&](const FT_Bitmap& bitmap, int left, int top) { BlitGlyph(bitmap, left, top, coverage); });
}

TextBounds MeasureText(const TextFont& font, int x, int y, const char* text, size_t length) {
  TextBounds bounds;
  LayOutText(font, x, y, text, length, [&](const FT_Bitmap& bitmap, int left, int top) {
    if (bitmap.width == 0 || bitmap.rows == 0) return;
    const int right = left + static_cast<int>(bitmap.width), bottom = top + static_cast<int>(bitmap.rows);
    if (bounds.empty()) {
      bounds = {left, top, right, bottom};
    } else {
      bounds = {std::min(bounds.left, left), std::min(bounds.top, top), std::max(bounds.right, right),
                std::max(bounds.bottom, bottom)};
    }
  });
  return bounds;
}

}  // namespace vantoris
