// The layouts and extensions real XM files use beside FastTracker 2's 1.04 layout: the 1.02
// layout, ADPCM-compressed and stereo samples, instruments with more than 16 samples, and files
// cut short, which load as far as they go with one warning that says where the file ends.
#include <gtest/gtest.h>

#include "music/player.h"
#include "support/xm_builder.h"

namespace vantoris::test {
namespace {

// Two patterns and two instruments (the second with two samples), so that every part of the
// file's order matters.
XmLayout RichLayout() {
  XmLayout layout;
  layout.channels = 2;
  layout.songLength = 2;
  // Pattern 1 plays before pattern 0, so the playing order differs from the order in which the
  // patterns are stored.
  layout.orders = {1, 0};
  layout.patterns.assign(2, XmPatternLayout{});
  layout.patterns[0].rows = 3;
  // One cell of 6 packed bytes is all the data for 3 rows of 2 channels. Cell data that stops
  // early like this must not raise a warning, which the 1.02 test checks.
  layout.patterns[0].packed = FullCell(49, 1, 0x40, 0x0C, 0x20);
  // 256 rows is the highest count the loader takes (257 is refused), and it fits in a single byte
  // only when stored minus one, as 255.
  layout.patterns[1].rows = 256;
  // In 0x83 the top bit marks a packed cell and bits 0 and 1 say that a note and an instrument
  // follow, here 61 and 2.
  layout.patterns[1].packed = {0x83, 61, 2};
  XmInstrumentLayout a;
  // The bytes are deltas that wrap at 8 bits: 0x10, 0xF0, 0x05 decode to 16, 0, 5. The other
  // arguments are the type (1, a forward loop), loop start and loop length.
  a.samples = {Sample8({0x10, 0xF0, 0x05}, 1, 0, 3)};
  XmInstrumentLayout b;
  b.samples = {Sample8({1, 1, 1, 1}), Sample8({0x7F, 0x01}, 2, 0, 2)};
  // The upper 48 notes use the second sample, so a misplaced note map shows up when two songs are
  // compared.
  for (int n = 48; n < 96; ++n) b.sampleMap[n] = 1;
  layout.instruments = {a, b};
  return layout;
}

// A failed ASSERT leaves only this function, so the calling test carries on. The counts are
// asserted before each loop because both songs are indexed with the bounds of `a`.
void ExpectSameSong(const Song& a, const Song& b) {
  ASSERT_EQ(a.patternCount, b.patternCount);
  for (int p = 0; p < a.patternCount; ++p) {
    EXPECT_EQ(a.patterns[p].rows, b.patterns[p].rows) << "pattern " << p;
    ASSERT_EQ(a.patterns[p].cells.size(), b.patterns[p].cells.size()) << "pattern " << p;
    for (size_t c = 0; c < a.patterns[p].cells.size(); ++c) {
      const PatternCell &x = a.patterns[p].cells[c], &y = b.patterns[p].cells[c];
      EXPECT_TRUE(x.note == y.note && x.instrument == y.instrument && x.volume == y.volume && x.effect == y.effect &&
                  x.param == y.param)
          << "pattern " << p << " cell " << c;
    }
  }
  ASSERT_EQ(a.instrumentCount, b.instrumentCount);
  for (int i = 0; i < a.instrumentCount; ++i) {
    const Instrument &x = a.instruments[i], &y = b.instruments[i];
    ASSERT_EQ(x.sampleCount, y.sampleCount) << "instrument " << i;
    for (int n = 0; n < kNoteCount; ++n) EXPECT_EQ(x.sampleMap[n], y.sampleMap[n]);
    for (int s = 0; s < x.sampleCount; ++s) {
      // Compares the whole vectors, so the guard values behind the last sample value must match
      // too.
      EXPECT_EQ(x.samples[s]->data, y.samples[s]->data) << "instrument " << i << " sample " << s;
      EXPECT_EQ(x.samples[s]->loopMode, y.samples[s]->loopMode);
      EXPECT_EQ(x.samples[s]->loopLength, y.samples[s]->loopLength);
    }
  }
}

// Builds one layout twice with only the version changed, so a difference between the two songs can
// come only from how the file order is read.
TEST(XmLayouts, Version102ReadsTheSameSongAs104) {
  XmLayout layout = RichLayout();
  LoadedModule modern(BuildXm(layout));
  ASSERT_NE(modern.song, nullptr) << modern.error;
  layout.version = 0x0102;
  const std::vector<uint8_t> old = BuildXm(layout);
  LoadedModule early(old);
  ASSERT_NE(early.song, nullptr) << early.error;
  EXPECT_EQ(early.warning, "") << "the accounting ends exactly at the last byte";
  EXPECT_EQ(early.song->patterns[1].rows, 256) << "1.02 stores the row count minus one in one byte";
  EXPECT_EQ(early.song->patterns[0].cells[0].note, 49);
  // The 8-bit value 0x7F is scaled by 256 to 16 bits, giving 0x7F00.
  EXPECT_EQ(early.song->instruments[1].samples[1]->data[0], 0x7F00);
  ExpectSameSong(*modern.song, *early.song);
}

TEST(XmLayouts, Version103IsRefusedByName) {
  XmLayout layout = RichLayout();
  layout.version = 0x0103;
  LoadedModule m(BuildXm(layout));
  EXPECT_EQ(m.song, nullptr);
  EXPECT_NE(m.error.find("version 1.03 (byte 58)"), std::string::npos) << m.error;
}

TEST(XmLayouts, AdpcmSamplesDecodeTheirDeltaTableAndKeepTheFilePosition) {
  // Table entries 0..15 are -8..7 (index i gives i - 8); indices low nibble first.
  std::vector<uint8_t> adpcm;
  for (int i = 0; i < 16; ++i) adpcm.push_back(static_cast<uint8_t>(i - 8));
  adpcm.push_back(0x0F | (0x0F << 4));  // +7, +7
  adpcm.push_back(0x00 | (0x08 << 4));  // -8, +0
  adpcm.push_back(0x09);                // +1 (high nibble unused: 5 values)
  XmSampleLayout packed;
  packed.length = 5;  // in samples; the file holds 16 + (5 + 1) / 2 bytes
  // This value in the header's reserved byte marks the data as ADPCM; without it the 5 would count
  // plain delta bytes.
  packed.reserved = 0xAD;
  packed.data = adpcm;
  XmInstrumentLayout in;
  // The second sample shows where reading continues: the loader must move on by 16 + 3 = 19 bytes,
  // not by the 5 of the header.
  in.samples = {packed, Sample8({0x33})};
  XmLayout layout;
  layout.instruments = {in};
  LoadedModule m(BuildXm(layout));
  ASSERT_NE(m.song, nullptr) << m.error;
  EXPECT_EQ(m.warning, "");
  const Sample& s = *m.song->instruments[0].samples[0];
  ASSERT_EQ(s.length, 5u);
  // Running sums of the table entries, scaled to 16 bits: 7, 7 + 7 = 14, 14 - 8 = 6, 6 + 0 = 6, 6
  // + 1 = 7.
  const int16_t expected[] = {7 * 256, 14 * 256, 6 * 256, 6 * 256, 7 * 256};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.data[i], expected[i]) << i;
  EXPECT_EQ(m.song->instruments[0].samples[1]->data[0], 0x3300) << "the next sample is read from its own bytes";
}

// Type 0x10 declares 16-bit values while the reserved byte declares ADPCM. The pair refuses the
// whole module instead of leaving one sample silent.
TEST(XmLayouts, AdpcmOnSixteenBitSamplesIsRefusedWithItsPlace) {
  XmSampleLayout s = Sample8(std::vector<uint8_t>(20, 0), 0x10);
  s.reserved = 0xAD;
  XmLayout layout;
  layout.instruments = {XmInstrumentLayout{}};
  layout.instruments[0].samples = {s};
  LoadedModule m(BuildXm(layout));
  EXPECT_EQ(m.song, nullptr);
  // Messages count instruments from 1 but samples from 0, so the first sample of the first
  // instrument is "instrument 1 sample 0".
  EXPECT_NE(m.error.find("instrument 1 sample 0 (header at byte"), std::string::npos) << m.error;
  EXPECT_NE(m.error.find("16-bit"), std::string::npos) << m.error;
}

TEST(XmLayouts, StereoSamplesAreMixedDownAndTheirLengthsHalved) {
  // 8-bit: left 100, 100, 100, 100; right 0, 20, 40, 60 (each channel delta-coded on its own).
  XmSampleLayout eight = Sample8({100, 0, 0, 0, 0, 20, 20, 20}, 0x20 | 1, 2, 6);
  // 16-bit: left 1000, 2000; right -1000, 0.
  XmSampleLayout sixteen =
      Sample8({0xE8, 0x03, 0xE8, 0x03, 0x18, 0xFC, 0xE8, 0x03}, 0x20 | 0x10);
  XmInstrumentLayout in;
  // The plain third sample starts right after both stereo ones, so its first value is wrong if the
  // loader moves on by a halved length instead of the stored one.
  in.samples = {eight, sixteen, Sample8({0x44})};
  XmLayout layout;
  layout.instruments = {in};
  LoadedModule m(BuildXm(layout));
  ASSERT_NE(m.song, nullptr) << m.error;
  const Instrument& ins = m.song->instruments[0];
  const Sample& a = *ins.samples[0];
  // The 8 stored bytes are 4 per channel. The loop is halved in the same way, from start 2 and
  // length 6 to 1 and 3.
  ASSERT_EQ(a.length, 4u);
  EXPECT_EQ(a.loopMode, kLoopForward);
  EXPECT_EQ(a.loopStart, 1u);
  EXPECT_EQ(a.loopLength, 3u);
  // Each value is the mean of both channels times 256: (100 + 0) / 2 = 50, (100 + 20) / 2 = 60,
  // then 70 and 80.
  const int16_t mixed[] = {50 * 256, 60 * 256, 70 * 256, 80 * 256};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.data[i], mixed[i]) << i;
  const Sample& b = *ins.samples[1];
  // 8 bytes make 2 channels of two 16-bit values. The means are (1000 - 1000) / 2 = 0 and (2000 +
  // 0) / 2 = 1000.
  ASSERT_EQ(b.length, 2u);
  EXPECT_EQ(b.data[0], 0);
  EXPECT_EQ(b.data[1], 1000);
  EXPECT_EQ(ins.samples[2]->data[0], 0x4400) << "the next sample is read from its own bytes";
}

