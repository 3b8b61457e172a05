// Texture pages (each a list of operations painting its layers) and the textures cut from them.
#include <algorithm>

#include "authoring/compile_sections.h"
#include "loader/production_format.h"
#include "platform/text_rasterizer.h"
#include "texgen/texture_tables.h"

namespace vantoris {

namespace {

// Each key list ends in nullptr, which marks where it stops, so a new key goes before it.
const char* const kPageKeys[] = {"name", "id", "ops", "emptyOpCount", nullptr};
const char* const kTextureKeys[] = {"name", "id", "page", "layer", "reserved", nullptr};

// The text's characters as the 8-bit bytes the font rasteriser takes (code points 0 to 255).
std::string TextBytes(CompileContext& c, const Node& n, const std::string& utf8) {
  std::string bytes;
  // A two-byte sequence becomes one output byte: é arrives as C3 A9 and gives (3 << 6) | 0x29 =
  // 0xE9. Bytes below 0x80 pass through as they are.
  for (size_t i = 0; i < utf8.size();) {
    unsigned char ch = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = ch;
    size_t len = 1;
    if (ch >= 0xC0 && ch < 0xE0 && i + 1 < utf8.size()) {
      cp = ((ch & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
      len = 2;
    } else if (ch >= 0xE0) {
      c.r.Error(n, "the text holds a character beyond the 8-bit character set (code points 0 to 255)");
      return bytes;
    }
    bytes.push_back(static_cast<char>(cp));
    i += len;
  }
  // The limit counts converted characters, not UTF-8 bytes, so é counts once. The text is still
  // returned after the error.
  if (bytes.size() > 255) c.r.Error(n, "a text is at most 255 characters long");
  return bytes;
}

// raw: the operation's 9 bytes as they are stored.
void RawOp(CompileContext& c, const Node& f, uint8_t* b) {
  if (!f.IsSequence() || f.size() != 9) {
    c.r.Error(f, "raw: takes the operation's 9 bytes");
    return;
  }
  // Each byte is read on its own: one that gives no value leaves its place in b untouched, and the
  // rest are still read.
  for (int i = 0; i < 9; ++i)
    if (auto v = c.r.Integer(f[i], 0, 255, "operation byte")) b[i] = static_cast<uint8_t>(*v);
  // A text operation also needs its string in the record, and this function is handed only the
  // nine bytes, so it has no way to set one.
  if (b[0] == kOpText) c.r.Error(f, "a raw operation cannot have code 7; write text: instead");
}

void CellsOp(CompileContext& c, const Node& f, uint8_t* b) {
  static const char* const kCellsKeys[] = {"layer", "channel", "points", "scale", "seed", nullptr};
  if (!c.r.ExpectMap(f, "cells", kCellsKeys)) return;
  // Each default is stored before its key is read, so a left-out key keeps it: 16 points, a scale
  // of 10, a seed of 0.
  b[0] = kOpCells;
  c.Int(f, "layer", 0, kMaxLayer, b[1]);
  c.Int(f, "channel", 0, kMaxChannel, b[2]);
  b[3] = 16;
  c.Int(f, "points", 0, 255, b[3]);
  b[4] = 10;
  c.Int(f, "scale", 0, 255, b[4]);
  uint32_t seed = 0;
  c.Int(f, "seed", 0, 0xFFFFFFFFll, seed);
  // The seed goes into b[5] to b[8] with its highest byte first, so 0x12345678 is stored as 12 34
  // 56 78. This is the reverse of the order DataWriter uses for its integers.
  for (int i = 0; i < 4; ++i) b[5 + i] = static_cast<uint8_t>(seed >> (24 - 8 * i));
}

void ClearOp(CompileContext& c, const Node& f, uint8_t* b) {
  static const char* const kClearKeys[] = {"layer", nullptr};
  // A bare `clear:` with no fields is accepted. Only the operation code is set, and the layer byte
  // stays as the record had it.
  if (f.IsNull()) {
    b[0] = kOpClear;
    return;
  }
  if (!c.r.ExpectMap(f, "clear", kClearKeys)) return;
  b[0] = kOpClear;
  c.Int(f, "layer", 0, kMaxLayer, b[1]);
}

// align: the stored x is the left edge of the first character cell; centred or right-aligned
// text is placed from `x` as its centre or right edge (defaults 128 and 256), by the ink the text
// rasteriser measures for this op's own text, font, height and style.
void AlignText(CompileContext& c, const Node& f, TextureOpRecord& rec) {
  // Font, height, y, italic, bold and the text are read back from the record, not from the source,
  // so TextOp must have filled them all before calling this.
  uint8_t* b = rec.bytes.data();
  const Node align = f["align"];
  const std::string how = align.IsScalar() ? align.Scalar() : std::string();
  if (how == "left") {
    // TextOp skips x whenever align is present, so the plain left-aligned x has to be read here.
    c.Int(f, "x", 0, 255, b[4]);
    return;
  }
  if (how != "center" && how != "right") {
    c.r.Error(align, "align: is left, center or right");
    return;
  }
  int anchor = how == "center" ? 128 : 256;
  // The anchor may be 256, one more than a byte holds, because it is an edge or centre and is not
  // stored itself. Only the left position worked out from it has to fit in b[4].
  if (f["x"]) {
    if (auto v = c.r.Integer(f["x"], 0, 256, "x")) anchor = static_cast<int>(*v);
  }
  const char* face = FontName(b[2]);
  // Without a known font or any text there is nothing to measure, so x keeps the value it had.
  if (!face || rec.text.empty()) return;
  const TextFont font{face, b[3], b[7] ? 700 : 400, b[6] != 0};
  const TextBounds ink = MeasureText(font, 0, b[5], rec.text.data(), rec.text.size());
  if (ink.empty()) return;
  // Ink bounds are measured with the text drawn at x 0, so subtracting them shifts the ink, not
  // the character cell, onto the anchor. With ink from 2 to 102, centring on 128 gives 128 - 52 =
  // 76 and the ink covers 78 to 178; right-aligning to 256 gives 154 and the ink ends at 256.
  const int left = how == "center" ? anchor - (ink.left + ink.right) / 2 : anchor - ink.right;
  if (left < 0 || left > 255) {
    c.r.Error(align, "the " + how + "-aligned text would start at x " + std::to_string(left) +
                         ", outside 0 to 255 (the text is " + std::to_string(ink.right - ink.left) +
                         " pixels wide)");
    return;
  }
  b[4] = static_cast<uint8_t>(left);
}

// text: the slot defaults to the operation's position in its page.
void TextOp(CompileContext& c, const Node& f, size_t position, TextureOpRecord& rec) {
  static const char* const kTextKeys[] = {"layer", "font", "height", "x",    "y",    "italic",
                                          "bold",  "slot", "text",   "align", nullptr};
  uint8_t* b = rec.bytes.data();
  if (!c.r.ExpectMap(f, "text", kTextKeys)) return;
  b[0] = kOpText;
  c.Int(f, "layer", 0, kMaxLayer, b[1]);
  if (f["font"]) {
    if (auto v = c.Coded(f["font"], kFontNames, 255, "font")) b[2] = static_cast<uint8_t>(*v);
  }
  b[3] = 32;
  c.Int(f, "height", 0, 255, b[3]);
  // With align present, x means a centre or right edge and may be 256, so AlignText reads it with
  // its own range.
  if (!f["align"]) c.Int(f, "x", 0, 255, b[4]);
  c.Int(f, "y", 0, 255, b[5]);
  c.ByteFlag(f, "italic", b[6]);
  c.ByteFlag(f, "bold", b[7]);
  // The position is capped to fit the byte, so operations from the 256th on all default to slot
  // 255 unless they give a slot.
  b[8] = static_cast<uint8_t>(std::min<size_t>(position, 255));
  c.Int(f, "slot", 0, 255, b[8]);
  if (f["text"]) {
    if (auto text = c.r.String(f["text"], "text")) rec.text = TextBytes(c, f["text"], *text);
  }
  // This comes last because the measurement uses the font, height, style and text stored above.
  if (f["align"]) AlignText(c, f, rec);
}

void ColorizeOp(CompileContext& c, const Node& f, uint8_t* b) {
  static const char* const kColorizeKeys[] = {"layer", "channel", "from", "to", nullptr};
  if (!c.r.ExpectMap(f, "colorize", kColorizeKeys)) return;
  b[0] = kOpColorize;
  c.Int(f, "layer", 0, kMaxLayer, b[1]);
  c.Int(f, "channel", 0, kMaxChannel, b[2]);
  // Without from and to, the ramp runs from 0, 0, 0 to 255, 255, 255.
  uint8_t from[3] = {0, 0, 0}, to[3] = {255, 255, 255};
  if (f["from"]) c.r.Color(f["from"], 3, from, "from");
  if (f["to"]) c.r.Color(f["to"], 3, to, "to");
  // The two colours are interleaved by component: from[0], to[0], from[1], to[1], from[2], to[2]
  // fill b[3] to b[8].
  for (int k = 0; k < 3; ++k) {
    b[3 + 2 * k] = from[k];
    b[4 + 2 * k] = to[k];
  }
}

// A record is returned even after a fault, so the caller can append one for each source entry and
// keep positions in step.
TextureOpRecord Op(CompileContext& c, const Node& op, size_t position) {
  TextureOpRecord rec;
  if (!op.IsMap() || op.size() != 1) {
    c.r.Error(op, "an operation is one of cells:, clear:, text:, colorize: or raw: with its fields");
    return rec;
  }
  const std::string kind = op.begin()->first.Scalar();
  const Node f = op.begin()->second;
  uint8_t* b = rec.bytes.data();
  if (kind == "raw") RawOp(c, f, b);
  else if (kind == "cells") CellsOp(c, f, b);
  else if (kind == "clear") ClearOp(c, f, b);
  else if (kind == "text") TextOp(c, f, position, rec);
  else if (kind == "colorize") ColorizeOp(c, f, b);
  else c.r.Error(op.begin()->first, "unknown operation '" + kind + "' (cells, clear, text, colorize or raw)");
  return rec;
}

}  // namespace

void CompilePages(CompileContext& c, const Node& list, ProductionRecords& p) {
  const ListSection section{"pages", "page", "a page", kPageKeys};
  c.EachEntry(list, section, &c.pages, p.pages, c.marks.pages,
              [&](const Node& page, int id, TexturePageRecord& rec, size_t i) {
                // Resizing before the early returns gives a page without operations its own empty
                // list of marks, and makes ops[i] valid for the pushes below.
                c.marks.ops.resize(p.pages.size());
                // A negative id is stored as 0; cast directly, -1 would become 255 and look like a
                // real id.
                rec.id = static_cast<uint8_t>(std::max(id, 0));
                c.EmptyCount<int8_t>(page, "emptyOpCount", rec.opsEmptyCount);
                const Node ops = page["ops"];
                if (!ops) return;
                if (!c.r.ExpectList(ops, "ops")) return;
                for (size_t k = 0; k < ops.size(); ++k) {
                  // The mark is pushed together with the record, faulty or not, so marks.ops[i][k]
                  // is the source position of rec.ops[k].
                  c.marks.ops[i].push_back(ops[k].Mark());
                  rec.ops.push_back(Op(c, ops[k], k));
                }
              });
}

void CompileTextures(CompileContext& c, const Node& list, ProductionRecords& p) {
  const ListSection section{"textures", "texture", "a texture", kTextureKeys};
  c.EachEntry(list, section, &c.textures, p.textures, c.marks.textures,
              [&](const Node& t, int id, TextureRecord& rec, size_t) {
                // The six bytes hold the page id, the layer, three reserved bytes and, last, the
                // texture's own id.
                rec.bytes[5] = static_cast<uint8_t>(std::max(id, 0));
                if (!t["page"]) {
                  c.r.Error(t, "a texture names its page (page:)");
                } else if (auto page = c.Ref(t["page"], c.pages, 0, 255, "page")) {
                  rec.bytes[0] = static_cast<uint8_t>(*page);
                }
                c.Int(t, "layer", 0, 255, rec.bytes[1]);
                if (const Node reserved = t["reserved"]) {
                  if (!reserved.IsSequence() || reserved.size() != 3) {
                    c.r.Error(reserved, "reserved: takes the texture's 3 reserved bytes");
                  } else {
                    // The reserved bytes go to positions 2 to 4. One that cannot be read is
                    // reported and leaves its place unchanged.
                    for (int k = 0; k < 3; ++k)
                      if (auto v = c.r.Integer(reserved[k], 0, 255, "reserved byte"))
                        rec.bytes[2 + k] = static_cast<uint8_t>(*v);
                  }
                }
              });
}

}  // namespace vantoris
