// Every effect, tick by tick: the channel value after each tick, worked out by hand from the
// effect's rule (not from the player's code), for small one-channel songs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "music/effects.h"
#include "music/periods.h"
#include "support/song_fixture.h"

namespace vantoris::test {
namespace {

constexpr uint8_t C4 = 49;  // cell note of C-4: period 4608 in linear mode
constexpr uint8_t D4 = 51;

struct CellAt {
  int row;
  PatternCell cell;
};

using Probe = std::function<int(SongFixture&)>;
int Volume(SongFixture& f) { return f.channel(0).volume; }
int HeardVolume(SongFixture& f) { return f.channel(0).volume + f.channel(0).volumeDelta; }
int Period(SongFixture& f) { return f.channel(0).period; }
int PeriodDelta(SongFixture& f) { return f.channel(0).periodDelta; }
int Panning(SongFixture& f) { return f.channel(0).panning; }
int GlobalVolume(SongFixture& f) { return f.song.globalVolume; }
int KeyIsOff(SongFixture& f) { return f.channel(0).keyOff; }
int Sounding(SongFixture& f) { return f.channel(0).voice->sample != nullptr; }
int VoiceIndex(SongFixture& f) { return f.channel(0).voice->index; }  // changes at every retrigger

struct TickCase {
  const char* name;
  int speed;
  std::vector<CellAt> cells;
  Probe probe;
  std::vector<int> expected;  // after each tick from the song's first
};

const std::vector<TickCase>& Cases() {
  static const std::vector<TickCase> cases = {
      // Volume slide: x slides up, y down; x wins when both are set; 5 and 6 share A's memory.
      {"A42 slides up by x", 6, {{0, {C4, 1, 0x30, kVolumeSlide, 0x42}}}, Volume, {32, 36, 40, 44, 48, 52}},
      {"A03 slides down by y", 6, {{0, {C4, 1, 0x30, kVolumeSlide, 0x03}}}, Volume, {32, 29, 26, 23, 20, 17}},
      {"A02 then 600 goes on from A's memory", 6,
       {{0, {C4, 1, 0x30, kVolumeSlide, 0x02}}, {1, {0, 0, 0, kVibratoVolumeSlide, 0x00}}}, Volume,
       {32, 30, 28, 26, 24, 22, 22, 20, 18, 16, 14, 12}},
      // Portamento memories: 1xx and 2xx each keep their own, and so do E1x and E2x.
      {"100 after 102 slides on; 200 has no memory of its own", 6,
       {{0, {C4, 1, 0, kPortaUp, 0x02}}, {1, {0, 0, 0, kPortaDown, 0x00}}}, Period,
       {4608, 4600, 4592, 4584, 4576, 4568, 4568, 4568, 4568, 4568, 4568, 4568}},
      {"E13, E10 again, then E20 with no memory", 2,
       {{0, {C4, 1, 0, kExtended, 0x13}}, {1, {0, 0, 0, kExtended, 0x10}}, {2, {0, 0, 0, kExtended, 0x20}}}, Period,
       {4596, 4596, 4584, 4584, 4584, 4584}},
      {"X12 extra fine up, X20 no memory, X11", 1,
       {{0, {C4, 1, 0, kExtraFinePorta, 0x12}}, {1, {0, 0, 0, kExtraFinePorta, 0x20}}, {2, {0, 0, 0, kExtraFinePorta, 0x11}}},
       Period, {4606, 4606, 4605}},
      // Fine volume slides: EA and EB keep separate memories.
      {"EA4, EB2, EA0, EB0", 1,
       {{0, {C4, 1, 0x30, kExtended, 0xA4}}, {1, {0, 0, 0, kExtended, 0xB2}}, {2, {0, 0, 0, kExtended, 0xA0}},
        {3, {0, 0, 0, kExtended, 0xB0}}},
       Volume, {36, 34, 38, 36}},
      // Tremor T21: 3 ticks of sound, 2 of silence, counted on the later ticks only.
      {"T21 at speed 12", 12, {{0, {C4, 1, 0, kTremor, 0x21}}}, HeardVolume,
       {64, 64, 64, 64, 0, 0, 64, 64, 64, 0, 0, 64}},
      {"tremor's silence lasts into the next row until the volume is set", 5,
       {{0, {C4, 1, 0, kTremor, 0x00}}, {1, {0, 0, 0, 0, 0}}, {2, {0, 0, 0x40, 0, 0}}}, HeardVolume,
       {64, 64, 0, 64, 0, 0, 0, 0, 0, 0, 48, 48, 48, 48, 48}},
      // Vibrato 48 (speed 8, depth 4, sine): position 0, 0, 8, 16, 24, -32 -> magnitudes 0, 0,
      // 181, 255, 181, 0; delta ((v * 4) >> 5) & ~3, pitch up while the position is positive.
      {"vibrato 48", 6, {{0, {C4, 1, 0, kVibrato, 0x84}}}, PeriodDelta, {0, 0, -20, -28, -20, 0}},
      // Tremolo 78 at volume 32: (8 * v) >> 6 for the same sine positions.
      {"tremolo 78", 6, {{0, {C4, 1, 0x30, kTremolo, 0x88}}}, HeardVolume, {32, 32, 54, 63, 54, 32}},
      {"tone portamento 308 to D-4", 6, {{0, {C4, 1, 0, 0, 0}}, {1, {D4, 1, 0, kTonePorta, 0x08}}}, Period,
       {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4576, 4544, 4512, 4480, 4480}},
      {"arpeggio 037 at speed 4: ticks left 3, 2, 1 play 0, y, x", 4, {{0, {C4, 1, 0, kArpeggio, 0x37}}}, PeriodDelta,
       {0, 0, 448, 192}},
      {"pan slide P20 right, P03 left", 4,
       {{0, {C4, 1, 0xC8, kPanSlide, 0x20}}, {1, {0, 0, 0, kPanSlide, 0x03}}}, Panning,
       {128, 130, 132, 134, 134, 131, 128, 125}},
      {"global volume slide H02", 5, {{0, {C4, 1, 0, kGlobalVolumeSlide, 0x02}}}, GlobalVolume, {64, 62, 60, 58, 56}},
      {"EC3 cuts on tick 3", 5, {{0, {C4, 1, 0, kExtended, 0xC3}}}, Volume, {64, 64, 64, 0, 0}},
      {"EC0 cuts at once", 3, {{0, {C4, 1, 0, kExtended, 0xC0}}}, Volume, {0, 0, 0}},
      {"ED2 starts the note on tick 2", 4, {{0, {C4, 1, 0, kExtended, 0xD2}}}, Sounding, {0, 0, 1, 1}},
      {"E92 retriggers on ticks 2 and 4", 6, {{0, {C4, 1, 0, kExtended, 0x92}}}, VoiceIndex, {0, 0, 32, 32, 0, 0}},
      {"K03 releases on tick 3", 5, {{0, {C4, 1, 0, 0, 0}}, {1, {0, 0, 0, kKeyOffEffect, 0x03}}}, KeyIsOff,
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
      // Multi retrigger counts ticks across rows, the first tick of a row included: R02 at speed 6
      // retriggers on ticks 2, 4, 6 (the second row's first), 8, 10. A note with an empty volume
      // column counts its own first tick, so R03 then first retriggers on tick 2.
      {"R02 over two rows at speed 6", 6,
       {{0, {C4, 1, 0x40, kMultiRetrigger, 0x02}}, {1, {0, 0, 0, kMultiRetrigger, 0x02}}}, VoiceIndex,
       {0, 0, 32, 32, 0, 0, 32, 32, 0, 0, 32, 32}},
      {"R03 on a note without volume over two rows at speed 5", 5,
       {{0, {C4, 1, 0, kMultiRetrigger, 0x03}}, {1, {0, 0, 0, kMultiRetrigger, 0x03}}}, VoiceIndex,
       {0, 0, 32, 32, 32, 0, 0, 0, 32, 32}},
      // Volume column: 6x and 7x slide on the later ticks, 8x and 9x once on the first, Dx and
      // Ex slide the panning on the later ticks.
      {"volume column 62", 4, {{0, {C4, 1, 0, 0, 0}}, {1, {0, 0, 0x62, 0, 0}}}, Volume, {64, 64, 64, 64, 64, 62, 60, 58}},
      {"volume column 83", 3, {{0, {C4, 1, 0, 0, 0}}, {1, {0, 0, 0x83, 0, 0}}}, Volume, {64, 64, 64, 61, 61, 61}},
      {"volume column D4", 3, {{0, {C4, 1, 0, 0, 0}}, {1, {0, 0, 0xD4, 0, 0}}}, Panning, {128, 128, 128, 128, 124, 120}},
  };
  return cases;
}

TEST(EffectTicks, EveryEffectTickByTick) {
  for (const TickCase& c : Cases()) {
    SongFixture f(1, 8, c.speed);
    for (const CellAt& at : c.cells) f.cell(at.row, 0) = at.cell;
    std::vector<int> got;
    for (size_t t = 0; t < c.expected.size(); ++t) {
      f.Tick();
      got.push_back(c.probe(f));
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Multi retrigger's volume change, one mode per x, from volume 32: the change lands on the
// retrigger at the second row's first tick. (A volume in the retriggering cell's own volume column
// would be set again at each retrigger.)
TEST(EffectTicks, MultiRetriggerVolumeModes) {
  const int expected[16] = {32, 31, 30, 28, 24, 16, 21, 16, 32, 33, 34, 36, 40, 48, 48, 64};
  for (int mode = 1; mode < 16; ++mode) {
    SongFixture f(1, 4, 2);
    f.Set(0, 0, C4, 1, 0x30, 0, 0);
    f.Set(1, 0, 0, 0, 0, kMultiRetrigger, static_cast<uint8_t>(mode << 4 | 1));
    f.Tick(3);
    EXPECT_EQ(f.channel(0).volume, expected[mode]) << "mode " << mode;
  }
}

// Periods with finetune, worked out from the formulas: linear 7680 - 64 n - f / 2 (truncated);
// Amiga p0 + (p0 - p1) * f / -128 between the neighbouring semitones' truncated periods.
TEST(EffectTicks, FinetunedPeriods) {
  struct Case {
    bool linear;
    int note, finetune, period;
    uint32_t frequency;
  };
  const Case cases[] = {
      {true, 48, 64, 4576, 8608},    {true, 48, -64, 4640, 8124}, {true, 48, 127, 4545, 8852},
      {true, 48, -128, 4672, 7893},  {true, 48, -1, 4608, 8363},  {false, 48, 127, 1616, 14317056 / 1616},
      {false, 48, -128, 1813, 14317056 / 1813}, {false, 48, 16, 1700, 14317056 / 1700},
      {false, 48, -16, 1724, 14317056 / 1724},  {false, 24, -32, 6949, 14317056 / 6949},
      {false, 60, 100, 818, 14317056 / 818},
  };
  for (const Case& c : cases) {
    int period = c.linear ? LinearPeriod(c.note, c.finetune) : AmigaPeriod(c.note, c.finetune);
    EXPECT_EQ(period, c.period) << (c.linear ? "linear" : "Amiga") << " note " << c.note << " finetune " << c.finetune;
    uint32_t frequency = c.linear ? LinearFrequency(period, 0) : AmigaFrequency(period, 0);
    EXPECT_EQ(frequency, c.frequency) << "note " << c.note << " finetune " << c.finetune;
  }
}

// The same through the player: the sample's finetune, and E5x, which tunes its own row's note
// to (x - 8) * 16.
TEST(EffectTicks, FinetuneReachesTheNotesPeriod) {
  struct Case {
    bool linear;
    int8_t sampleFinetune;
    uint8_t effect, param;
    int period;
  };
  const Case cases[] = {
      {true, -64, 0, 0, 4640},          {true, 64, 0, 0, 4576},           {false, 64, 0, 0, 1664},
      {false, -64, 0, 0, 1762},         {true, 0, kExtended, 0x5C, 4576}, {true, 0, kExtended, 0x54, 4640},
      {true, 40, kExtended, 0x58, 4608},
  };
  for (const Case& c : cases) {
    SongFixture f(1, 4, 3);
    f.song.flags = c.linear ? kLinearFrequencies : 0;
    f.sample().finetune = c.sampleFinetune;
    f.Set(0, 0, C4, 1, 0, c.effect, c.param);
    f.Tick();
    EXPECT_EQ(f.channel(0).period, c.period) << (c.linear ? "linear" : "Amiga") << " finetune "
                                             << int{c.sampleFinetune} << " E" << std::hex << int{c.param};
  }
}

}  // namespace
}  // namespace vantoris::test
