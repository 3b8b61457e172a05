/*
 * Feeds small score texts to the reader and checks the module that comes out, or the exact message
 * when the text is at fault. Most tests start from one valid base score and swap, delete or expand
 * a single line of it, so a failure points at that line. The later tests look at sample data:
 * reading a WAV, tuning to the base note, and forward loops that hold whole cycles. Two of them go
 * past the reader, to composing a score file on disk and to storing the module with the XM writer.
 */
#include "compose/score_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "compose/xm_writer.h"
#include "support/test_paths.h"

namespace vantoris {
namespace {

// A valid score; each error case replaces one of its lines (numbered from 1).
const char* const kBaseScore[] = {
    "module \"t\"",                          // 1
    "channels 2",                            // 2
    "speed 5",                               // 3
    "tempo 126",                             // 4
    "instrument 01 \"a\"",                   // 5
    "  volume-envelope 0:64 10:32 20:0",     // 6
    "  volume-sustain 1",                    // 7
    "  sample",                              // 8
    "    osc sine",                          // 9
    "    length 100",                        // 10
    "    loop forward",                      // 11
    "pattern p rows 4",                      // 12
    "00 | C-4 01 40 ... | ... .. .. ...",    // 13
    "02 | === .. .. ... | ... .. .. ...",    // 14
    "order p p",                             // 15
    "restart 1",                             // 16
};

std::string ScoreWith(int line, const char* replacement) {
  std::string text;
  for (int i = 0; i < static_cast<int>(std::size(kBaseScore)); ++i) {
    if (i + 1 == line) {
      if (replacement) text += std::string(replacement) + "\n";
    } else {
      text += std::string(kBaseScore[i]) + "\n";
    }
  }
  return text;
}

TEST(ScoreReaderTest, WindowsLineEndingsRead) {
  std::string text = ScoreWith(0, nullptr);
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  XmModule unix, windows;
  ScoreError error;
  ASSERT_TRUE(ReadScore(text, "t.score", "", unix, error)) << error.Text();
  ASSERT_TRUE(ReadScore(crlf, "t.score", "", windows, error)) << error.Text();
  EXPECT_EQ(windows.patterns[0].cells, unix.patterns[0].cells);
}

TEST(ScoreReaderTest, BaseScoreReads) {
  XmModule m;
  ScoreError error;
  ASSERT_TRUE(ReadScore(ScoreWith(0, nullptr), "t.score", "", m, error)) << error.Text();
  EXPECT_EQ(m.channels, 2);
  EXPECT_EQ(m.speed, 5);
  EXPECT_EQ(m.bpm, 126);
  EXPECT_EQ(m.restartPosition, 1);
  ASSERT_EQ(m.patterns.size(), 1u);
  EXPECT_EQ(m.patterns[0].rows, 4);
  // Cells lie row by row, so the index is row * 2 + channel here: cells[2] is row 1 and cells[4]
  // is row 2, both in the first channel. The score's volume 40 is hex and is stored 0x10 higher,
  // as 0x50.
  EXPECT_EQ(m.patterns[0].cells[0], (TrackerCell{49, 1, 0x50, 0, 0}));
  EXPECT_EQ(m.patterns[0].cells[2], TrackerCell{});  // row 1 left out: empty
  EXPECT_EQ(m.patterns[0].cells[4], (TrackerCell{kNoteKeyOff, 0, 0, 0, 0}));
  // Both entries name the same pattern, which is stored once and has index 0.
  EXPECT_EQ(m.orders, (std::vector<uint8_t>{0, 0}));
  ASSERT_EQ(m.instruments.size(), 1u);
  const XmInstrument& a = m.instruments[0];
  EXPECT_TRUE(a.volumeEnvelope.enabled);
  EXPECT_TRUE(a.volumeEnvelope.sustainEnabled);
  EXPECT_EQ(a.volumeEnvelope.sustainPoint, 1);
  ASSERT_EQ(a.samples.size(), 1u);
  // 16726 * 0.1 is 1672.6 frames, rounded up to 1673.
  EXPECT_EQ(a.samples[0].data.size(), 1673u);  // 100 ms at 16726 Hz
  EXPECT_EQ(a.samples[0].loopType, XmLoopType::Forward);
  EXPECT_EQ(a.samples[0].relativeNote, 12);  // twice 8363 Hz: one octave up
  EXPECT_EQ(a.samples[0].finetune, 0);
}

// One change to the base score and the whole message it must produce, with file, line and column.
struct ErrorCase {
  int line;
  const char* replacement;  // nullptr deletes the line
  const char* expected;
};

TEST(ScoreReaderTest, ReportsFaultsWithLineAndColumn) {
  const ErrorCase cases[] = {
      {1, "module \"t", "t.score:1:8: the text has no closing '\"'"},
      {2, "channels 40", "t.score:2:10: channels must be a whole number 1..32, not '40'"},
      {2, nullptr, "t.score:11:1: 'channels' must be set before the first pattern"},
      {3, "sped 5", "t.score:3:1: unknown keyword 'sped' in the header"},
      // Binary input is named, not echoed: control and high bytes are escaped, long words cut.
      {3, "s\x01\x1b[2J\xff 5", "t.score:3:1: unknown keyword 's\\x01\\x1B[2J\\xFF' in the header"},
      {3, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa 5",
       "t.score:3:1: unknown keyword 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...' in the header"},
      {4, "tempo 126 127", "t.score:4:11: too many values; usage: tempo 32..255"},
      {5, "instrument 1 \"a\"", "t.score:5:12: an instrument number is two hex digits 01..80 as in the pattern cells, not '1'"},
      {6, "  volume-envelope 0:64 10:32 5:0", "t.score:6:30: envelope point '5:0' does not come after tick 10"},
      {6, "  volume-envelope 0:64 10:65", "t.score:6:27: an envelope value must be a whole number 0..64, not '65'"},
      {7, "  volume-sustain 5", "t.score:7:18: volume sustain point 5 is not one of the envelope's 3 points (counted from 0)"},
      {9, "    osc sawtooth", "t.score:9:9: oscillators are sine, square, saw, triangle and noise, not 'sawtooth'"},
      {9, "    wav \"missing.wav\"", "t.score:9:9: cannot read 'missing.wav': No such file or directory"},
      {9, "    gain 2", "t.score:9:5: unknown keyword 'gain' in a sample"},
      {10, "    length", "t.score:10:5: missing value; usage: length MS"},
      {11, "    loop forward 0 9000", "t.score:11:10: the loop 0..9000 does not lie inside the sample's 1673 frames"},
      {11, "    loop sideways", "t.score:11:10: loop types are none, forward and ping-pong, not 'sideways'"},
      {12, "pattern p rows 300", "t.score:12:16: rows must be a whole number 1..256, not '300'"},
      {13, "00 | C-4 01 4G ... | ... .. .. ...", "t.score:13:14: bad volume '4G': expected a hex digit"},
      {13, "00 | C-4 01 40 ...", "t.score:13:1: expected 2 cells (one per channel), found 1"},
      {13, "00 | C-4 02 40 ... | ... .. .. ...", "t.score:13:10: instrument 02 is not defined or has no sample"},
      {14, "00 | === .. .. ... | ... .. .. ...", "t.score:14:1: row 0 comes after row 0; rows go in increasing order"},
      {14, "04 | === .. .. ... | ... .. .. ...", "t.score:14:1: row 4 is past the end of the 4-row pattern"},
      {15, "order p q", "t.score:15:9: no pattern is named 'q'"},
      {15, nullptr, "t.score: the score has no 'order' list"},
      {16, "03 | ... .. .. ... | ... .. .. ...", "t.score:16:1: a pattern row outside a pattern; rows follow a 'pattern' line"},
      {16, "restart 2", "t.score:16:9: restart position 2 is past the end of the 2-entry order list"},
  };
  // Each case gets a fresh module and error, so nothing left by an earlier failure can satisfy a
  // later one.
  for (const ErrorCase& c : cases) {
    XmModule m;
    ScoreError error;
    EXPECT_FALSE(ReadScore(ScoreWith(c.line, c.replacement), "t.score", "", m, error))
        << (c.replacement ? c.replacement : "(deleted)");
    EXPECT_EQ(error.Text(), c.expected);
  }
}

TEST(ScoreReaderTest, RefusesMorePatternsThanAModuleHolds) {
  std::string text = "channels 1\n";
  for (int i = 0; i < 257; ++i) text += "pattern p" + std::to_string(i) + " rows 1\n";
  text += "order p0\n";
  XmModule m;
  ScoreError error;
  EXPECT_FALSE(ReadScore(text, "t.score", "", m, error));
  EXPECT_EQ(error.Text(), "t.score:258:9: a module holds at most 256 patterns");
}

// 16-bit PCM stereo with the given frames (left, right) at `rate`.
void WriteWav(const std::string& path, const std::vector<std::pair<int16_t, int16_t>>& frames, int rate) {
  // WAV numbers are little-endian, so the bytes go out lowest first whatever the host's order:
  // 8363 is 0x20AB and is written AB 20 00 00.
  auto u32 = [](std::ostream& o, uint32_t v) { for (int i = 0; i < 4; ++i) o.put(static_cast<char>(v >> (8 * i))); };
  auto u16 = [](std::ostream& o, uint16_t v) { o.put(static_cast<char>(v)); o.put(static_cast<char>(v >> 8)); };
  std::ofstream o(path, std::ios::binary);
  uint32_t dataBytes = static_cast<uint32_t>(frames.size() * 4);
  o << "RIFF";
  // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk with its
  // header, 8 for the data chunk's header, then the data.
  u32(o, 36 + dataBytes);
  o << "WAVEfmt ";
  // The format chunk has 16 bytes: PCM, two channels, the frame rate, bytes per second, bytes per
  // frame and bits per value. The 4 bytes per frame must agree with dataBytes above.
  u32(o, 16);
  u16(o, 1);
  u16(o, 2);
  u32(o, rate);
  u32(o, rate * 4);
  u16(o, 4);
  u16(o, 16);
  o << "data";
  u32(o, dataBytes);
  for (auto [l, r] : frames) {
    // The cast keeps the two's complement bits, so -2000 is written as 0xF830.
    u16(o, static_cast<uint16_t>(l));
    u16(o, static_cast<uint16_t>(r));
  }
}

TEST(ScoreReaderTest, ReadsStereoWavBesideTheScoreAndTunesByItsRate) {
  std::string dir = test::MakeTempDir("score-wav");
  WriteWav(dir + "/hit.wav", {{1000, 3000}, {-2000, -4000}, {32767, 32767}}, 8363);
  std::string text = ScoreWith(9, "    wav hit.wav");
  // Cuts the length and loop lines, which belong to the generated tone: everything from "length"
  // up to the pattern line goes, leaving the wav line as the sample's only content.
  text = text.substr(0, text.find("    length")) + text.substr(text.find("pattern"));
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // composed below.
  std::ofstream(dir + "/t.score") << text;
  std::vector<uint8_t> xm;
  ScoreError error;
  // Only the score's path is passed here, so hit.wav has to be found from the score's own folder.
  // ReadScore below gets that folder as an argument instead.
  ASSERT_TRUE(ComposeScoreFile(dir + "/t.score", xm, error)) << error.Text();
  XmModule m;
  ASSERT_TRUE(ReadScore(text, "t.score", dir, m, error)) << error.Text();
  const XmSample& s = m.instruments[0].samples[0];
  // Each frame becomes the mean of left and right: (1000 + 3000) / 2 = 2000 and (-2000 - 4000) / 2
  // = -3000. The last frame's sum, 65534, does not fit in 16 bits, so this also catches a sum that
  // wraps.
  EXPECT_EQ(s.data, (std::vector<int16_t>{2000, -3000, 32767}));
  EXPECT_EQ(s.relativeNote, 0);  // 8363 Hz needs no transposition for C-4
  EXPECT_EQ(s.finetune, 0);
}

// Where C-4 sounds the sample's data at its own rate, whatever the rate.
TEST(ScoreReaderTest, TuningMakesTheBaseNotePlayAtTheSampleRate) {
  const struct {
    const char* rate;
    const char* base;
    // The rate at which C-4 must play the data. With base C-5 at 44100, C-4 is an octave lower and
    // needs 22050; with base A-3 at 8000, C-4 is three semitones higher and needs about 9514.
    double expectedC4Rate;
  } cases[] = {
      {"22050", "C-4", 22050}, {"16726", "C-4", 16726}, {"44100", "C-5", 22050}, {"8000", "A-3", 8000 * std::exp2(3 / 12.0)},
  };
  for (const auto& c : cases) {
    std::string text = ScoreWith(10, (std::string("    length 100\n    rate ") + c.rate + "\n    base " + c.base).c_str());
    XmModule m;
    ScoreError error;
    ASSERT_TRUE(ReadScore(text, "t.score", "", m, error)) << error.Text();
    const XmSample& s = m.instruments[0].samples[0];
    // Turns the stored tuning back into a rate, with 128 finetune steps to a semitone: a relative
    // note of 12 and finetune 0 give 8363 * 2 = 16726.
    double c4 = 8363.0 * std::exp2((s.relativeNote + s.finetune / 128.0) / 12.0);
    // Rounding to the nearest finetune step is off by at most 1/256 semitone, a ratio of about
    // 1.00023, which the tolerance just admits.
    EXPECT_NEAR(c4 / c.expectedC4Rate, 1.0, 0.0003) << c.rate << " " << c.base;  // within half a cent
    // With the nearest relative note chosen, at most half a semitone, 64 steps, is left for the
    // finetune.
    EXPECT_GE(s.finetune, -64);
    EXPECT_LE(s.finetune, 64);
  }
}

// A forward loop over a steady tone holds whole cycles: the value after the loop's end matches the
// value at its start, so the repeat has no click.
TEST(ScoreReaderTest, ForwardLoopOverAToneIsSeamless) {
  std::string text = ScoreWith(10, "    length 500\n    frequency 261.63");
  size_t at = text.find("    loop forward");
  text.replace(at, std::string("    loop forward").size(), "    loop forward 100ms 300ms");
  XmModule m;
  ScoreError error;
  ASSERT_TRUE(ReadScore(text, "t.score", "", m, error)) << error.Text();
  const XmSample& s = m.instruments[0].samples[0];
  // The jump below reads the value just past the loop's end, so the sample must reach beyond the
  // loop.
  ASSERT_GT(s.data.size(), s.loopStart + s.loopLength + 1);
  // 200 ms at 16726 Hz is 3345 frames and a cycle is about 64, so rounding to whole cycles moves
  // the length by at most about 32.
  EXPECT_NEAR(s.loopLength, 3345, 40);  // about 200 ms
  int jump = std::abs(s.data[s.loopStart + s.loopLength] - s.data[s.loopStart]);
  EXPECT_LT(jump, 200) << "values " << s.data[s.loopStart] << " and " << s.data[s.loopStart + s.loopLength];
}

// A forward loop over the whole of a steady tone is rounded to whole cycles and must still fit in
// the sample, whatever the length and pitch; the module is then one the writer stores.
TEST(ScoreReaderTest, WholeSampleForwardLoopFitsAtEveryLength) {
  // The pitches cover both extremes at 16726 Hz: a 55 Hz cycle takes about 304 frames, so samples
  // shorter than about 18 ms hold less than one, while a 7919.5 Hz cycle takes only about 2.1
  // frames.
  for (const char* frequency : {"261.63", "440", "1000", "55", "7919.5"}) {
    for (int lengthMs = 1; lengthMs <= 120; ++lengthMs) {
      // The base score's plain "loop forward" line stays, and without a range it spans the whole
      // sample.
      std::string text = ScoreWith(10, ("    length " + std::to_string(lengthMs) + "\n    frequency " + frequency).c_str());
      XmModule m;
      ScoreError error;
      ASSERT_TRUE(ReadScore(text, "t.score", "", m, error)) << frequency << " Hz, " << lengthMs << " ms: " << error.Text();
      const XmSample& s = m.instruments[0].samples[0];
      // Widened to 64 bits before adding, so an oversized start or length can't wrap round and
      // pass.
      ASSERT_LE(uint64_t{s.loopStart} + s.loopLength, s.data.size()) << frequency << " Hz, " << lengthMs << " ms";
      std::vector<uint8_t> bytes;
      std::string why;
      ASSERT_TRUE(WriteXm(m, bytes, why)) << frequency << " Hz, " << lengthMs << " ms: " << why;
    }
  }
}

}  // namespace
}  // namespace vantoris