TEST(XmLayouts, InstrumentsWithMoreThanSixteenSamplesPlayTheOneTheNoteMapNames) {
  XmInstrumentLayout in;
  // A first delta of i + 1 followed by zeros gives every sample its own constant level, so a
  // mixed-up sample is recognised by its first value.
  for (int i = 0; i < 24; ++i) in.samples.push_back(Sample8({static_cast<uint8_t>(i + 1), 0, 0, 0}, 1, 0, 4));
  for (int n = 0; n < 96; ++n) in.sampleMap[n] = static_cast<uint8_t>(n < 48 ? 3 : 21);
  XmLayout layout;
  layout.channels = 1;
  layout.patterns[0].packed = FullCell(61, 1, 0, 0, 0);  // C-5 maps to sample 21
  layout.instruments = {in};
  LoadedModule m(BuildXm(layout));
  ASSERT_NE(m.song, nullptr) << m.error;
  const Instrument& ins = m.song->instruments[0];
  ASSERT_EQ(ins.sampleCount, 24);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(ins.samples[i]->data[0], (i + 1) * 256) << i;
  // Slots past the last sample point to the song's shared empty sample, not to null.
  EXPECT_EQ(ins.samples[24], &m.song->emptySample);
  ASSERT_TRUE(OpenSoundOutput(m.engine, 44100, std::make_unique<OfflineAudioDevice>()));
  ResetSongPlayback(m.engine, *m.song);
  // A single tick, run here without a playback thread, is enough to start the note of row 0.
  SongTick(m.engine, *m.song);
  ASSERT_NE(m.engine.channels[0].voice, nullptr);
  EXPECT_EQ(m.engine.channels[0].voice->sample, ins.samples[21]);
}

