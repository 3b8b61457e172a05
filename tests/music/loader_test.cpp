// Module loading: cell unpacking, sample decoding and loops, envelopes, missing patterns, and
// the guards against damaged or hostile files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "music/song_file.h"
#include "offline/offline_render.h"
#include "support/xm_builder.h"
#include "support/test_paths.h"

namespace vantoris::test {
namespace {

// Takes the sample by value and moves it in, so callers can pass a temporary without a copy of its
// data.
XmInstrumentLayout OneSampleInstrument(XmSampleLayout sample) {
  XmInstrumentLayout in;
  in.samples.push_back(std::move(sample));
  return in;
}

TEST(XmLoader, UnpacksPackedAndPlainCells) {
  XmLayout layout;
  layout.channels = 2;
  // 2 rows of 2 channels make 4 cells, stored row by row, so cells[2] is the first cell of row 1.
  layout.patterns[0].rows = 2;
  // Row 0: packed note + instrument, then a plain cell with note 97 (key-off) and instrument 200.
  // Row 1: an empty packed cell, then a plain cell with a note outside the format (120).
  layout.patterns[0].packed = {0x83, 0x31, 0x02, 97, 200, 0x20, 0x0C, 0x40, 0x80, 120, 1, 0, 0, 0};
  LoadedModule m(BuildXm(layout));
  ASSERT_NE(m.song, nullptr) << m.error;
  const auto& cells = m.song->patterns[0].cells;
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].note, 49);
  EXPECT_EQ(cells[0].instrument, 2);
  // Fields whose bits are clear in the packing byte must read as zero, not keep what an earlier
  // cell held.
  EXPECT_EQ(cells[0].volume + cells[0].effect + cells[0].param, 0);
  // A first byte without the top bit is itself the note of a plain 5-byte cell, so 97 is read as
  // data and not as packing bits.
  EXPECT_EQ(cells[1].note, kKeyOffNote);
  EXPECT_EQ(cells[1].instrument, 0) << "instruments above 128 mean none";
  EXPECT_EQ(cells[1].volume, 0x20);
  EXPECT_EQ(cells[1].effect, 0x0C);
  EXPECT_EQ(cells[1].param, 0x40);
  // The lone byte 0x80 announces no fields, so the cell takes one byte and the next one starts
  // right after it.
  EXPECT_EQ(cells[2].note, 0);
  EXPECT_EQ(cells[3].note, 0) << "a note byte beyond key-off is no note";
  // A bad note drops only the note; the instrument in the same cell is kept.
  EXPECT_EQ(cells[3].instrument, 1);
}

// The deltas 0x10, 0xF0, 0x05 add up to 16, 0 (256 wraps in 8 bits) and 5, which scale to 4096, 0
// and 1280. Each case changes only the loop.
TEST(XmLoader, DecodesEightBitDeltasAndWritesLoopGuards) {
  struct Case {
    const char* name;
    uint8_t type;
    uint32_t loopStart, loopLength;
    // Kept apart from `type` because several file types lead to one mode: 2 and 3 both become
    // kLoopPingPong, and a loop of length 0 becomes kLoopOff.
    uint8_t expectedMode;
    uint32_t expectedStart, expectedLength;
    // The value just behind the loop, which interpolation at the loop's last position reads as the
    // next neighbour. For the clipped loop from 1 to 3 it is data[1], which is 0.
    int16_t expectedGuard;
  };
  const Case cases[] = {
      {"no loop", 0, 0, 0, kLoopOff, 0, 3, 0},
      {"forward", 1, 0, 3, kLoopForward, 0, 3, 4096},         // guard = the loop's first value
      {"ping-pong", 2, 0, 3, kLoopPingPong, 0, 3, 1280},      // guard = the loop's last value
      {"type 3 is ping-pong", 3, 0, 3, kLoopPingPong, 0, 3, 1280},
      {"loop length 0 is no loop", 1, 1, 0, kLoopOff, 0, 3, 0},
      {"loop past the data is clipped", 1, 1, 50, kLoopForward, 1, 2, 0},
      {"loop starting past the data is off", 1, 7, 2, kLoopOff, 0, 3, 0},
  };
  for (const Case& c : cases) {
    XmLayout layout;
    layout.instruments.push_back(OneSampleInstrument(Sample8({0x10, 0xF0, 0x05}, c.type, c.loopStart, c.loopLength)));
    LoadedModule m(BuildXm(layout));
    ASSERT_NE(m.song, nullptr) << c.name << ": " << m.error;
    const Sample& s = *m.song->instruments[0].samples[0];
    EXPECT_EQ(s.bits, 16) << c.name;
    EXPECT_EQ(s.length, 3u) << c.name;
    // `length` leaves out the guard values, so the vector is longer than the sample by
    // kSampleGuardValues.
    ASSERT_EQ(s.data.size(), 3u + kSampleGuardValues) << c.name;
    EXPECT_EQ(s.data[0], 4096) << c.name;
    EXPECT_EQ(s.data[1], 0) << c.name;
    EXPECT_EQ(s.data[2], 1280) << c.name;
    EXPECT_EQ(s.loopMode, c.expectedMode) << c.name;
    EXPECT_EQ(s.loopStart, c.expectedStart) << c.name;
    EXPECT_EQ(s.loopLength, c.expectedLength) << c.name;
    // With no loop, the start is 0 and the length covers the whole sample, so this index also
    // finds the guard of an unlooped sample.
    EXPECT_EQ(s.data[s.loopStart + s.loopLength], c.expectedGuard) << c.name;
  }
}

