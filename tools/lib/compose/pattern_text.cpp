/*
 * Converts pattern cells to fixed-width text and back. Formatting builds a row from cells and a
 * cell from its fields, and parsing takes the same path in reverse: ParsePatternRow cuts the row
 * at the bars and hands each piece to ParseCell, which reads the fields at fixed offsets. The
 * tables of note names, volume letters and effect digits serve both directions, so a change to one
 * changes printing and parsing together. Parse failures go through Fail, with a column that each
 * level makes relative to its own text.
 */
#include "compose/pattern_text.h"

#include <cstdio>

namespace vantoris {
namespace {

constexpr const char* kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                         "F#", "G-", "G#", "A-", "A#", "B-"};
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kEffectDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kEffectCount = 36;

// The volume-column forms with a letter, by high nibble of the byte (0x6y .. 0xFy).
constexpr char kVolumeLetters[] = "-+DUSVPLRM";

void AppendHex2(std::string& out, unsigned value) {
  out += kHexDigits[(value >> 4) & 15];
  out += kHexDigits[value & 15];
}

// Takes lower case too, so "0a" parses, though printing gives "0A". Returns -1 for anything else,
// which callers test before doing arithmetic.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Returns false so that a parser can record the fault and leave in one statement.
bool Fail(CellTextError& error, size_t column, std::string message) {
  error.column = column;
  error.message = std::move(message);
  return false;
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Needs exactly two characters in `text`, which ParseCell's layout check ensures. `column` is the
// field's offset in the cell, used only to place faults.
bool ParseVolume(std::string_view text, uint8_t& volume, CellTextError& error, size_t column) {
  if (text == "..") {
    volume = 0;
    return true;
  }
  int low = HexValue(text[1]);
  int high = HexValue(text[0]);
  // Only 0 to 4 may lead a set-volume form: "40" gives 0x10 + 64 + 0 = 0x50. D is a hex digit as
  // well, but its value 13 falls through to the letter forms below.
  if (high >= 0 && high <= 4) {
    if (low < 0) return Fail(error, column + 1, "bad volume " + Quoted(text) + ": expected a hex digit");
    volume = static_cast<uint8_t>(0x10 + high * 16 + low);
    return true;
  }
  int form = -1;
  if (text[0] == '~') {
    form = 0;
  } else {
    // The letter's index plus 6 is the high nibble, so the order of kVolumeLetters matters: S is
    // at index 4, form 10, and "S3" becomes 0xA3.
    for (int i = 0; kVolumeLetters[i]; ++i)
      if (text[0] == kVolumeLetters[i]) form = 6 + i;
  }
  if (form < 0)
    return Fail(error, column,
                "bad volume " + Quoted(text) + ": expected .., 00..4F or one of - + D U S V P L R M ~ and a hex digit");
  if (low < 0) return Fail(error, column + 1, "bad volume " + Quoted(text) + ": expected a hex digit");
  // Byte 0 already has the form "..", and a second spelling would not survive a round trip.
  if (form == 0 && low == 0) return Fail(error, column, "bad volume '~0': an empty volume column is '..'");
  volume = static_cast<uint8_t>(form * 16 + low);
  return true;
}

}  // namespace

std::string FormatNote(uint8_t note) {
  if (note == 0) return "...";
  if (note == kNoteKeyOff || note == kLoadedKeyOff) return "===";
  if (note > 96) {
    std::string out = "?";
    AppendHex2(out, note);
    return out;
  }
  // Note 49 has index 48: 48 % 12 = 0 picks "C-" and 48 / 12 = 4 is the octave, giving "C-4".
  int index = note - 1;
  return std::string(kNoteNames[index % 12]) + static_cast<char>('0' + index / 12);
}

bool ParseNote(std::string_view text, uint8_t& note) {
  if (text.size() != 3) return false;
  if (text == "...") {
    note = 0;
    return true;
  }
  if (text == "===") {
    // Gives the file's value, so a loaded 255 printed as "===" comes back as 97.
    note = kNoteKeyOff;
    return true;
  }
  if (text[2] < '0' || text[2] > '7') return false;
  for (int i = 0; i < 12; ++i) {
    if (text[0] == kNoteNames[i][0] && text[1] == kNoteNames[i][1]) {
      // "D#5" matches at i = 3 and gives 1 + 3 + 5 * 12 = 64. The octave was limited to 0..7
      // above, so the result stays within 1..96.
      note = static_cast<uint8_t>(1 + i + (text[2] - '0') * 12);
      return true;
    }
  }
  return false;
}

std::string FormatCell(const TrackerCell& cell) {
  std::string out = FormatNote(cell.note);
  out += ' ';
  if (cell.instrument == 0) {
    out += "..";
  } else {
    AppendHex2(out, cell.instrument);
  }
  out += ' ';
  uint8_t v = cell.volume;
  if (v == 0) {
    out += "..";
  } else if (v < 0x10) {
    out += '~';
    out += kHexDigits[v];
  } else if (v < 0x60) {
    // Undoes the 0x10 offset of the set-volume bytes: 0x50 prints as "40".
    AppendHex2(out, v - 0x10);
  } else {
    out += kVolumeLetters[(v >> 4) - 6];
    out += kHexDigits[v & 15];
  }
  out += ' ';
  // Both bytes must be zero, since effect 0 with a parameter is a real effect and has to be
  // printed.
  if (cell.effect == 0 && cell.param == 0) {
    out += "...";
  } else {
    out += cell.effect < kEffectCount ? kEffectDigits[cell.effect] : '?';
    AppendHex2(out, cell.param);
  }
  return out;
}

bool ParseCell(std::string_view text, TrackerCell& cell, CellTextError& error) {
  if (text.size() != kCellTextWidth || text[3] != ' ' || text[6] != ' ' || text[9] != ' ') {
    // Finds the first place where blanks and text disagree with the layout. In "C-4 1 40 A0F" that
    // is offset 5, a blank inside the instrument field. Text that is merely too short or too long
    // is faulted at its end or at offset 13.
    size_t column = 0;
    while (column < text.size() && column < kCellTextWidth) {
      bool blank = column == 3 || column == 6 || column == 9;
      if (blank != (text[column] == ' ')) break;
      ++column;
    }
    return Fail(error, column,
                "bad cell " + Quoted(text) + ": expected note, instrument, volume and effect like 'C-4 01 40 A0F'");
  }
  // Filled separately and copied out at the end, so `cell` keeps its old value when any field
  // fails.
  TrackerCell parsed;
  std::string_view note = text.substr(0, 3);
  if (!ParseNote(note, parsed.note))
    return Fail(error, 0, "bad note " + Quoted(note) + ": expected ..., === or a note C-0..B-7");

  std::string_view instrument = text.substr(4, 2);
  if (instrument != "..") {
    int high = HexValue(instrument[0]);
    int low = HexValue(instrument[1]);
    if (high < 0 || low < 0)
      return Fail(error, high < 0 ? 4 : 5, "bad instrument " + Quoted(instrument) + ": expected .. or hex 01..FF");
    parsed.instrument = static_cast<uint8_t>(high * 16 + low);
    if (parsed.instrument == 0)
      return Fail(error, 4, "bad instrument '00': instruments count from 01; no instrument is '..'");
  }

  if (!ParseVolume(text.substr(7, 2), parsed.volume, error, 7)) return false;

  std::string_view effect = text.substr(10, 3);
  if (effect != "...") {
    int number = -1;
    // Upper case only, unlike the parameter digits: "A0f" is accepted and "a0F" is not.
    for (int i = 0; i < kEffectCount; ++i)
      if (effect[0] == kEffectDigits[i]) number = i;
    if (number < 0) return Fail(error, 10, "bad effect " + Quoted(effect) + ": expected ... or 0-9, A-Z and two hex digits");
    int high = HexValue(effect[1]);
    int low = HexValue(effect[2]);
    if (high < 0 || low < 0)
      return Fail(error, high < 0 ? 11 : 12, "bad effect " + Quoted(effect) + ": the parameter is two hex digits");
    parsed.effect = static_cast<uint8_t>(number);
    parsed.param = static_cast<uint8_t>(high * 16 + low);
  }
  cell = parsed;
  return true;
}

std::string FormatPatternRow(int row, const TrackerCell* cells, size_t count) {
  char number[16];
  std::snprintf(number, sizeof number, "%02d", row);
  std::string out = number;
  for (size_t i = 0; i < count; ++i) {
    out += " | ";
    out += FormatCell(cells[i]);
  }
  return out;
}

// On failure `cells` may still hold the cells parsed before the bad one.
bool ParsePatternRow(std::string_view text, std::vector<TrackerCell>& cells, int& row,
                     CellTextError& error, std::vector<size_t>* cellColumns) {
  cells.clear();
  if (cellColumns) cellColumns->clear();
  row = -1;
  size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  };
  skipBlanks();
  // No note field starts with a digit, so a leading digit can only be a row number.
  if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    size_t start = pos;
    int value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Stops adding digits once the value reaches 100000, so a long run of digits cannot overflow
      // the int; the rest are still consumed.
      if (value < 100000) value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    std::string_view digits = text.substr(start, pos - start);
    skipBlanks();
    if (pos >= text.size() || text[pos] != '|')
      return Fail(error, pos, "expected '|' after the row number " + Quoted(digits));
    row = value;
  }
  if (pos < text.size() && text[pos] == '|') ++pos;  // the separator before the first cell
  while (true) {
    skipBlanks();
    if (pos >= text.size()) break;  // a trailing '|' ends the row
    size_t start = pos;
    size_t end = text.find('|', pos);
    if (end == std::string_view::npos) end = text.size();
    size_t last = end;
    while (last > start && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
    // Two bars with only blanks between them give an empty piece, which ParseCell refuses.
    TrackerCell cell;
    if (!ParseCell(text.substr(start, last - start), cell, error)) {
      // ParseCell counts from the start of its own piece; this makes the column relative to the
      // whole row.
      error.column += start;
      return false;
    }
    cells.push_back(cell);
    if (cellColumns) cellColumns->push_back(start);
    if (end >= text.size()) break;
    pos = end + 1;
  }
  if (cells.empty()) return Fail(error, pos < text.size() ? pos : text.size(), "a row needs at least one cell");
  return true;
}

}  // namespace vantoris
