// Tracker-style text for pattern cells, in the classic FastTracker layout:
//   "C-4 01 40 A0F"   note, instrument (hex), volume column, effect and parameter (hex)
//   "... .. .. ..."   an empty cell;  "===" a key-off
// The volume column shows a set volume as its value in hex ("00".."40") and the other commands as
// a symbol and a hex digit: - + slide down/up, D U fine slide down/up, S V vibrato speed/depth,
// P set panning, L R pan slide left/right, M tone portamento.
#pragma once

#include <string>

#include "music/song.h"

namespace vantoris {

inline constexpr size_t kCellTextLength = 13;

std::string FormatCell(const PatternCell& cell);

}  // namespace vantoris