TEST(XmLoader, SixteenBitLengthsAreHalvedAndOddBytesSkipped) {
  XmLayout layout;
  XmSampleLayout wide;
  // 0x10 marks 16-bit data and 1 a forward loop. Length and loop are stored in bytes, so 2000, 100
  // and 800 load as 1000, 50 and 400 values.
  wide.type = 0x10 | 1;
  wide.length = 2000;
  wide.loopStart = 100;
  wide.loopLength = 800;
  wide.data.assign(2000, 0);
  wide.data[0] = 0x34;  // first value 0x1234, then +1 per value
  wide.data[1] = 0x12;
  // Sets the low byte of each little-endian delta and leaves the high byte 0, so value i is 0x1234
  // + i.
  for (int i = 1; i < 1000; ++i) wide.data[2 * i] = 1;
  XmSampleLayout odd = Sample8({0x01, 0x00, 0x01, 0x00, 0x7F}, 0x10);  // 5 bytes: 2 values and a stray byte
  XmSampleLayout after = Sample8({0x05});
  XmInstrumentLayout in;
  in.samples = {wide, odd, after};
  layout.instruments.push_back(in);
  LoadedModule m(BuildXm(layout));
  ASSERT_NE(m.song, nullptr) << m.error;
  const Instrument& ins = m.song->instruments[0];
  EXPECT_EQ(ins.samples[0]->length, 1000u);
  EXPECT_EQ(ins.samples[0]->loopStart, 50u);
  EXPECT_EQ(ins.samples[0]->loopLength, 400u);
  EXPECT_EQ(ins.samples[0]->data[0], 0x1234);
  EXPECT_EQ(ins.samples[0]->data[999], 0x1234 + 999);
  EXPECT_EQ(ins.samples[1]->length, 2u);
  // 16-bit values are not scaled: the deltas 1 and 1 give 1 and 2.
  EXPECT_EQ(ins.samples[1]->data[1], 2);
  // The stray byte is skipped, so the next sample's data is read from the right place.
  EXPECT_EQ(ins.samples[2]->data[0], 0x0500);
}

TEST(XmLoader, EnvelopesWithOnePointAreOffAndValuesAreLimited) {
  XmLayout layout;
  XmInstrumentLayout single = OneSampleInstrument(Sample8({0}));
  // One point leaves nothing to interpolate between, so the loader clears the whole envelope type
  // although the file switches it on.
  single.volumePoints = {{0, 64}};
  single.volumeType = kEnvelopeOn;
  XmInstrumentLayout loud = OneSampleInstrument(Sample8({0}));
  loud.volumePoints = {{0, 64}, {10, 500}};
  loud.volumeType = kEnvelopeOn;
  loud.fadeout = 128;
  layout.instruments = {single, loud};
  LoadedModule m(BuildXm(layout));
  ASSERT_NE(m.song, nullptr) << m.error;
  EXPECT_EQ(m.song->instruments[0].volumeType, 0);
  EXPECT_EQ(m.song->instruments[1].volumeType, kEnvelopeOn);
  // The level 500 is limited to 64, the top of the volume range, while the envelope itself stays
  // on.
  EXPECT_EQ(m.song->instruments[1].volumePoints[1].y, 64);
  // The loader keeps twice the stored fadeout, so 128 becomes 256; code that uses the field must
  // expect the doubled scale.
  EXPECT_EQ(m.song->instruments[1].fadeout, 256);
}

TEST(XmLoader, PatternsNamedByTheOrderListButMissingGetSixtyFourRows) {
  XmLayout layout;
  layout.songLength = 3;
  // The file holds patterns 0 to 9 but the list names 12, so the song must grow to 13 patterns.
  // Patterns 10 and 11 are filled in as well, which keeps every index below the count valid.
  layout.orders = {0, 12, 3};
  layout.patterns.assign(10, XmPatternLayout{});
  layout.patterns[0].rows = 8;
  LoadedModule m(BuildXm(layout));
  ASSERT_NE(m.song, nullptr) << m.error;
  EXPECT_EQ(m.song->usedPatternCount, 13);
  EXPECT_EQ(m.song->patternCount, 13);
  EXPECT_EQ(m.song->patterns[0].rows, 8);
  for (int p = 10; p <= 12; ++p) {
    EXPECT_EQ(m.song->patterns[p].rows, 64);
    EXPECT_EQ(m.song->patterns[p].cells.size(), 64u * 4);
  }
}

