/*
 * Checks the text notation for tracker cells and pattern rows in both directions. Cells are
 * formatted, compared with fixed text or parsed back, and the result must equal the cell it came
 * from; sweeps over notes, effects and volume bytes extend this beyond the hand-written table.
 * Rows build on the cell form, adding a row number and '|' separators that the parser treats more
 * loosely than the printer writes them. Malformed input has to fail with an exact message and a
 * zero-based column, counted within the cell or within the whole line, depending on which parser
 * was called.
 */
#include "compose/pattern_text.h"

#include <gtest/gtest.h>

namespace vantoris {
namespace {

// The cell's values are note, instrument, volume, effect and parameter. Notes count semitones from
// 1 for C-0, so C-4 is 4 * 12 + 1 = 49. Plain volumes are stored 0x10 higher than they are
// written, so 0x50 reads 40 and 0 is left to mean an empty column.
struct CellCase {
  TrackerCell cell;
  const char* text;
};

// One case per field form; together they cover every kind of note, volume byte and effect digit.
const CellCase kCellCases[] = {
    {{0, 0, 0, 0, 0}, "... .. .. ..."},
    {{49, 1, 0x50, 10, 0x0F}, "C-4 01 40 A0F"},
    {{1, 0x80, 0x10, 0, 0x37}, "C-0 80 00 037"},
    {{96, 0xFF, 0x5F, 35, 0xFF}, "B-7 FF 4F ZFF"},
    {{kNoteKeyOff, 0, 0, 0, 0}, "=== .. .. ..."},
    {{2, 0, 0x65, 0x0E, 0x60}, "C#0 .. -5 E60"},
    {{62, 0, 0x7A, 15, 0x06}, "C#5 .. +A F06"},
    {{0, 0, 0x83, 20, 0}, "... .. D3 K00"},
    {{0, 0, 0x9F, 3, 0x20}, "... .. UF 320"},
    {{0, 0, 0xA4, 4, 0x48}, "... .. S4 448"},
    {{0, 0, 0xB1, 0x0D, 0x00}, "... .. V1 D00"},
    {{0, 0, 0xC8, 0x1B, 0x83}, "... .. P8 R83"},
    {{0, 0, 0xD2, 0x21, 0x12}, "... .. L2 X12"},
    {{0, 0, 0xEF, 0x19, 0x0F}, "... .. RF P0F"},
    {{0, 0, 0xF3, 0x0B, 0x01}, "... .. M3 B01"},
    {{0, 0, 0x07, 0, 0}, "... .. ~7 ..."},
    {{12, 0x1A, 0x30, 9, 0x00}, "B-0 1A 20 900"},
};

TEST(PatternTextTest, FormatsAndParsesEveryCellKind) {
  for (const CellCase& c : kCellCases) {
    EXPECT_EQ(FormatCell(c.cell), c.text);
    // Starting from sevens shows that the parser writes all five fields, including the zeros that
    // dots stand for.
    TrackerCell parsed{7, 7, 7, 7, 7};
    CellTextError error;
    ASSERT_TRUE(ParseCell(c.text, parsed, error)) << c.text << ": " << error.message;
    EXPECT_EQ(parsed, c.cell) << c.text;
  }
}

// Covers the gaps too: bytes 0x01 to 0x0F have no command letter and are written with '~', while 0
// is written '..', which is why '~0' is rejected elsewhere.
TEST(PatternTextTest, EveryVolumeByteHasOneFormThatReadsBack) {
  for (int v = 0; v < 256; ++v) {
    TrackerCell cell{0, 0, static_cast<uint8_t>(v), 0, 0};
    std::string text = FormatCell(cell);
    TrackerCell parsed;
    CellTextError error;
    ASSERT_TRUE(ParseCell(text, parsed, error)) << v << " -> " << text << ": " << error.message;
    EXPECT_EQ(parsed.volume, v) << text;
  }
}

TEST(PatternTextTest, EveryNoteAndEffectReadsBack) {
  for (int note = 0; note <= kNoteKeyOff; ++note) {
    for (int effect = 0; effect < 36; ++effect) {
      // The parameter is not zero so that effect 0 stays visible: with a zero parameter it would
      // print as '...', the same as no effect.
      TrackerCell cell{static_cast<uint8_t>(note), 3, 0x40, static_cast<uint8_t>(effect), 0xA5};
      TrackerCell parsed;
      CellTextError error;
      ASSERT_TRUE(ParseCell(FormatCell(cell), parsed, error)) << FormatCell(cell);
      EXPECT_EQ(parsed, cell);
    }
  }
}

// The loader's key-off value prints like the ordinary one. Values outside the notation get a '?':
// note 0x62 lies beyond the key-off, and effect 0x24 is 36, one past Z. These forms are for
// reading and are not parsed back here.
TEST(PatternTextTest, LoaderKeyOffAndDamagedBytesPrintVisibly) {
  EXPECT_EQ(FormatCell(TrackerCell{kLoadedKeyOff, 0, 0, 0, 0}), "=== .. .. ...");
  EXPECT_EQ(FormatCell(TrackerCell{0x62, 0, 0, 0x24, 0x10}), "?62 .. .. ?10");
}

// The loader's own cell record has the same five fields; the template accepts it directly.
struct LoadedCell {
  uint8_t note, instrument, volume, effect, param;
};

TEST(PatternTextTest, FormatsAnyRecordWithTheFiveFields) {
  LoadedCell cells[2] = {{49, 1, 0x50, 10, 0x0F}, {255, 0, 0, 0, 0}};
  EXPECT_EQ(FormatCell(cells[0]), "C-4 01 40 A0F");
  EXPECT_EQ(FormatPatternRow(7, cells, 2), "07 | C-4 01 40 A0F | === .. .. ...");
}

struct BadCell {
  const char* text;
  size_t column;
  const char* message;
};

// The column points at the first character that cannot be right. In '0G' that is the G at 5, but
// '00' is wrong as a whole, so its field start, 4, is reported. A cell that is too short is
// reported at its end, and an extra space at the place where the next field should begin.
TEST(PatternTextTest, RejectsMalformedCellsAtTheOffendingColumn) {
  const BadCell cases[] = {
      {"C-4 01 40 A0", 12, "bad cell 'C-4 01 40 A0': expected note, instrument, volume and effect like 'C-4 01 40 A0F'"},
      {"C-4 01  40 A0F", 7, "bad cell 'C-4 01  40 A0F': expected note, instrument, volume and effect like 'C-4 01 40 A0F'"},
      {"H-4 01 40 A0F", 0, "bad note 'H-4': expected ..., === or a note C-0..B-7"},
      {"C-8 01 40 A0F", 0, "bad note 'C-8': expected ..., === or a note C-0..B-7"},
      {"E#4 01 40 A0F", 0, "bad note 'E#4': expected ..., === or a note C-0..B-7"},
      {"C-4 0G 40 A0F", 5, "bad instrument '0G': expected .. or hex 01..FF"},
      {"C-4 00 40 A0F", 4, "bad instrument '00': instruments count from 01; no instrument is '..'"},
      {"C-4 01 X0 A0F", 7, "bad volume 'X0': expected .., 00..4F or one of - + D U S V P L R M ~ and a hex digit"},
      {"C-4 01 4G A0F", 8, "bad volume '4G': expected a hex digit"},
      {"C-4 01 ~0 A0F", 7, "bad volume '~0': an empty volume column is '..'"},
      {"C-4 01 40 a0F", 10, "bad effect 'a0F': expected ... or 0-9, A-Z and two hex digits"},
      {"C-4 01 40 A0Z", 12, "bad effect 'A0Z': the parameter is two hex digits"},
  };
  for (const BadCell& c : cases) {
    TrackerCell cell;
    CellTextError error;
    EXPECT_FALSE(ParseCell(c.text, cell, error)) << c.text;
    EXPECT_EQ(error.column, c.column) << c.text;
    EXPECT_EQ(error.message, c.message) << c.text;
  }
}

// The row number, the spaces around '|' and a closing '|' are all optional, and tabs count as
// spaces.
TEST(PatternTextTest, RowsReadBackWithOrWithoutNumbersAndLooseSpacing) {
  TrackerCell cells[3] = {{49, 1, 0x50, 10, 0x0F}, {}, {kNoteKeyOff, 0, 0, 0, 0}};
  std::string printed = FormatPatternRow(63, cells, 3);
  EXPECT_EQ(printed, "63 | C-4 01 40 A0F | ... .. .. ... | === .. .. ...");
  const char* variants[] = {
      "63 | C-4 01 40 A0F | ... .. .. ... | === .. .. ...",
      "63|C-4 01 40 A0F|... .. .. ...|=== .. .. ...|",
      "C-4 01 40 A0F | ... .. .. ... | === .. .. ...",
      "  | C-4 01 40 A0F |\t... .. .. ...  | === .. .. ...  ",
  };
  for (const char* text : variants) {
    std::vector<TrackerCell> parsed;
    int row = 0;
    CellTextError error;
    ASSERT_TRUE(ParsePatternRow(text, parsed, row, error)) << text << ": " << error.message;
    ASSERT_EQ(parsed.size(), 3u) << text;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(parsed[i], cells[i]) << text;
  }
  std::vector<TrackerCell> parsed;
  int row = 0;
  CellTextError error;
  ASSERT_TRUE(ParsePatternRow(variants[0], parsed, row, error));
  EXPECT_EQ(row, 63);
  ASSERT_TRUE(ParsePatternRow(variants[2], parsed, row, error));
  // The variable still holds 63 from the call before, so this shows that a row without a number is
  // actively reported as -1.
  EXPECT_EQ(row, -1);
}

TEST(PatternTextTest, RowErrorsPointIntoTheLine) {
  std::vector<TrackerCell> parsed;
  int row = 0;
  CellTextError error;
  EXPECT_FALSE(ParsePatternRow("05 | C-4 01 40 A0F | C-4 01 4G A0F", parsed, row, error));
  // The second cell starts at 21 in the line and the bad digit is at 8 within the cell, so the row
  // parser has to add the two.
  EXPECT_EQ(error.column, 29u);
  EXPECT_EQ(error.message, "bad volume '4G': expected a hex digit");
  EXPECT_FALSE(ParsePatternRow("05 C-4 01 40 A0F", parsed, row, error));
  EXPECT_EQ(error.column, 3u);
  EXPECT_EQ(error.message, "expected '|' after the row number '05'");
  EXPECT_FALSE(ParsePatternRow("05 |", parsed, row, error));
  EXPECT_EQ(error.message, "a row needs at least one cell");
}

}  // namespace
}  // namespace vantoris
