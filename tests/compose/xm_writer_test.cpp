/*
 * Checks the XM writer by writing a small hand-built module and decoding the bytes again with the
 * test reader. Both round-trip tests compare the decoded fields with the fixture or with literal
 * values worked out from it, so changing the fixture means changing those numbers too. A third
 * test looks at raw sample bytes without the reader, and the last breaks the fixture in one place
 * at a time and expects a refusal with an exact message.
 */
#include "compose/xm_writer.h"

#include <gtest/gtest.h>

#include "xm_read_back.h"

namespace vantoris {
namespace {

// Builds the valid module that all the tests start from. Its values are mostly distinct and not
// zero, so that swapped or forgotten fields show up.
XmModule TwoChannelModule() {
  XmModule m;
  m.name = "round trip";
  m.channels = 2;
  m.restartPosition = 1;
  m.linearFrequencies = false;
  m.speed = 5;
  m.bpm = 126;
  m.orders = {1, 0, 1};
  XmPattern notes;
  notes.rows = 3;
  // Cells run row by row, two channels to a line. They take 5, 1, 2, 3, 4 and 3 bytes when packed,
  // 18 in all.
  notes.cells = {
      {49, 1, 0x50, 10, 0x0F}, {},                        // all five fields; empty
      {kNoteKeyOff, 0, 0, 0, 0}, {0, 0, 0, 0x0E, 0x60},   // key-off; effect alone
      {96, 2, 0, 0, 0x37}, {1, 0, 0xF3, 0, 0},
  };
  XmPattern silent;
  // 256 does not fit in one byte, so this also checks that the row count is stored in 16 bits.
  silent.rows = 256;
  silent.cells.assign(256 * 2, TrackerCell{});
  m.patterns = {notes, silent};

  XmInstrument lead;
  lead.name = "lead";
  lead.volumeEnvelope = {{{0, 0}, {4, 64}, {20, 40}, {60, 0}}, true, true, true, 2, 1, 2};
  lead.panningEnvelope = {{{0, 32}, {10, 64}}, true, false, false, 0, 0, 0};
  lead.vibratoType = 3;
  lead.vibratoSweep = 10;
  lead.vibratoDepth = 4;
  lead.vibratoRate = 20;
  lead.fadeout = 1024;
  // Notes 0 to 47 keep sample 0; the test looks at both sides of this boundary.
  for (int n = 48; n < 96; ++n) lead.sampleMap[n] = 1;
  XmSample eight;
  eight.name = "eight";
  eight.sixteenBit = false;
  // The low bytes are all zero, so storing 8 bits loses nothing and the values can be compared
  // exactly. The step from 0x7F00 to -0x8000 is a stored delta of just 0x01.
  eight.data = {0x1000, -0x1000, 0x7F00, -0x8000, 0};
  eight.loopType = XmLoopType::Forward;
  eight.loopStart = 1;
  eight.loopLength = 3;
  eight.volume = 40;
  eight.finetune = -16;
  eight.panning = 200;
  eight.relativeNote = 12;
  XmSample sixteen;
  sixteen.name = "sixteen";
  // The extremes make the deltas wrap at 16 bits: from 32767 to -32768 is stored as 1.
  sixteen.data = {1, -1, 32767, -32768, 1234, -4321};
  sixteen.loopType = XmLoopType::PingPong;
  sixteen.loopStart = 2;
  // The loop ends exactly at the sample's end (2 + 4 = 6), the furthest it may reach.
  sixteen.loopLength = 4;
  lead.samples = {eight, sixteen};
  XmInstrument empty;
  empty.name = "unused";
  m.instruments = {lead, empty};
  return m;
}

TEST(XmWriterTest, HeaderAndPatternsReadBack) {
  XmModule m = TwoChannelModule();
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteXm(m, bytes, error)) << error;
  test::ReadBackModule back;
  ASSERT_TRUE(test::ReadBack(bytes, back, error)) << error;
  EXPECT_EQ(back.signature, "Extended Module: ");
  EXPECT_EQ(back.name, "round trip");
  EXPECT_EQ(back.marker, 0x1A);
  EXPECT_EQ(back.version, 0x0104);
  EXPECT_EQ(back.headerSize, 276u);
  EXPECT_EQ(back.songLength, 3);
  EXPECT_EQ(back.restart, 1);
  EXPECT_EQ(back.channels, 2);
  EXPECT_EQ(back.patternCount, 2);
  EXPECT_EQ(back.instrumentCount, 2);
  EXPECT_EQ(back.flags, 0);  // Amiga periods
  EXPECT_EQ(back.speed, 5);
  EXPECT_EQ(back.bpm, 126);
  EXPECT_EQ(back.orders[0], 1);
  EXPECT_EQ(back.orders[1], 0);
  EXPECT_EQ(back.orders[2], 1);
  EXPECT_EQ(back.orders[3], 0);

