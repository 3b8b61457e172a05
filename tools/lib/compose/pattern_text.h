// Tracker-style text for pattern cells, shared by the score reader and `vantoris-tool xm-info`, so a
// pattern printed from any module pastes straight into a score.
//
// A cell is four fields separated by single spaces, 13 characters in all:
//
//   C-4 01 40 A0F      note, instrument, volume column, effect with parameter
//   ... .. .. ...      an empty cell
//   === .. .. ...      key-off
//
// note        "..." none; "C-4", "C#4" ... octaves 0..7 for notes 1..96 (C-0 is 1, C-4 is 49);
//             "===" key-off (97 in a file; the loader's 255 prints the same). Any other byte prints
//             as "?" and two hex digits and does not parse back.
// instrument  ".." none, else two hex digits 01..FF (FastTracker numbers instruments in hex).
// volume      ".." for 0; otherwise two characters in FastTracker's forms, value y a hex digit:
//               00..4F  set volume (byte 0x10..0x5F; 40 is full volume)
//               -y +y   slide down / up every tick          (0x6y, 0x7y)
//               Dy Uy   fine slide down / up, once          (0x8y, 0x9y)
//               Sy Vy   vibrato speed / depth               (0xAy, 0xBy)
//               Py      set panning y * 16                  (0xCy)
//               Ly Ry   panning slide left / right          (0xDy, 0xEy)
//               My      tone portamento speed y * 16        (0xFy)
//               ~y      the unused bytes 0x01..0x0F
//             Every byte has exactly one form, so the column reads back unchanged.
// effect      "..." for effect 0 with parameter 0; otherwise the effect digit (0-9, then A-Z for
//             10..35) and the parameter in two hex digits ("037" is an arpeggio, "F06" speed 6).
//             Effect bytes above 35 print as "?" and the parameter and do not parse back.
//
// A pattern row is written as the row number, then " | " before every cell:
//   "00 | C-4 01 40 A0F | ... .. .. ..."
// The row number is decimal, at least two digits; a row may also be written without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantoris {

// The five bytes of one pattern cell, in file order (the note uses the file's 97 for key-off).
struct TrackerCell {
  uint8_t note = 0;
  uint8_t instrument = 0;
  uint8_t volume = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
  bool operator==(const TrackerCell&) const = default;
};

inline constexpr uint8_t kNoteKeyOff = 97;     // key-off as stored in a file
inline constexpr uint8_t kLoadedKeyOff = 255;  // key-off as the loader stores it
inline constexpr size_t kCellTextWidth = 13;

std::string FormatCell(const TrackerCell& cell);

// Any record with the five byte fields (for example the loader's pattern cell).
template <class Cell>
std::string FormatCell(const Cell& cell) {
  return FormatCell(TrackerCell{cell.note, cell.instrument, cell.volume, cell.effect, cell.param});
}

// Note names alone ("C-4", "===", "..."), used by the note field and by score headers.
std::string FormatNote(uint8_t note);
// Parses a three-character note field; returns false for anything FormatNote does not print.
bool ParseNote(std::string_view text, uint8_t& note);

// Where and why text did not parse: `column` is the 0-based offset of the offending character.
struct CellTextError {
  size_t column = 0;
  std::string message;
};

// Parses exactly one cell in the notation above (no surrounding blanks).
bool ParseCell(std::string_view text, TrackerCell& cell, CellTextError& error);

// "07 | C-4 01 40 A0F | ... .. .. ..." for `count` cells.
std::string FormatPatternRow(int row, const TrackerCell* cells, size_t count);
template <class Cell>
std::string FormatPatternRow(int row, const Cell* cells, size_t count) {
  std::vector<TrackerCell> bytes;
  bytes.reserve(count);
  for (size_t i = 0; i < count; ++i)
    bytes.push_back({cells[i].note, cells[i].instrument, cells[i].volume, cells[i].effect, cells[i].param});
  return FormatPatternRow(row, bytes.data(), bytes.size());
}

// Parses a row as FormatPatternRow prints it, with or without the leading row number, and with
// any amount of blank space around the separators. `row` is -1 when no number was given.
// `cellColumns`, when given, receives the 0-based offset of each cell in `text`.
bool ParsePatternRow(std::string_view text, std::vector<TrackerCell>& cells, int& row,
                     CellTextError& error, std::vector<size_t>* cellColumns = nullptr);

}  // namespace vantoris