TEST(XmLoader, HonoursPatternHeaderLengthsOtherThanNine) {
  XmLayout layout;
  layout.channels = 1;
  layout.patterns[0].rows = 1;
  // The header is 4 bytes longer than the usual 9. The cells must be looked for after the declared
  // length, or the extra header bytes would be read as cell data.
  layout.patterns[0].headerLength = 13;
  // 0x81 announces a note only, so this 2-byte cell fills the pattern's single row and channel.
  layout.patterns[0].packed = {0x81, 0x31};
  LoadedModule m(BuildXm(layout));
  ASSERT_NE(m.song, nullptr) << m.error;
  EXPECT_EQ(m.song->patterns[0].cells[0].note, 0x31);
}

TEST(XmLoader, RestartPositionBeyondTheSongStartsOver) {
  XmLayout layout;
  // Position 5 lies past the end of the default song, and playback must not restart at an order
  // that does not exist.
  layout.restart = 5;
  LoadedModule m(BuildXm(layout));
  ASSERT_NE(m.song, nullptr) << m.error;
  EXPECT_EQ(m.song->restartPosition, 0);
}

TEST(XmLoader, RefusesModulesOutsideTheLimitsWithOneReason) {
  struct Case {
    const char* name;
    // Called twice, before and after the file is built. A case changes either the layout, which
    // counts only in the first call, or the bytes, which are still empty then; hence the empty()
    // checks. As a plain function pointer it takes only lambdas without captures.
    void (*damage)(XmLayout&, std::vector<uint8_t>&);
    const char* reasonPart;
  };
  const Case cases[] = {
      {"signature", [](XmLayout&, std::vector<uint8_t>& b) { if (!b.empty()) b[0] = 'X'; }, "signature"},
      {"33 channels", [](XmLayout& s, std::vector<uint8_t>&) { s.channels = 33; }, "33 channels"},
      {"129 instruments", [](XmLayout& s, std::vector<uint8_t>&) { s.instrumentCountOverride = 129; }, "129 instruments"},
      {"0 channels", [](XmLayout& s, std::vector<uint8_t>&) { s.channels = 0; }, "0 channels (byte 68)"},
      {"instrument header past the end",
       [](XmLayout& s, std::vector<uint8_t>&) {
         XmInstrumentLayout in = OneSampleInstrument(XmSampleLayout{});
         // Added to a header position of 336 or more, this size exceeds the signed 32-bit maximum,
         // so a check that adds the two in 32 bits could wrap and let it through.
         in.headerSizeOverride = 0x7FFFFF00;
         s.instruments = {in};
       },
       "points past the end"},
      {"pattern header past the end", [](XmLayout& s, std::vector<uint8_t>&) { s.patterns[0].headerLength = 0x80000000u; },
       "points past the end"},
      {"too many rows", [](XmLayout& s, std::vector<uint8_t>&) { s.patterns[0].rows = 257; }, "257 rows"},
      {"empty order list", [](XmLayout& s, std::vector<uint8_t>&) { s.songLength = 0; }, "order list"},
      {"cut inside the header", [](XmLayout&, std::vector<uint8_t>& b) { if (!b.empty()) b.resize(70); }, "ends inside"},
  };
  for (const Case& c : cases) {
    XmLayout layout;
    std::vector<uint8_t> none;
    c.damage(layout, none);
    std::vector<uint8_t> bytes = BuildXm(layout);
    c.damage(layout, bytes);
    LoadedModule m(bytes);
    EXPECT_EQ(m.song, nullptr) << c.name;
    EXPECT_NE(m.error.find(c.reasonPart), std::string::npos) << c.name << ": " << m.error;
    // Reasons are a single line, so they can be shown or logged as they are.
    EXPECT_EQ(m.error.find('\n'), std::string::npos) << c.name;
  }
}

TEST(XmLoader, AFileCutInsideSampleDataKeepsWhatIsThere) {
  XmLayout layout;
  std::vector<uint8_t> data(100, 1);
  layout.instruments.push_back(OneSampleInstrument(Sample8(data, 1, 10, 80)));
  std::vector<uint8_t> bytes = BuildXm(layout);
  // Sample data is the last thing in the file, so the cut removes the tail of this sample and
  // leaves the headers whole.
  bytes.resize(bytes.size() - 60);  // 40 sample bytes remain
  LoadedModule m(bytes);
  ASSERT_NE(m.song, nullptr) << m.error;
  const Sample& s = *m.song->instruments[0].samples[0];
  EXPECT_EQ(s.length, 40u);
  EXPECT_EQ(s.loopStart, 10u);
  // The declared loop runs from 10 to 90 and is cut back to the 40 values that exist, leaving 30.
  EXPECT_EQ(s.loopLength, 30u);
  EXPECT_EQ(s.data.size(), 40u + kSampleGuardValues);
}

