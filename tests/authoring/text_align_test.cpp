// Text aligned by the compiler: the stored left edge puts the ink the text rasteriser draws at
// the centre or the right edge asked for, for any font, height and style; left alignment is the
// plain x.
#include <gtest/gtest.h>

#include "authoring/production_compiler.h"
#include "platform/text_rasterizer.h"
#include "texgen/texture_tables.h"

namespace vantoris {
namespace {

// The stored x is read from a byte, so -1 can only mean that no text operation was compiled.
struct Placed {
  int storedX = -1;
  TextBounds ink;
};

// Compiles a page with one text operation, then measures the ink from the stored bytes alone:
// font, height, x, y, italic and bold. What is checked is therefore where the record puts the
// text, not what the compiler claims. Without an operation the defaults are returned and the
// caller's expectations fail.
Placed Compile(const std::string& fields) {
  CompiledProduction out;
  Placed placed;
  EXPECT_TRUE(CompileProductionSource("pages:\n  - ops:\n      - text: {" + fields + "}\n", {}, out))
      << (out.diagnostics.empty() ? "" : out.diagnostics[0].message);
  if (out.records.pages.empty() || out.records.pages[0].ops.empty()) return placed;
  const TextureOpRecord& op = out.records.pages[0].ops[0];
  const uint8_t* b = op.bytes.data();
  placed.storedX = b[4];
  const TextFont font{FontName(b[2]), b[3], b[7] ? 700 : 400, b[6] != 0};
  placed.ink = MeasureText(font, b[4], b[5], op.text.data(), op.text.size());
  return placed;
}

// With no x given, text is centred on 128 or ends at 256. The stored x is a whole number, so a
// centre may be off by half a pixel when the ink width is odd; the right edge can be met exactly.
TEST(TextAlign, CentreAndRightEdgeFollowTheMeasuredInk) {
  for (const char* style : {"font: Arial, height: 40", "font: Impact, height: 24, bold: true",
                            "font: Times New Roman, height: 32, italic: true"}) {
    SCOPED_TRACE(style);
    const Placed centred = Compile(std::string(style) + ", text: VANTORIS, align: center");
    EXPECT_NEAR((centred.ink.left + centred.ink.right) / 2.0, 128, 1);
    const Placed around = Compile(std::string(style) + ", text: VANTORIS, align: center, x: 100");
    EXPECT_NEAR((around.ink.left + around.ink.right) / 2.0, 100, 1);
    const Placed right = Compile(std::string(style) + ", text: VANTORIS, align: right");
    EXPECT_EQ(right.ink.right, 256);
    const Placed left = Compile(std::string(style) + ", text: VANTORIS, align: left, x: 12");
    EXPECT_EQ(left.storedX, 12);
  }
}

// Right-aligning this wide text at 20 would need a negative left edge, which is refused. The
// second compile reuses out, and its message is expected first, so old diagnostics must not
// linger.
TEST(TextAlign, TextThatCannotBePlacedIsAnError) {
  CompiledProduction out;
  EXPECT_FALSE(CompileProductionSource(
      "pages:\n  - ops:\n      - text: {font: Arial, height: 60, text: WIDE WIDE WIDE, align: right, x: 20}\n", {}, out));
  ASSERT_FALSE(out.diagnostics.empty());
  EXPECT_NE(out.diagnostics[0].message.find("right-aligned text would start at x -"), std::string::npos)
      << out.diagnostics[0].message;
  EXPECT_FALSE(CompileProductionSource("pages:\n  - ops:\n      - text: {text: a, align: middle}\n", {}, out));
  ASSERT_FALSE(out.diagnostics.empty());
  EXPECT_EQ(out.diagnostics[0].message, "align: is left, center or right");
}

}  // namespace
}  // namespace vantoris
