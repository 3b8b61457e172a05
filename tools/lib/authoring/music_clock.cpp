/*
 * Turns a written music position into milliseconds in two steps: the text is parsed into order,
 * row and tick, and these are looked up in a table of tick times kept per row. The table must be
 * filled first, or each lookup fails with a reason.
 */
#include "authoring/music_clock.h"

#include <cctype>
#include <cstdlib>

namespace vantoris {

namespace {

bool ReadNumber(const std::string& text, size_t& i, int& out) {
  while (i < text.size() && text[i] == ' ') ++i;
  size_t start = i;
  long v = 0;
  // At most six digits are read, which keeps the value within int. A seventh stays unread and
  // makes the caller reject the text.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - start < 6)
    v = v * 10 + (text[i++] - '0');
  if (i == start) return false;
  while (i < text.size() && text[i] == ' ') ++i;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

bool ParseMusicPosition(const std::string& text, MusicPosition& out) {
  size_t i = 0;
  MusicPosition p;
  if (!ReadNumber(text, i, p.order) || i >= text.size() || text[i] != ':') return false;
  ++i;
  if (!ReadNumber(text, i, p.row)) return false;
  if (i < text.size() && text[i] == '+') {
    ++i;
    if (!ReadNumber(text, i, p.tick)) return false;
  }
  // Leftover text fails the parse, and `out` is written only on success.
  if (i != text.size()) return false;
  out = p;
  return true;
}

void MusicClock::AddRow(int order, int row, std::vector<int> tickTimes) {
  // Adding a row again replaces its times.
  rows_[{order, row}] = std::move(tickTimes);
}

std::optional<int> MusicClock::TimeAt(const MusicPosition& position, std::string* why) const {
  auto it = rows_.find({position.order, position.row});
  if (it == rows_.end()) {
    if (why) {
      bool orderPlayed = false;
      for (const auto& [key, ticks] : rows_) orderPlayed |= key.first == position.order;
      *why = orderPlayed ? "the music does not play row " + std::to_string(position.row) + " of order " +
                               std::to_string(position.order)
                         : "the music's first pass does not play order " + std::to_string(position.order);
    }
    return std::nullopt;
  }
  // Ticks count from 0, so a row with 6 times accepts ticks 0 to 5.
  if (position.tick >= static_cast<int>(it->second.size())) {
    if (why)
      *why = "row " + std::to_string(position.row) + " of order " + std::to_string(position.order) + " has only " +
             std::to_string(it->second.size()) + " ticks";
    return std::nullopt;
  }
  return it->second[position.tick];
}

}  // namespace vantoris