  ASSERT_EQ(back.patterns.size(), 2u);
  EXPECT_EQ(back.patterns[0].headerLength, 9u);
  EXPECT_EQ(back.patterns[0].rows, 3);
  EXPECT_EQ(back.patterns[0].cells, m.patterns[0].cells);
  // 5 plain bytes for the full cell, then flag bytes: 1, 2, 3, 4, 4
  EXPECT_EQ(back.patterns[0].packedSize, 5 + 1 + 2 + 3 + 4 + 3);
  EXPECT_EQ(back.patterns[1].rows, 256);
  EXPECT_EQ(back.patterns[1].packedSize, 0);  // an empty pattern carries no data
  // The reader must stop at the very last byte, so the writer has left nothing extra behind.
  EXPECT_EQ(back.endOffset, bytes.size());
}

TEST(XmWriterTest, InstrumentsAndDeltaCodedSamplesReadBack) {
  XmModule m = TwoChannelModule();
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteXm(m, bytes, error)) << error;
  test::ReadBackModule back;
  ASSERT_TRUE(test::ReadBack(bytes, back, error)) << error;
  ASSERT_EQ(back.instruments.size(), 2u);
  const test::ReadBackInstrument& lead = back.instruments[0];
  EXPECT_EQ(lead.headerSize, 263u);
  EXPECT_EQ(lead.sampleHeaderSize, 40u);
  EXPECT_EQ(lead.name, "lead");
  EXPECT_EQ(lead.sampleMap[47], 0);
  EXPECT_EQ(lead.sampleMap[48], 1);
  EXPECT_EQ(lead.volumeCount, 4);
  // Points are stored as x, y pairs: entries 2 and 3 are point 1 (4, 64), and entry 7 is the y of
  // point 3.
  EXPECT_EQ(lead.volumePoints[2], 4);
  EXPECT_EQ(lead.volumePoints[3], 64);
  EXPECT_EQ(lead.volumePoints[7], 0);
  // One bit for each of the three switches, all on in the fixture; the panning envelope has just
  // the first, which gives 1.
  EXPECT_EQ(lead.volumeType, 7);
  EXPECT_EQ(lead.volumeSustain, 2);
  EXPECT_EQ(lead.volumeLoopStart, 1);
  EXPECT_EQ(lead.volumeLoopEnd, 2);
  EXPECT_EQ(lead.panningCount, 2);
  EXPECT_EQ(lead.panningType, 1);
  EXPECT_EQ(lead.panningPoints[3], 64);
  EXPECT_EQ(lead.vibratoType, 3);
  EXPECT_EQ(lead.vibratoSweep, 10);
  EXPECT_EQ(lead.vibratoDepth, 4);
  EXPECT_EQ(lead.vibratoRate, 20);
  EXPECT_EQ(lead.fadeout, 1024);
  ASSERT_EQ(lead.samples.size(), 2u);

  const test::ReadBackSample& eight = lead.samples[0];
  EXPECT_EQ(eight.lengthBytes, 5u);
  EXPECT_EQ(eight.loopStartBytes, 1u);
  EXPECT_EQ(eight.loopLengthBytes, 3u);
  EXPECT_EQ(eight.type, 0x01);
  EXPECT_EQ(eight.volume, 40);
  EXPECT_EQ(eight.finetune, -16);
  EXPECT_EQ(eight.panning, 200);
  EXPECT_EQ(eight.relativeNote, 12);
  EXPECT_EQ(eight.name, "eight");
  EXPECT_EQ(eight.values, m.instruments[0].samples[0].data);