TEST(XmLayouts, SampleCountsBeyondTheNoteMapAreRefused) {
  XmLayout layout;
  layout.instruments = {XmInstrumentLayout{}};
  // A map entry is one byte and can name samples 0 to 255, so a 257th sample could not be reached
  // by any note.
  layout.instruments[0].samples.assign(257, XmSampleLayout{});
  LoadedModule m(BuildXm(layout));
  EXPECT_EQ(m.song, nullptr);
  EXPECT_NE(m.error.find("instrument 1 at byte"), std::string::npos) << m.error;
  EXPECT_NE(m.error.find("257 samples"), std::string::npos) << m.error;
}

// A file cut at any point loads what comes before the cut; the warning names the byte where the
// file ends and what it ends inside. Both layouts, since their order differs.
TEST(XmLayouts, TruncatedModulesLoadWhatIsThereWithOneWarning) {
  struct Case {
    uint16_t version;
    size_t keep;  // bytes of the file kept
    // Matched as a part of the warning, so the entries for sample data can stop before the byte
    // offset.
    const char* inside;
  };
  XmLayout layout = RichLayout();
  // Taken while the layout still has its default version, 1.04; the loop below changes the
  // version.
  const size_t full104 = BuildXm(layout).size();
  // 1.04 offsets: 336 song header end; pattern 0 header 336..345, cells 6 bytes; pattern 1 at 351.
  const Case cases[] = {
      {0x0104, 340, "inside the header of pattern 0 (of 2) at byte 336"},
      {0x0104, 348, "inside the cells of pattern 0 (6 bytes declared from byte 345)"},
      {0x0104, 365, "inside the header of instrument 1 (of 2) at byte 363"},
      {0x0104, 363 + 263 + 20, "inside sample header 0 of instrument 1 at byte 626"},
      {0x0104, full104 - 1, "inside the data of instrument 2 sample 1 (2 bytes declared from byte"},
      {0x0104, full104 - 4, "inside the data of instrument 2 sample 0 (4 bytes declared from byte"},
      {0x0102, 336 + 263 + 40 + 3, "inside the header of instrument 2 (of 2) at byte 639"},
      {0x0102, 336 + 263 + 40 + 263 + 80 + 5, "inside the header of pattern 0 (of 2) at byte 982"},
  };
  for (const Case& c : cases) {
    layout.version = c.version;
    std::vector<uint8_t> bytes = BuildXm(layout);
    // A cut at or past the real end would test nothing, and resize would then pad the file with
    // zeros.
    ASSERT_LT(c.keep, bytes.size());
    bytes.resize(c.keep);
    LoadedModule m(bytes);
    ASSERT_NE(m.song, nullptr) << c.keep << ": " << m.error;
    const std::string& w = m.warning;
    EXPECT_NE(w.find("the file ends at byte " + std::to_string(c.keep)), std::string::npos) << w;
    EXPECT_NE(w.find(c.inside), std::string::npos) << c.keep << ": " << w;
    EXPECT_EQ(w.find('\n'), std::string::npos);
    // Both counts stay as the header declares them even when the cut removes whole patterns or
    // instruments.
    EXPECT_EQ(m.song->patternCount, 2);
    EXPECT_EQ(m.song->instrumentCount, 2);
    // What is there plays without reading outside any buffer.
    ASSERT_TRUE(OpenSoundOutput(m.engine, 22050, std::make_unique<OfflineAudioDevice>()));
    // Starts playback without a thread, so the test stays on one thread.
    ASSERT_TRUE(PlaySong(m.engine, m.song, /*startThread=*/false));
  }
  // The last data cut keeps the first 2 values of instrument 2's first sample.
  layout.version = 0x0104;
  std::vector<uint8_t> bytes = BuildXm(layout);
  // The 1.04 file ends with 4 bytes of sample 0 and 2 of sample 1. Dropping 4 removes all of
  // sample 1 and half of sample 0.
  bytes.resize(full104 - 4);
  LoadedModule m(bytes);
  ASSERT_NE(m.song, nullptr);
  EXPECT_EQ(m.song->instruments[1].samples[0]->length, 2u);
  EXPECT_EQ(m.song->instruments[1].samples[1]->length, 0u);
  EXPECT_EQ(m.song->instruments[0].samples[0]->length, 3u);
}

}  // namespace
}  // namespace vantoris::test
