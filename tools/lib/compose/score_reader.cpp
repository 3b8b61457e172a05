/*
 * Turns the text of a score into an XmModule and, for a file, into the bytes of an XM module.
 * ComposeScoreFile loads the text, ReadScore feeds it line by line to a ScoreReader, and WriteXm
 * encodes the result. The reader keeps the open instrument, sample or pattern as state: each line
 * either adds to it or opens something else, which first closes and checks it. Whatever depends on
 * later lines waits for that closing or for Finish, which must run after the last line. A fault is
 * thrown as a ScoreFault and ends the reading at once, and the caller's module is replaced only on
 * success.
 */
#include "compose/score_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "base/format_message.h"
#include "compose/pattern_text.h"
#include "compose/score_synth.h"
#include "compose/score_wav.h"
#include "io/input_file.h"

namespace vantoris {
namespace {

constexpr double kXmBaseRate = 8363.0;  // C-4 at relative note 0 and finetune 0
constexpr int kMiddleC = 48;            // 0-based note index of C-4

// One word of a line. For quoted text the quotes are removed and `quoted` is set, which the number
// readers use to refuse "5" in quotes where a number belongs.
struct Token {
  std::string text;
  int column = 0;  // 1-based
  bool quoted = false;
};

// Thrown inside the reader only, caught by ReadScore: it keeps each check to one line.
struct ScoreFault {
  int line;
  int column;
  std::string message;
};

// A word from the score inside a message: bytes outside printable ASCII are shown as \xNN and a
// long word is cut, so that binary input never reaches the terminal raw.
std::string Quote(const std::string& s) {
  // Counts bytes of the input, not printed characters: 40 unprintable bytes come out as 160
  // characters.
  constexpr size_t kMaxShown = 40;
  std::string out = "'";
  for (size_t i = 0; i < s.size() && i < kMaxShown; ++i) {
    // Where plain char is signed, a byte such as 0xFF would reach %02X as a negative int and print
    // as more than two digits.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (s.size() > kMaxShown) out += "...";
  return out + "'";
}

// The sample being described, kept until its block ends so that every setting is known before
// it is rendered.
struct PendingSample {
  int line = 0, column = 0;
  XmSample sample;
  SynthVoice voice;
  bool haveVoice = false;
  std::string wavPath;
  int wavLine = 0, wavColumn = 0;
  // Optional, because a given 0 differs from no setting: giving either one turns off the tuning
  // that FinishSample works out from the rate and the base note.
  std::optional<int> relativeNote, finetune;
  int baseNote = kMiddleC;
  XmLoopType loopType = XmLoopType::None;
  std::optional<double> loopStart, loopEnd;  // in frames
  // When set, the position is in milliseconds as written; FinishSample converts it, since the rate
  // may be given after the loop or come from the WAV file.
  bool loopStartMs = false, loopEndMs = false;
  int loopLine = 0, loopColumn = 0;
};

// The pattern being filled. `nextRow` is the lowest row number the next line may use, and the row
// that a line without a number gets.
struct PendingPattern {
  std::string name;
  int line = 0, column = 0;
  XmPattern pattern;
  int nextRow = 0;
};

// Where an envelope's sustain and loop were set, for faults found once the instrument is complete.
struct EnvelopeLines {
  int sustainLine = 0, sustainColumn = 0;
  int loopLine = 0, loopColumn = 0;
};

// A cell that names an instrument. It is kept for Finish because the instrument may be defined
// further down the score.
struct InstrumentUse {
  uint8_t instrument;
  int line, column;
};

// Either one instrument or one pattern is open at a time, and a sample only inside an open
// instrument; the closing methods and the order of their calls keep this so. After a ScoreFault
// the reader is left half-way through a block and must not be fed further lines.
class ScoreReader {
 public:
  ScoreReader(const std::string& baseDir, XmModule& module, std::vector<std::string>* samplesRead)
      : baseDir_(baseDir), m_(module), samplesRead_(samplesRead) {}

  // Expects the line without its newline. Text keeps its leading blanks throughout, so that
  // offsets into it are also columns of the source line.
  void Line(int number, std::string_view raw) {
    line_ = number;
    std::string_view text = StripComment(raw);
    while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return;
    // Keywords start with a lower-case letter and rows do not, so inside a pattern everything else
    // is parsed as a row and a mistyped cell gets a message about cells, not about an unknown
    // keyword.
    if (pattern_ && !(text[first] >= 'a' && text[first] <= 'z')) {
      PatternRow(text);
      return;
    }
    // These are the characters a row can start with: a bar, a dot, an equals sign, a row number or
    // a note letter. Outside a pattern they get a message of their own instead of "unknown
    // keyword".
    char firstChar = text[first];
    if (firstChar == '|' || firstChar == '.' || firstChar == '=' || (firstChar >= '0' && firstChar <= '9') ||
        (firstChar >= 'A' && firstChar <= 'G'))
      throw ScoreFault{line_, static_cast<int>(first) + 1, "a pattern row outside a pattern; rows follow a 'pattern' line"};
    std::vector<Token> tokens = Tokenize(text);
    if (tokens.empty()) return;
    const std::string& key = tokens[0].text;
    // Header keywords work at any point and end the open block. Instrument keys end the open
    // sample in the same way, so after "sample", "fadeout" and then "volume" the last is unknown,
    // because no sample is open any more.
    if (TopLevel(key, tokens)) return;
    if (instrumentOpen_ && InstrumentKey(key, tokens)) return;
    if (sample_ && SampleKey(key, tokens)) return;
    std::string where = sample_ ? "a sample" : instrumentOpen_ ? "an instrument" : pattern_ ? "a pattern" : "the header";
    Fault(tokens[0], "unknown keyword " + Quote(key) + " in " + where);
  }

  // The last blocks have no following line to close them, and the checks below need their
  // patterns, samples and recorded uses in the module.
  void Finish() {
    CloseBlocks();
    if (!haveChannels_) throw ScoreFault{0, 0, "the score sets no 'channels'"};
    if (m_.patterns.empty()) throw ScoreFault{0, 0, "the score has no patterns"};
    if (m_.orders.empty()) throw ScoreFault{0, 0, "the score has no 'order' list"};
    // Checked here because further 'order' lines may lengthen the list after 'restart'. Four
    // entries allow positions 0 to 3.
    if (m_.restartPosition >= static_cast<int>(m_.orders.size()))
      throw ScoreFault{restartLine_, restartColumn_,
                       "restart position " + std::to_string(m_.restartPosition) + " is past the end of the " +
                           std::to_string(m_.orders.size()) + "-entry order list"};
    // Recorded uses are never 0, so subtracting 1 is valid, and the size test comes first to keep
    // the index in range. Numbers skipped between instruments exist as entries without samples and
    // are refused here too.
    for (const InstrumentUse& use : uses_)
      if (use.instrument > m_.instruments.size() || m_.instruments[use.instrument - 1].samples.empty())
        throw ScoreFault{use.line, use.column,
                         "instrument " + Hex2(use.instrument) + " is not defined or has no sample"};
  }

 private:
  // ---- words and numbers ----
  static std::string_view StripComment(std::string_view text) {
    // A semicolon inside quotes belongs to the text. If a quote is never closed, the rest of the
    // line is kept and Tokenize reports the quote.
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '"') quoted = !quoted;
      if (text[i] == ';' && !quoted) return text.substr(0, i);
    }
    return text;
  }