TEST(XmLoader, TrailingInstrumentsMissingFromTheFileAreEmpty) {
  XmLayout layout;
  layout.instruments.push_back(OneSampleInstrument(Sample8({1, 2, 3})));
  // The header announces 3 instruments while only one is written. The missing ones load as empty,
  // so a cell that names them still finds an instrument.
  layout.instrumentCountOverride = 3;
  LoadedModule m(BuildXm(layout));
  ASSERT_NE(m.song, nullptr) << m.error;
  EXPECT_EQ(m.song->instruments[2].sampleCount, 0);
  EXPECT_EQ(m.song->instruments[2].samples[0], &m.song->emptySample);
}

// Modes 0, 1 and 2 count from the start, the current position and the end. Positions are kept
// within 0 to 5, and a read returns only what is left.
TEST(SongMemoryFile, ReadsAndSeeksStayInsideTheData) {
  const uint8_t data[] = {1, 2, 3, 4, 5};
  SongMemoryFile file{data, 5, 0};
  uint8_t buffer[8] = {};
  SeekSongFile(&file, 1, 3, 0);
  // From position 3 only the values 4 and 5 remain, so 2 comes back although 8 were asked for; the
  // next read returns 0.
  EXPECT_EQ(ReadSongFile(&file, buffer, 8, 1), 2);
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(ReadSongFile(&file, buffer, 8, 1), 0);
  SeekSongFile(&file, 1, -2, 2);
  EXPECT_EQ(TellSongFile(&file, 1), 3);
  SeekSongFile(&file, 1, 10, 1);
  EXPECT_EQ(TellSongFile(&file, 1), 5);
  SeekSongFile(&file, 1, -100, 1);  // never before the start
  EXPECT_EQ(TellSongFile(&file, 1), 0);
  SeekSongFile(&file, 1, 2, 7);  // an unknown mode leaves the position
  EXPECT_EQ(TellSongFile(&file, 1), 0);
}

// No bytes, too few bytes or a size past the memory file's 32-bit offsets: refused with one line,
// and a warning left from an earlier load is cleared.
TEST(XmLoader, LoadRefusesMissingEmptyOrOversizedBytes) {
  const uint8_t someBytes[4] = {'E', 'x', 't', 'e'};
  struct Case {
    const char* name;
    const uint8_t* bytes;
    size_t size;
  };
  // The last case claims 0x80000000 bytes but only 4 exist behind the pointer, so the size must be
  // refused before the data is touched.
  for (Case c : {Case{"null", nullptr, 0}, Case{"empty", someBytes, 0}, Case{"short", someBytes, 4},
                 Case{"over 2 GiB", someBytes, size_t{0x80000000}}}) {
    // The warning starts filled, so the check below fails if a refused load leaves it alone.
    std::string error, warning = "left over";
    EXPECT_EQ(LoadSong(c.bytes, c.size, &error, &warning), nullptr) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    EXPECT_EQ(warning, "") << c.name;
  }
  EXPECT_EQ(LoadSong(someBytes, 4, nullptr), nullptr) << "the reason may be ignored";
  MusicEngine engine;
  // An engine cannot be opened without a device; the call returns false.
  EXPECT_FALSE(OpenSoundOutput(engine, 44100, nullptr));
}

// Every damaged module from other players' fuzzing is refused with a reason or plays safely.
TEST(XmLoader, BrokenModulesAreRefusedOrPlaySafely) {
  if (SharedDir().empty()) GTEST_SKIP() << "../shared is absent";
  namespace fs = std::filesystem;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(SharedDir() + "/modules/broken")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A new renderer for each file, so nothing left by one damaged module reaches the next.
    OfflineSongRenderer renderer;
    std::string error;
    ++files;
    if (!renderer.Open(bytes.data(), bytes.size(), 22050, &error)) {
      EXPECT_FALSE(error.empty()) << entry.path();
      continue;
    }
    // 5 seconds of 16-bit stereo at 22050 Hz.
    std::vector<int16_t> pcm(22050 * 2 * 5);
    renderer.Render(pcm.data(), 22050 * 5);
    // A module that opens must deliver the full 5 seconds, even if its data ends or loops early.
    EXPECT_EQ(renderer.framesHeard(), 22050 * 5) << entry.path();
  }
  // An empty directory would otherwise pass without testing a single module.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace vantoris::test
