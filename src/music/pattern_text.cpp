/*
 * Builds the text left to right; each branch, dots included, appends its column's full width, so
 * cells line up.
 */
#include "music/pattern_text.h"

namespace vantoris {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr const char* kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
constexpr char kVolumeSymbols[] = "-+DUSVPLRM";  // commands 0x6y .. 0xFy

void AppendHex2(std::string& s, int value) {
  s += kHex[(value >> 4) & 15];
  s += kHex[value & 15];
}

}  // namespace

std::string FormatCell(const PatternCell& cell) {
  std::string s;
  s.reserve(kCellTextLength);
  if (cell.note == kKeyOffNote || cell.note == 97) {
    s += "===";
  } else if (cell.note >= 1 && cell.note <= kNoteCount) {
    // Note 49 gives index 48: 48 % 12 picks "C-" and 48 / 12 the octave, "C-4".
    int index = cell.note - 1;
    s += kNoteNames[index % 12];
    s += static_cast<char>('0' + index / 12);
  } else {
    s += "...";
  }
  s += ' ';
  if (cell.instrument) AppendHex2(s, cell.instrument);
  else s += "..";
  s += ' ';
  uint8_t v = cell.volume;
  if (v >= 0x10 && v <= 0x50) {
    AppendHex2(s, v - 0x10);
  } else if (v >= 0x60) {
    // 0xA3 picks symbol 10 - 6 = 4 and digit 3, "S3"; 0x51 to 0x5F get the dots.
    s += kVolumeSymbols[(v >> 4) - 6];
    s += kHex[v & 15];
  } else {
    s += "..";
  }
  s += ' ';
  // Effect 0 counts as empty only without a parameter: with 0x37 it shows "037".
  if (cell.effect == 0 && cell.param == 0) {
    s += "...";
  } else {
    s += cell.effect < 10 ? static_cast<char>('0' + cell.effect)
         : cell.effect < 36 ? static_cast<char>('A' + cell.effect - 10)
                            : '?';
    AppendHex2(s, cell.param);
  }
  return s;
}

}  // namespace vantoris