  std::vector<Token> Tokenize(std::string_view text) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r') {
        ++i;
        continue;
      }
      Token token;
      token.column = static_cast<int>(i) + 1;
      if (text[i] == '"') {
        // There are no escapes: the next quote ends the text, and `""` gives an empty token. A
        // quote in the middle of a word is an ordinary character.
        size_t end = text.find('"', i + 1);
        if (end == std::string_view::npos) throw ScoreFault{line_, token.column, "the text has no closing '\"'"};
        token.text = std::string(text.substr(i + 1, end - i - 1));
        token.quoted = true;
        i = end + 1;
      } else {
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r') ++end;
        token.text = std::string(text.substr(i, end - i));
        i = end;
      }
      tokens.push_back(token);
    }
    return tokens;
  }

  [[noreturn]] void Fault(const Token& token, const std::string& message) {
    throw ScoreFault{line_, token.column, message};
  }

  static std::string Hex2(unsigned v) {
    const char* digits = "0123456789ABCDEF";
    return std::string{digits[(v >> 4) & 15], digits[v & 15]};
  }

  // Checks the number of values after the keyword, which is why 1 is subtracted; `t` must hold at
  // least the keyword. Surplus is reported at the first value too many, a shortage at the last
  // word present.
  void Count(const std::vector<Token>& t, size_t least, size_t most, const char* usage) {
    if (t.size() - 1 < least || t.size() - 1 > most) {
      const Token& at = t.size() - 1 > most ? t[most + 1] : t.back();
      Fault(at, std::string(t.size() - 1 > most ? "too many values" : "missing value") + "; usage: " + usage);
    }
  }

  long Integer(const Token& t, long low, long high, const char* what) {
    long value = 0;
    const char* begin = t.text.data();
    const char* end = begin + t.text.size();
    // std::from_chars reads a minus sign but no plus, so a leading plus is skipped by hand; a lone
    // "+" is left in place and fails. Requiring `ptr` to reach the end refuses "12x", and a number
    // too large for long comes back as an error in `ec`.
    auto [ptr, ec] = std::from_chars(begin + (t.text.size() > 1 && t.text[0] == '+' ? 1 : 0), end, value);
    if (t.quoted || t.text.empty() || ec != std::errc() || ptr != end || value < low || value > high)
      Fault(t, std::string(what) + " must be a whole number " + std::to_string(low) + ".." + std::to_string(high) +
                   ", not " + Quote(t.text));
    return value;
  }

  // `text`, when not empty, is parsed in place of the token's own text, while the token still
  // gives the column; Position uses this for a number whose suffix it has cut off.
  double Real(const Token& t, double low, double high, const char* what, std::string_view text = {}) {
    std::string s(text.empty() ? std::string_view(t.text) : text);
    char* end = nullptr;
    double value = std::strtod(s.c_str(), &end);
    // std::strtod also reads "inf" and "nan". The finite test is needed for nan in particular,
    // because both range comparisons are false for it.
    if (t.quoted || s.empty() || *end != 0 || !std::isfinite(value) || value < low || value > high) {
      char range[64];
      std::snprintf(range, sizeof range, "%g..%g", low, high);
      Fault(t, std::string(what) + " must be a number " + range + ", not " + Quote(s));
    }
    return value;
  }

  int Note(const Token& t, const char* what) {
    uint8_t note = 0;
    // ParseNote accepts "..." and "===" as well, giving 0 and 97, but neither is a pitch. The
    // result is 0-based, so "C-4" is note 49 and returns 48, the value of kMiddleC.
    if (!ParseNote(t.text, note) || note == 0 || note == kNoteKeyOff)
      Fault(t, std::string(what) + " must be a note C-0..B-7, not " + Quote(t.text));
    return note - 1;
  }

  // "a:b" pairs of envelope points, split into two tokens that keep their own columns.
  std::pair<Token, Token> Pair(const Token& t) {
    // For "10:64" at column 5, "10" keeps column 5 and "64" gets 5 + 2 + 1 = 8. A second colon
    // stays in the value and is refused when the number is read.
    size_t colon = t.text.find(':');
    if (colon == std::string::npos) Fault(t, "expected TIME:VALUE, not " + Quote(t.text));
    Token x{t.text.substr(0, colon), t.column, false};
    Token y{t.text.substr(colon + 1), t.column + static_cast<int>(colon) + 1, false};
    return {x, y};
  }

  // ---- blocks ----
  void CloseSample() {
    if (!sample_) return;
    // The sample goes to the last instrument, which is still its owner: a new instrument is added
    // only after CloseBlocks has run.
    FinishSample(*sample_);
    m_.instruments.back().samples.push_back(sample_->sample);
    sample_.reset();
  }

  void CloseInstrument() {
    // The open sample must be added first, or the note map would be checked against a count that
    // is one short.
    CloseSample();
    if (!instrumentOpen_) return;
    instrumentOpen_ = false;
    XmInstrument& inst = m_.instruments.back();
    // Map entries are 0-based, and the message adds 1 to match the numbers in the score. An
    // instrument without samples is passed over; Finish faults it only if a cell uses it.
    for (uint8_t slot : inst.sampleMap)
      if (!inst.samples.empty() && slot >= inst.samples.size())
        throw ScoreFault{mapLine_, mapColumn_,
                         "the note map names sample " + std::to_string(slot + 1) + " but the instrument has " +
                             std::to_string(inst.samples.size())};
    CheckEnvelope(inst.volumeEnvelope, volumeLines_, "volume");
    CheckEnvelope(inst.panningEnvelope, panningLines_, "panning");
  }

  // Runs when the instrument closes because sustain and loop lines may stand before the points.
  // Points count from 0, so an envelope of four allows 0 to 3, and a sustain or loop without any
  // points is a fault.
  void CheckEnvelope(const XmEnvelope& e, const EnvelopeLines& at, const char* what) {
    int count = static_cast<int>(e.points.size());
    if (e.sustainEnabled && e.sustainPoint >= count)
      throw ScoreFault{at.sustainLine, at.sustainColumn,
                       std::string(what) + " sustain point " + std::to_string(e.sustainPoint) +
                           " is not one of the envelope's " + std::to_string(count) + " points (counted from 0)"};
    if (e.loopEnabled && (e.loopStart >= count || e.loopEnd >= count))
      throw ScoreFault{at.loopLine, at.loopColumn,
                       std::string(what) + " loop " + std::to_string(e.loopStart) + ".." + std::to_string(e.loopEnd) +
                           " is not within the envelope's " + std::to_string(count) + " points (counted from 0)"};
  }

  void ClosePattern() {
    if (!pattern_) return;
    if (patternIndex_.count(pattern_->name))
      throw ScoreFault{pattern_->line, pattern_->column, "pattern " + Quote(pattern_->name) + " is defined twice"};
    // An order entry is stored in a uint8_t, so pattern indexes have to stay within 0..255.
    if (m_.patterns.size() >= 256)
      throw ScoreFault{pattern_->line, pattern_->column, "a module holds at most 256 patterns"};
    // The size before the push is the index the pattern is about to get, so this line must stay
    // ahead of the push.
    patternIndex_[pattern_->name] = static_cast<int>(m_.patterns.size());
    m_.patterns.push_back(std::move(pattern_->pattern));
    pattern_.reset();
  }

  // Does nothing when no block is open, so every header keyword can call it without asking.
  void CloseBlocks() {
    CloseInstrument();
    ClosePattern();
  }

  // ---- header and block openers ----
  bool TopLevel(const std::string& key, const std::vector<Token>& t) {
    // Returns false, with nothing changed, for a keyword that is not a header one, and Line then
    // tries the open instrument and sample.
    if (key == "module") {
      Count(t, 1, 1, "module \"NAME\"");
      CloseBlocks();
      m_.name = t[1].text;
    } else if (key == "channels") {
      Count(t, 1, 1, "channels 1..32");
      CloseBlocks();
      // The cells of a pattern are allocated with the channel count as row width, so a later
      // change would make their indexing wrong.
      if (!m_.patterns.empty() || pattern_) Fault(t[0], "'channels' must come before the first pattern");
      m_.channels = static_cast<int>(Integer(t[1], 1, 32, "channels"));
      haveChannels_ = true;
    } else if (key == "speed") {
      Count(t, 1, 1, "speed 1..31");
      CloseBlocks();
      m_.speed = static_cast<int>(Integer(t[1], 1, 31, "speed"));
    } else if (key == "tempo") {
      Count(t, 1, 1, "tempo 32..255");
      CloseBlocks();
      m_.bpm = static_cast<int>(Integer(t[1], 32, 255, "tempo"));
    } else if (key == "restart") {
      Count(t, 1, 1, "restart ORDER-INDEX");
      CloseBlocks();
      m_.restartPosition = static_cast<int>(Integer(t[1], 0, 255, "restart"));
      restartLine_ = line_;
      restartColumn_ = t[1].column;
    } else if (key == "frequencies") {
      Count(t, 1, 1, "frequencies linear|amiga");
      CloseBlocks();
      if (t[1].text == "linear") m_.linearFrequencies = true;
      else if (t[1].text == "amiga") m_.linearFrequencies = false;
      else Fault(t[1], "frequencies are 'linear' or 'amiga', not " + Quote(t[1].text));
    } else if (key == "instrument") {
      Count(t, 1, 2, "instrument NUMBER [\"NAME\"]");
      CloseBlocks();
      OpenInstrument(t);
    } else if (key == "pattern") {
      CloseBlocks();
      OpenPattern(t);
    } else if (key == "order") {
      Count(t, 1, 256, "order PATTERN...");
      // Has to come before the lookup: a pattern's name enters patternIndex_ only on closing, and
      // the pattern just above the 'order' line may still be open. Several 'order' lines add to
      // one list, hence the second limit inside the loop.
      CloseBlocks();
      for (size_t i = 1; i < t.size(); ++i) {
        auto found = patternIndex_.find(t[i].text);
        if (found == patternIndex_.end()) Fault(t[i], "no pattern is named " + Quote(t[i].text));
        if (m_.orders.size() >= 256) Fault(t[i], "the order list holds at most 256 entries");
        m_.orders.push_back(static_cast<uint8_t>(found->second));
      }
    } else {
      return false;
    }
    return true;
  }

  void OpenInstrument(const std::vector<Token>& t) {
    const Token& number = t[1];
    unsigned value = 0;
    // Exactly two digits, upper case only: "1A" is 26, and the highest allowed, "80", is 128. A
    // bad digit counts as 0 and only clears `ok`, so the fault is raised once, after the loop.
    bool ok = number.text.size() == 2 && !number.quoted;
    for (char c : number.text) {
      int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (digit < 0) ok = false;
      value = value * 16 + (digit < 0 ? 0 : digit);
    }
    if (!ok || value < 1 || value > 128)
      Fault(number, "an instrument number is two hex digits 01..80 as in the pattern cells, not " + Quote(number.text));
    // An instrument's number is its position in the list plus 1, so a number at or below the
    // current size would repeat or go back.
    if (value <= m_.instruments.size())
      Fault(number, "instrument " + number.text + " comes after instrument " + Hex2(static_cast<unsigned>(m_.instruments.size())) +
                        "; number instruments in increasing order");
    while (m_.instruments.size() + 1 < value) m_.instruments.emplace_back();  // gaps stay empty
    m_.instruments.emplace_back();
    if (t.size() > 2) m_.instruments.back().name = t[2].text;
    instrumentOpen_ = true;
    // Positions noted for the previous instrument must not turn up in faults of this one.
    mapLine_ = mapColumn_ = 0;
    volumeLines_ = panningLines_ = EnvelopeLines{};
  }

  void OpenPattern(const std::vector<Token>& t) {
    // Two forms pass: "pattern A", which gets 64 rows, and "pattern A rows 32".
    if (t.size() != 2 && !(t.size() == 4 && t[2].text == "rows"))
      Fault(t.size() > 2 ? t[2] : t[0], "usage: pattern NAME [rows 1..256]");
    if (!haveChannels_) Fault(t[0], "'channels' must be set before the first pattern");
    pattern_.emplace();
    pattern_->name = t[1].text;
    pattern_->line = line_;
    pattern_->column = t[1].column;
    pattern_->pattern.rows = t.size() == 4 ? static_cast<int>(Integer(t[3], 1, 256, "rows")) : 64;
    // Cells lie row after row, with one per channel in each row. All start empty, so rows that the
    // score leaves out need no further handling.
    pattern_->pattern.cells.assign(static_cast<size_t>(pattern_->pattern.rows) * m_.channels, TrackerCell{});
  }

  void PatternRow(std::string_view text) {
    std::vector<TrackerCell> cells;
    std::vector<size_t> columns;
    int row = -1;
    CellTextError cellError;
    if (!ParsePatternRow(text, cells, row, cellError, &columns))
      throw ScoreFault{line_, static_cast<int>(cellError.column) + 1, cellError.message};
    // ParsePatternRow has checked the cells themselves; what follows checks how the row fits this
    // pattern and its channels.
    PendingPattern& p = *pattern_;
    int column = static_cast<int>(text.find_first_not_of(" \t")) + 1;
    // After a row numbered 16, a line without a number becomes row 17.
    if (row < 0) row = p.nextRow;
    // Rows may be skipped but not revisited, so no row is written twice. `nextRow` is at least 1
    // when this fires, so the number in the message is never negative.
    if (row < p.nextRow)
      throw ScoreFault{line_, column, "row " + std::to_string(row) + " comes after row " + std::to_string(p.nextRow - 1) +
                                          "; rows go in increasing order"};
    if (row >= p.pattern.rows)
      throw ScoreFault{line_, column, "row " + std::to_string(row) + " is past the end of the " +
                                          std::to_string(p.pattern.rows) + "-row pattern"};
    if (static_cast<int>(cells.size()) != m_.channels)
      throw ScoreFault{line_, column, "expected " + std::to_string(m_.channels) + " cells (one per channel), found " +
                                          std::to_string(cells.size())};
    for (int c = 0; c < m_.channels; ++c) {
      p.pattern.cells[static_cast<size_t>(row) * m_.channels + c] = cells[c];
      // The instrument field starts 4 characters into the cell.
      if (cells[c].instrument) uses_.push_back({cells[c].instrument, line_, static_cast<int>(columns[c]) + 5});
    }
    p.nextRow = row + 1;
  }

  // ---- instrument keys ----
  bool InstrumentKey(const std::string& key, const std::vector<Token>& t) {
    // Line calls this only while an instrument is open, so the list has a last entry. False means
    // the key is not an instrument's.
    XmInstrument& inst = m_.instruments.back();
    bool volume = key.rfind("volume-", 0) == 0;
    bool panning = key.rfind("panning-", 0) == 0;
    // Without either prefix these fall to the panning side, but only the branches that test for a
    // prefix use them.
    XmEnvelope& env = volume ? inst.volumeEnvelope : inst.panningEnvelope;
    EnvelopeLines& at = volume ? volumeLines_ : panningLines_;
    // Cuts off the prefix, 7 characters for "volume-" and 8 for "panning-", so that one branch
    // serves both envelopes: "volume-loop" leaves "loop".
    std::string_view rest = std::string_view(key).substr(volume ? 7 : panning ? 8 : 0);
    if ((volume || panning) && rest == "envelope") {
      CloseSample();
      Count(t, 2, 12, volume ? "volume-envelope TICK:VALUE ... (2 to 12 points)" : "panning-envelope TICK:VALUE ... (2 to 12 points)");
      // A second envelope line replaces the first instead of adding to it.
      env.points.clear();
      for (size_t i = 1; i < t.size(); ++i) {
        auto [x, y] = Pair(t[i]);
        XmEnvelopePoint point;
        point.x = static_cast<uint16_t>(Integer(x, 0, 65535, "an envelope tick"));
        point.y = static_cast<uint16_t>(Integer(y, 0, 64, "an envelope value"));
        // Ticks must strictly increase, so two points cannot share a tick.
        if (!env.points.empty() && point.x <= env.points.back().x)
          Fault(t[i], "envelope point " + Quote(t[i].text) + " does not come after tick " +
                          std::to_string(env.points.back().x));
        env.points.push_back(point);
      }
      env.enabled = true;
    } else if ((volume || panning) && rest == "sustain") {
      CloseSample();
      Count(t, 1, 1, "volume-sustain POINT");
      env.sustainEnabled = true;
      // Only the bound set by the 12-point maximum is tested here; CheckEnvelope compares with the
      // real number of points when the instrument closes.
      env.sustainPoint = static_cast<uint8_t>(Integer(t[1], 0, 11, "a sustain point"));
      at.sustainLine = line_;
      at.sustainColumn = t[1].column;
    } else if ((volume || panning) && rest == "loop") {
      CloseSample();
      Count(t, 2, 2, "volume-loop FIRST-POINT LAST-POINT");
      env.loopEnabled = true;
      env.loopStart = static_cast<uint8_t>(Integer(t[1], 0, 11, "a loop point"));
      env.loopEnd = static_cast<uint8_t>(Integer(t[2], 0, 11, "a loop point"));
      // The first and last point may be the same, which gives a loop of one point.
      if (env.loopEnd < env.loopStart) Fault(t[2], "the loop's last point comes before its first");
      at.loopLine = line_;
      at.loopColumn = t[1].column;
    } else if (key == "fadeout") {
      CloseSample();
      Count(t, 1, 1, "fadeout 0..4095");
      inst.fadeout = static_cast<uint16_t>(Integer(t[1], 0, 4095, "fadeout"));  // FastTracker's range
    } else if (key == "auto-vibrato") {
      CloseSample();
      Count(t, 4, 4, "auto-vibrato sine|square|ramp-down|ramp-up SWEEP DEPTH RATE");
      const char* types[] = {"sine", "square", "ramp-down", "ramp-up"};
      int type = -1;
      for (int i = 0; i < 4; ++i)
        if (t[1].text == types[i]) type = i;
      if (type < 0) Fault(t[1], "auto-vibrato types are sine, square, ramp-down and ramp-up, not " + Quote(t[1].text));
      // The index into `types` is the stored value, so "ramp-down" is written as 2 and the order
      // of the names matters.
      inst.vibratoType = static_cast<uint8_t>(type);
      inst.vibratoSweep = static_cast<uint8_t>(Integer(t[2], 0, 255, "the auto-vibrato sweep"));
      inst.vibratoDepth = static_cast<uint8_t>(Integer(t[3], 0, 15, "the auto-vibrato depth"));
      inst.vibratoRate = static_cast<uint8_t>(Integer(t[4], 0, 63, "the auto-vibrato rate"));
    } else if (key == "map") {
      CloseSample();
      Count(t, 3, 3, "map FIRST-NOTE LAST-NOTE SAMPLE");
      int first = Note(t[1], "the first note");
      int last = Note(t[2], "the last note");
      if (last < first) Fault(t[2], "the last note comes before the first");
      int slot = static_cast<int>(Integer(t[3], 1, 16, "a sample number"));
      // Both ends are included. Sample 1 in the score is slot 0 here, and a later map line
      // overrides an earlier one where their ranges overlap. Whether the sample exists is checked
      // when the instrument closes, since samples may follow the map.
      for (int n = first; n <= last; ++n) inst.sampleMap[n] = static_cast<uint8_t>(slot - 1);
      if (!mapLine_) {
        mapLine_ = line_;
        mapColumn_ = t[3].column;
      }
    } else if (key == "sample") {
      Count(t, 0, 1, "sample [\"NAME\"]");
      CloseSample();
      // The previous sample has just been added by CloseSample, so the count is complete and a
      // seventeenth is refused.
      if (inst.samples.size() >= 16) Fault(t[0], "an instrument holds at most 16 samples");
      sample_.emplace();
      sample_->line = line_;
      sample_->column = t[0].column;
      if (t.size() > 1) sample_->sample.name = t[1].text;
    } else {
      return false;
    }
    return true;
  }

  // ---- sample keys ----
  bool SampleKey(const std::string& key, const std::vector<Token>& t) {
    // The keys only record and check settings, in whatever order they come; the sample is built in
    // FinishSample. Repeating 'osc' adds another oscillator, while a repeated 'rate' or 'length'
    // replaces the earlier value.
    PendingSample& s = *sample_;
    SynthVoice& v = s.voice;
    if (key == "wav") {
      Count(t, 1, 1, "wav PATH");
      s.wavPath = t[1].text;
      s.wavLine = line_;
      s.wavColumn = t[1].column;
    } else if (key == "osc") {
      // The keyword and the wave name make two tokens and each option adds a pair, so a valid line
      // has an even count. An odd one means an option without its value.
      if (t.size() < 2 || t.size() % 2) Fault(t.back(), "usage: osc sine|square|saw|triangle|noise [level X] [detune CENTS] [duty X]");
      Oscillator osc;
      const char* names[] = {"sine", "square", "saw", "triangle", "noise"};
      int wave = -1;
      for (int i = 0; i < 5; ++i)
        if (t[1].text == names[i]) wave = i;
      if (wave < 0) Fault(t[1], "oscillators are sine, square, saw, triangle and noise, not " + Quote(t[1].text));
      // Depends on the names above standing in the order of the Waveform enumerators.
      osc.wave = static_cast<Waveform>(wave);
      for (size_t i = 2; i + 1 < t.size(); i += 2) {
        if (t[i].text == "level") osc.level = Real(t[i + 1], -4, 4, "level");
        else if (t[i].text == "detune") osc.detuneCents = Real(t[i + 1], -2400, 2400, "detune");
        else if (t[i].text == "duty") osc.duty = Real(t[i + 1], 0.01, 0.99, "duty");
        else Fault(t[i], "an oscillator takes level, detune and duty, not " + Quote(t[i].text));
      }
      v.oscillators.push_back(osc);
      s.haveVoice = true;
    } else if (key == "frequency") {
      Count(t, 1, 1, "frequency HZ|NOTE");
      uint8_t note = 0;
      // Tuned to A-4 = 440 Hz: A-4 is note 58 and 58 - 1 - 57 = 0, while C-4 is 9 semitones lower,
      // about 261.6 Hz. "..." and "===" also parse as notes, as 0 and 97, but the range test sends
      // them on to Real, which refuses them.
      if (ParseNote(t[1].text, note) && note >= 1 && note <= 96)
        v.frequency = 440.0 * std::exp2((note - 1 - 57) / 12.0);
      else
        v.frequency = Real(t[1], 1, 20000, "frequency");
    } else if (key == "rate") {
      Count(t, 1, 1, "rate HZ");
      v.rate = Real(t[1], 1000, 96000, "rate");
    } else if (key == "length") {
      Count(t, 1, 1, "length MS");
      v.lengthMs = Real(t[1], 1, 20000, "length");
    } else if (key == "amp" || key == "pitch") {
      Count(t, 1, 32, key == "amp" ? "amp MS:LEVEL ..." : "pitch MS:SEMITONES ...");
      std::vector<EnvelopeStep>& steps = key == "amp" ? v.amplitude : v.pitch;
      steps.clear();
      for (size_t i = 1; i < t.size(); ++i) {
        auto [x, y] = Pair(t[i]);
        EnvelopeStep step;
        step.timeMs = Real(x, 0, 60000, "a time in ms");
        step.value = key == "amp" ? Real(y, 0, 1, "a level") : Real(y, -96, 96, "a pitch in semitones");
        // Times must strictly increase, in the same way as the ticks of an instrument envelope.
        if (!steps.empty() && step.timeMs <= steps.back().timeMs)
          Fault(t[i], "step " + Quote(t[i].text) + " does not come after the one before");
        steps.push_back(step);
      }
    } else if (key == "filter") {
      // Keyword, kind and cutoff make three tokens and each option adds two, so a valid line has
      // an odd count.
      if (t.size() < 3 || t.size() % 2 == 0) Fault(t.back(), "usage: filter lowpass|highpass|bandpass HZ [q Q] [to HZ]");
      if (t[1].text == "lowpass") v.filter = FilterKind::LowPass;
      else if (t[1].text == "highpass") v.filter = FilterKind::HighPass;
      else if (t[1].text == "bandpass") v.filter = FilterKind::BandPass;
      else Fault(t[1], "filters are lowpass, highpass and bandpass, not " + Quote(t[1].text));
      v.cutoffHz = Real(t[2], 10, 40000, "the cutoff");
      for (size_t i = 3; i + 1 < t.size(); i += 2) {
        if (t[i].text == "q") v.resonance = Real(t[i + 1], 0.1, 20, "q");
        else if (t[i].text == "to") v.cutoffEndHz = Real(t[i + 1], 10, 40000, "the end cutoff");
        else Fault(t[i], "a filter takes q and to, not " + Quote(t[i].text));
      }
    } else if (key == "drive") {
      Count(t, 1, 1, "drive 0..20");
      v.drive = Real(t[1], 0, 20, "drive");
    } else if (key == "seed") {
      Count(t, 1, 1, "seed 1..4294967295");
      v.seed = static_cast<uint32_t>(Integer(t[1], 1, 4294967295L, "seed"));
    } else if (key == "loop") {
      Count(t, 1, 3, "loop none|forward|ping-pong [START END]");
      if (t[1].text == "none") s.loopType = XmLoopType::None;
      else if (t[1].text == "forward") s.loopType = XmLoopType::Forward;
      else if (t[1].text == "ping-pong") s.loopType = XmLoopType::PingPong;
      else Fault(t[1], "loop types are none, forward and ping-pong, not " + Quote(t[1].text));
      // Three tokens mean a start without an end. With neither, FinishSample loops over the whole
      // sample.
      if (t.size() == 3) Fault(t[2], "a loop takes both a start and an end (or neither)");
      if (t.size() == 4) {
        s.loopStart = Position(t[2], s.loopStartMs);
        s.loopEnd = Position(t[3], s.loopEndMs);
      }
      s.loopLine = line_;
      s.loopColumn = t[1].column;
    } else if (key == "bits") {
      Count(t, 1, 1, "bits 8|16");
      long bits = Integer(t[1], 8, 16, "bits");
      // The range check alone would let 9 to 15 through.
      if (bits != 8 && bits != 16) Fault(t[1], "bits must be 8 or 16, not " + Quote(t[1].text));
      s.sample.sixteenBit = bits == 16;
    } else if (key == "volume") {
      Count(t, 1, 1, "volume 0..64");
      s.sample.volume = static_cast<uint8_t>(Integer(t[1], 0, 64, "volume"));
    } else if (key == "panning") {
      Count(t, 1, 1, "panning 0..255");
      s.sample.panning = static_cast<uint8_t>(Integer(t[1], 0, 255, "panning"));
    } else if (key == "finetune") {
      Count(t, 1, 1, "finetune -128..127");
      s.finetune = static_cast<int>(Integer(t[1], -128, 127, "finetune"));
    } else if (key == "relative-note") {
      Count(t, 1, 1, "relative-note -96..95");
      s.relativeNote = static_cast<int>(Integer(t[1], -96, 95, "relative-note"));
    } else if (key == "base") {
      Count(t, 1, 1, "base NOTE");
      s.baseNote = Note(t[1], "the base note");
    } else {
      return false;
    }
    return true;
  }

  // A loop position: frames, or milliseconds with an "ms" suffix.
  double Position(const Token& t, bool& inMs) {
    // "250ms" gives 250 with `inMs` set, and "250" is a count of frames. The suffix counts only
    // when something stands before it, so the text passed on is never empty.
    std::string_view text(t.text);
    inMs = text.size() > 2 && text.substr(text.size() - 2) == "ms";
    if (inMs) text.remove_suffix(2);
    return Real(t, 0, 1e9, "a loop position", text);
  }

  // The steps build on one another: the source gives the rate and frame count, these place the
  // loop, the loop may retune the voice, and only then is the voice rendered. Tuning comes last
  // and needs the rate that was finally used.
  void FinishSample(PendingSample& s) {
    XmSample& out = s.sample;
    double rate = s.voice.rate;
    if (!s.wavPath.empty()) {
      if (s.haveVoice) throw ScoreFault{s.wavLine, s.wavColumn, "a sample is either read from a WAV file or synthesised, not both"};
      // A relative path is taken from `baseDir_`; an absolute one, or any path when no base is
      // set, is used as written.
      std::string path = s.wavPath.front() == '/' || baseDir_.empty() ? s.wavPath : baseDir_ + "/" + s.wavPath;
      // Noted before the read, so a file that cannot be read is listed as well.
      if (samplesRead_) samplesRead_->push_back(path);
      WavSound sound;
      std::string why;
      if (!ReadWavFile(path, sound, why)) throw ScoreFault{s.wavLine, s.wavColumn, "cannot read " + Quote(s.wavPath) + ": " + why};
      out.data = std::move(sound.frames);
      rate = sound.rate;
    } else if (!s.haveVoice) {
      throw ScoreFault{s.line, s.column, "the sample has no 'osc' and no 'wav'"};
    }
    // For a voice, 500 ms at a rate of 44100 gives 22050 frames; a WAV file has as many frames as
    // values read.
    size_t frames = s.haveVoice ? static_cast<size_t>(std::llround(s.voice.lengthMs * rate / 1000.0)) : out.data.size();

    if (s.loopType != XmLoopType::None) {
      // Without positions the loop runs from 0 to the frame count. At a rate of 22050, "250ms"
      // becomes 5512.5 and is rounded to frame 5513.
      double start = s.loopStart ? *s.loopStart * (s.loopStartMs ? rate / 1000.0 : 1.0) : 0;
      double end = s.loopEnd ? *s.loopEnd * (s.loopEndMs ? rate / 1000.0 : 1.0) : static_cast<double>(frames);
      uint32_t first = static_cast<uint32_t>(std::llround(start));
      uint32_t last = static_cast<uint32_t>(std::llround(end));
      // `last` is one past the loop's final frame, so it may equal the frame count, while an empty
      // or reversed loop is refused.
      if (last > frames || first >= last)
        throw ScoreFault{s.loopLine, s.loopColumn,
                         "the loop " + std::to_string(first) + ".." + std::to_string(last) +
                             " does not lie inside the sample's " + std::to_string(frames) + " frames"};
      // A forward loop over a steady tone is made a whole number of its cycles, so it repeats
      // without a click; the tone is retuned by the tiny amount this takes.
      // The cycles are capped at what the whole sample holds, so the rounded loop still fits; a
      // sample shorter than one cycle keeps its loop as given.
      const bool steady = s.haveVoice && s.loopType == XmLoopType::Forward && IsPeriodic(s.voice);
      const double period = steady ? rate / s.voice.frequency : 0;
      if (steady && period > 0 && static_cast<double>(frames) >= period) {
        // At a rate of 22050, a 440 Hz tone has a period of about 50.11 frames. In 1000 frames 19
        // cycles fit, so a loop over the whole sample rounds to 20 and is capped at 19. That makes
        // 952 frames, and the tone becomes 19 * 22050 / 952, about 440.07 Hz. The test above
        // ensures that at least one cycle fits, which std::clamp needs for its bounds.
        const double fitting = std::floor(static_cast<double>(frames) / period);
        const double cycles = std::clamp(std::round((last - first) / period), 1.0, fitting);
        const auto length = static_cast<uint32_t>(std::max(1.0, std::round(cycles * period)));
        // Rounding up can push the end past the sample, and then the loop is moved back. The cap
        // on cycles keeps `length` within `frames`, so the subtraction cannot wrap.
        if (first + length > frames) first = static_cast<uint32_t>(frames) - length;
        last = first + length;
        // Has to happen before RenderVoice, or the rendered tone would not match the loop length.
        s.voice.frequency = cycles * rate / length;
      }
      out.loopType = s.loopType;
      out.loopStart = first;
      out.loopLength = last - first;
    }
    // The module's sample data, all samples together, is held to what a reader loads (64 MiB),
    // and checked before this one is synthesised: every sample of a score may be valid alone and
    // their sum still far too large to build.
    const uint64_t bytes = static_cast<uint64_t>(frames) * (out.sixteenBit ? 2 : 1);
    if (sampleBytes_ + bytes > kModuleInput.maxBytes)
      throw ScoreFault{s.line, s.column,
                       FormatMessage("the samples up to this one hold %llu bytes of sample data (this one %llu); a module "
                                     "may be at most %zu MiB",
                                     static_cast<unsigned long long>(sampleBytes_ + bytes),
                                     static_cast<unsigned long long>(bytes), kModuleInput.maxBytes >> 20)};
    sampleBytes_ += bytes;
    if (s.haveVoice) out.data = RenderVoice(s.voice, frames);
    if (out.data.empty()) throw ScoreFault{s.line, s.column, "the sample is empty"};
    // 8-bit samples keep the high byte; rounding here (not truncating there) avoids an offset.
    if (!out.sixteenBit)
      for (int16_t& v : out.data) v = static_cast<int16_t>(std::clamp((v + 128) >> 8, -128, 127) * 256);

    // Tuning: the base note plays the data at its own rate.
    if (s.relativeNote || s.finetune) {
      // With either value given, the one left out is 0 and the rate and base note play no part in
      // the tuning.
      out.relativeNote = static_cast<int8_t>(s.relativeNote.value_or(0));
      out.finetune = static_cast<int8_t>(s.finetune.value_or(0));
    } else {
      // Counts in 1/128 semitone. A rate of 22050 with base C-4 is about 16.78 semitones above
      // kXmBaseRate, so `total` is 2148, `relative` rounds to 17 and the finetune is 2148 - 2176 =
      // -28. A higher base note lowers the result: base C-5 takes off 12 semitones.
      double semitones = 12.0 * std::log2(rate / kXmBaseRate) - (s.baseNote - kMiddleC);
      long total = std::lround(semitones * 128.0);
      // Rounds to the nearest semitone, which leaves a remainder within -64..64 for the finetune.
      long relative = std::lround(total / 128.0);
      if (relative < -96 || relative > 95)
        throw ScoreFault{s.line, s.column, "the sample's rate and base note need a transposition beyond -96..95 semitones"};
      out.relativeNote = static_cast<int8_t>(relative);
      out.finetune = static_cast<int8_t>(std::clamp(total - relative * 128, -128L, 127L));
    }
  }

  const std::string baseDir_;
  uint64_t sampleBytes_ = 0;  // the sample data of the samples finished so far
  // Refers to the caller's module, which is filled as lines are read and must outlive the reader.
  XmModule& m_;
  // May be null, when the caller does not want the list.
  std::vector<std::string>* samplesRead_;
  int line_ = 0;
  // A flag of its own, so that a score without a 'channels' line is noticed whatever the module's
  // count holds.
  bool haveChannels_ = false;
  bool instrumentOpen_ = false;
  std::optional<PendingSample> sample_;
  std::optional<PendingPattern> pattern_;
  std::map<std::string, int> patternIndex_;
  std::vector<InstrumentUse> uses_;
  int restartLine_ = 0, restartColumn_ = 0;
  int mapLine_ = 0, mapColumn_ = 0;
  EnvelopeLines volumeLines_, panningLines_;
};

}  // namespace

