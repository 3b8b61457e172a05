/*
 * Checks the text of a pattern cell: FormatCell's string must match each case exactly and be
 * kCellTextLength long even when fields are empty.
 */
#include <gtest/gtest.h>

#include "music/pattern_text.h"

namespace vantoris {
namespace {

TEST(PatternText, FormatsCellsInTrackerStyle) {
  struct Case {
    PatternCell cell;
    const char* text;
  };
  // A set-volume byte prints 0x10 lower: 0x50 as 40, 0x10 as 00.
  const Case cases[] = {
      {{49, 1, 0x50, 10, 0x0F}, "C-4 01 40 A0F"},
      {{0, 0, 0, 0, 0}, "... .. .. ..."},
      {{kKeyOffNote, 0, 0, 0, 0}, "=== .. .. ..."},
      {{96, 128, 0x10, 0, 0x37}, "B-7 80 00 037"},
      {{2, 0, 0x65, 14, 0x63}, "C#0 .. -5 E63"},
      {{0, 0, 0xF3, 35, 0}, "... .. M3 Z00"},
      {{0, 0, 0xF3, 0, 0}, "... .. M3 ..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatCell(c.cell), c.text);
    EXPECT_EQ(FormatCell(c.cell).size(), kCellTextLength);
  }
}

}  // namespace
}  // namespace vantoris