  const test::ReadBackSample& sixteen = lead.samples[1];
  EXPECT_EQ(sixteen.lengthBytes, 12u);  // 16-bit lengths and loops are stored in bytes
  EXPECT_EQ(sixteen.loopStartBytes, 4u);
  EXPECT_EQ(sixteen.loopLengthBytes, 8u);
  // 0x02 for the ping-pong loop plus 0x10 for 16-bit data.
  EXPECT_EQ(sixteen.type, 0x12);
  EXPECT_EQ(sixteen.values, m.instruments[0].samples[1].data);

  EXPECT_EQ(back.instruments[1].name, "unused");
  EXPECT_TRUE(back.instruments[1].samples.empty());
}

// Reads the file's bytes directly, so a mistake that the writer and the reader had in common would
// still be caught.
TEST(XmWriterTest, SampleDataIsDeltaCoded) {
  // 8-bit values 0x10, 0x00, 0x05 are stored as the deltas 0x10, 0xF0, 0x05.
  XmModule m = TwoChannelModule();
  XmSample& s = m.instruments[0].samples[0];
  s.data = {0x1000, 0x0000, 0x0500};
  // The fixture's loop ends at 1 + 3 = 4, which no longer fits in three values, and the writer
  // would refuse the module.
  s.loopType = XmLoopType::None;
  m.instruments.pop_back();  // so the lead's sample data ends the file
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteXm(m, bytes, error)) << error;
  size_t sixteenBytes = m.instruments[0].samples[1].data.size() * 2;
  // The 16-bit sample's 12 bytes come last, and the three 8-bit deltas lie just before them.
  size_t at = bytes.size() - sixteenBytes - 3;
  EXPECT_EQ(bytes[at], 0x10);
  EXPECT_EQ(bytes[at + 1], 0xF0);
  EXPECT_EQ(bytes[at + 2], 0x05);
}

// Messages count instruments and samples from 1 but patterns and envelope points from 0: "sample
// 2" is samples[1], "point 2" is points[2].
TEST(XmWriterTest, RefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* message;
    void (*breakIt)(XmModule&);
  };
  // Some changes break more than one rule, so the order of the writer's checks matters. With 33
  // channels the cell counts are wrong too, and an empty order list also leaves restart position 1
  // outside it; the message expected is the one for the first cause. Most values lie just past the
  // limit: restart 3 with orders 0 to 2, sustain point 4 with points 0 to 3, and an x of 4 that
  // merely equals the one before.
  const Case cases[] = {
      {"channels must be 1..32", [](XmModule& m) { m.channels = 33; }},
      {"the order list needs 1..256 entries", [](XmModule& m) { m.orders.clear(); }},
      {"the order list names pattern 2, which does not exist", [](XmModule& m) { m.orders[1] = 2; }},
      {"the restart position is not in the order list", [](XmModule& m) { m.restartPosition = 3; }},
      {"pattern 0 does not hold rows x channels cells", [](XmModule& m) { m.patterns[0].rows = 4; }},
      {"instrument 1 volume envelope: sustain point 4 is not a point",
       [](XmModule& m) { m.instruments[0].volumeEnvelope.sustainPoint = 4; }},
      {"instrument 1 volume envelope: point 2 does not come after the one before",
       [](XmModule& m) { m.instruments[0].volumeEnvelope.points[2].x = 4; }},
      {"instrument 1 sample 2: the loop does not lie inside the sample",
       [](XmModule& m) { m.instruments[0].samples[1].loopLength = 5; }},
      {"instrument 1: the note map names a missing sample", [](XmModule& m) { m.instruments[0].sampleMap[0] = 2; }},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh module, so one case's damage cannot cause the next one's refusal.
    XmModule m = TwoChannelModule();
    c.breakIt(m);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(WriteXm(m, bytes, error)) << c.message;
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace
}  // namespace vantoris