std::string ScoreError::Text() const {
  if (line <= 0) return file + ": " + message;
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

bool ReadScore(std::string_view text, const std::string& fileName, const std::string& baseDir, XmModule& module,
               ScoreError& error, std::vector<std::string>* samplesRead) {
  // Built apart from `module`, so a fault on any line leaves the caller's module as it was. Speed
  // 6 and tempo 125 stand when the score sets none.
  XmModule built;
  built.speed = 6;
  built.bpm = 125;
  ScoreReader reader(baseDir, built, samplesRead);
  try {
    int number = 0;
    size_t pos = 0;
    // The test includes the end of the text, so empty text, or text ending in a newline, gives one
    // last empty line, which the reader skips. After a final line without a newline, `pos` passes
    // the size and the loop stops.
    while (pos <= text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      reader.Line(++number, text.substr(pos, end - pos));
      pos = end + 1;
    }
    reader.Finish();
  } catch (const ScoreFault& fault) {
    // Only score faults become a ScoreError; other exceptions pass through to the caller.
    error = {fileName, fault.line, fault.column, fault.message};
    return false;
  }
  module = std::move(built);
  return true;
}

bool ComposeScoreFile(const std::string& path, std::vector<uint8_t>& xm, ScoreError& error,
                      std::vector<std::string>* samplesRead) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadInputFile(path, kSourceInput, &bytes, &why)) {
    // Relies on the message starting with the path and two more characters, which are cut because
    // ScoreError::Text puts the file name in front itself. A shorter message would make substr
    // throw.
    error = {path, 0, 0, why.substr(path.size() + 2)};
    return false;
  }
  const std::string text(bytes.begin(), bytes.end());
  size_t slash = path.find_last_of('/');
  // "music/a.txt" gives "music" and "/a.txt" gives "/". A bare "a.txt" gives an empty string,
  // which leaves WAV paths as written.
  std::string baseDir = slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
  XmModule module;
  if (!ReadScore(text, path, baseDir, module, error, samplesRead)) return false;
  if (!WriteXm(module, xm, why)) {
    error = {path, 0, 0, why};
    return false;
  }
  if (xm.size() > kModuleInput.maxBytes) {  // the readers' limit: nothing could load it
    error = {path, 0, 0, FormatMessage("the module would be %zu bytes; a module may be at most %zu MiB", xm.size(),
                                       kModuleInput.maxBytes >> 20)};
    // Leaves the caller no bytes of a module that was refused.
    xm.clear();
    return false;
  }
  return true;
}

}  // namespace vantoris
