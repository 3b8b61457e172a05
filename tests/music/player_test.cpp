// The pattern player and its effects, tick by tick on small in-memory songs.
#include <gtest/gtest.h>

#include <vector>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "music/effects.h"
#include "music/envelopes.h"
#include "offline/offline_render.h"
#include "music/periods.h"
#include "support/song_fixture.h"
#include "support/test_paths.h"

namespace vantoris::test {
namespace {


constexpr uint8_t C4 = 49;  // cell note of C-4 (note index 48)

// Linear periods fall by 64 a semitone, so 768 is an octave: 12 notes up from note 48 doubles 8363
// Hz to 16726. Amiga periods halve with each octave instead: note 0 has 27392, and four octaves up
// that is 27392 / 16 = 1712.
TEST(Periods, LinearAndAmigaTables) {
  EXPECT_EQ(LinearPeriod(48, 0), 4608);
  EXPECT_EQ(LinearFrequency(4608, 0), 8363u);
  EXPECT_EQ(LinearFrequency(LinearPeriod(60, 0), 0), 16726u);
  EXPECT_EQ(LinearFrequency(LinearPeriod(36, 0), 0), 4181u);
  EXPECT_EQ(LinearFrequency(LinearPeriod(48, 0), 768), 16726u) << "a period delta raises the pitch";
  EXPECT_EQ(LinearFrequency(100000, 0), 100u) << "never below 100 Hz";
  EXPECT_EQ(AmigaPeriod(48, 0), 1712);
  EXPECT_EQ(AmigaPeriod(0, 0), 27392);
  // A finetune of 64 is half a semitone; a positive one shortens the period and so raises the
  // pitch.
  EXPECT_EQ(AmigaPeriod(48, 64), 1664);
  EXPECT_EQ(AmigaPeriod(48, -64), 1762);
  EXPECT_EQ(AmigaFrequency(1712, 0), 14317056u / 1712);
  // Period 0 cannot be divided by; it gives the 100 Hz floor.
  EXPECT_EQ(AmigaFrequency(0, 0), 100u);
}

TEST(Player, SetBpmGivesFramesPerTick) {
  SongFixture f;
  // The frames per tick are 44100 * 2.5 / BPM with the fraction dropped: 110250 / 125 = 882
  // exactly, 110250 / 32 = 3445.3 becomes 3445.
  const int cases[][2] = {{126, 875}, {125, 882}, {32, 3445}, {255, 432}};
  for (const auto& c : cases) {
    SetBpm(f.engine, f.song, c[0]);
    EXPECT_EQ(f.song.samplesPerTick, c[1]) << c[0];
  }
  SetBpm(f.engine, f.song, 0);  // a damaged header's tempo still plays
  EXPECT_GT(f.song.samplesPerTick, 0);
}

TEST(Player, NoteTriggersItsSampleAtThePitchOfItsPeriod) {
  SongFixture f;
  f.Set(0, 0, C4, 1, 0, 0, 0);
  f.Tick();
  const Channel& c = f.channel(0);
  EXPECT_EQ(c.period, 4608);
  ASSERT_NE(c.voice->sample, nullptr);
  EXPECT_EQ(c.volume, 64);
  EXPECT_EQ(c.voice->volume, kFullVoiceVolume);
  // The step through the sample is a whole part and a 32-bit fraction. 8363 Hz played at 44100 Hz
  // moves less than one sample per frame, so the whole part is 0 and the fraction carries all of
  // the pitch.
  EXPECT_EQ(c.voice->stepInt, 0);
  EXPECT_EQ(c.voice->stepFrac, static_cast<uint32_t>((uint64_t{8363} << 32) / 44100));
}

TEST(Player, PanningZeroIsLeftAndTwoFiftyFiveIsRightUnderEitherPanLaw) {
  // Equal power (FastTracker 2): each side gets the square root of its share, so a centred voice
  // keeps 0.707 on both sides and pan 255 still leaves 1/16 on the left. Linear: shares as they are.
  struct Case {
    uint8_t rules;
    int pan;
    int left, right;
  };
  // 6144 is a full side. Equal power takes shares of 256: pan 64 gives sqrt(192/256) * 6144 = 5320
  // left and sqrt(64/256) * 6144 = 3072 right. Linear takes shares of 255, so pan 128 gives
  // 127/255 and 128/255 of 6144, which is 3059 and 3084. Fractions are dropped.
  const Case cases[] = {
      {0, 0, 6144, 0},  {0, 255, 384, 6131},  {0, 128, 4344, 4344},  {0, 64, 5320, 3072},
      {kLinearPanning, 0, 6144, 0}, {kLinearPanning, 255, 0, 6144}, {kLinearPanning, 128, 3059, 3084},
  };
  for (const Case& k : cases) {
    SongFixture f;
    f.song.trackerRules = k.rules;
    f.Set(0, 0, C4, 1, 0, kSetPanning, static_cast<uint8_t>(k.pan));
    f.Tick();
    EXPECT_EQ(f.channel(0).voice->leftVolume, k.left) << "rules " << int{k.rules} << " pan " << k.pan;
    EXPECT_EQ(f.channel(0).voice->rightVolume, k.right) << "rules " << int{k.rules} << " pan " << k.pan;
  }
}

TEST(Player, ANewNoteMovesToThePartnerVoiceAndTheOldOneFadesOut) {
  SongFixture f;
  f.Set(0, 0, C4, 1, 0, 0, 0);
  f.Set(1, 0, C4 + 12, 1, 0, 0, 0);
  // Six ticks play the whole of row 0 at the fixture's speed; the tick after them is the first of
  // row 1. The voice is remembered here because the channel points to another one afterwards.
  f.Tick(6);
  Voice* first = f.channel(0).voice;
  EXPECT_EQ(first->index, 0);
  f.Tick();
  // Voices 0 and 32 are the pair of channel 0. Two voices are needed so that the old note can ramp
  // down while the new one ramps up.
  EXPECT_EQ(f.channel(0).voice->index, 32);
  EXPECT_NE(first->sample, nullptr) << "the old note keeps playing while it ramps out";
  // leftVolume is the level the ramp heads for, currentLeftVolume the level it has reached.
  EXPECT_EQ(first->leftVolume, 0);
  EXPECT_EQ(f.channel(0).voice->currentLeftVolume, 0) << "the new note ramps in from silence";
}

TEST(Player, TonePortamentoSlidesWithoutRetriggering) {
  SongFixture f;
  f.Set(0, 0, C4, 1, 0, 0, 0);
  f.Set(1, 0, C4 + 1, 1, 0, kTonePorta, 0x10);
  f.Tick(6);
  Voice* voice = f.channel(0).voice;
  // This marks the sample position: a retrigger would set it back, so finding 500 again shows that
  // the note went on.
  voice->positionInt = 500;
  f.Tick();
  EXPECT_EQ(f.channel(0).voice, voice) << "no trigger, so no voice change";
  EXPECT_EQ(voice->positionInt, 500u);
  EXPECT_EQ(f.channel(0).note, 48) << "the channel's note stays";
  // The first tick of the row only sets the target period, one semitone or 64 units above the old
  // pitch; the period itself moves from the second tick on.
  EXPECT_EQ(f.channel(0).notePeriod, 4608 - 64);
  EXPECT_EQ(f.channel(0).period, 4608);
  f.Tick();
  EXPECT_EQ(f.channel(0).period, 4608 - 64) << "0x10 * 4 per tick reaches the target in one tick";
}

// A note without an instrument number keeps the channel's volume and panning; an instrument
// number without a note resets both to the playing sample's defaults.
TEST(Player, OnlyAnInstrumentNumberResetsVolumeAndPanning) {
  SongFixture f;
  // The volume byte 0x30 sets volume 0x20, because 0x10 stands for volume 0. Both values differ
  // from the defaults of 64 and 128, so a reset in row 1 or 2 shows.
  f.Set(0, 0, C4, 1, 0x30, kSetPanning, 0x20);
  f.Set(1, 0, C4, 0, 0, 0, 0);
  f.Set(2, 0, 0, 1, 0, 0, 0);
  f.Tick(6);
  EXPECT_EQ(f.channel(0).volume, 0x20);
  EXPECT_EQ(f.channel(0).panning, 0x20);
  f.Tick(6);
  EXPECT_EQ(f.channel(0).volume, 0x20);
  EXPECT_EQ(f.channel(0).panning, 0x20);
  f.Tick();
  EXPECT_EQ(f.channel(0).volume, 64);
  EXPECT_EQ(f.channel(0).panning, 128);
}

TEST(Player, KeyOffSilencesOrReleasesDependingOnTheEnvelope) {
  {
    SongFixture f;
    f.Set(0, 0, C4, 1, 0, 0, 0);
    f.Set(1, 0, kKeyOffNote, 0, 0, 0, 0);
    // The seventh tick is the first of row 1, where the key-off stands.
    f.Tick(7);
    EXPECT_EQ(f.channel(0).keyOff, 1);
    EXPECT_EQ(f.channel(0).voice->volume, 0) << "no envelope: silent at once";
  }
  {
    SongFixture f;
    Instrument& in = f.instrument();
    // The envelope falls from 64 to 32 by tick 4 and waits there at point 1 until the key is
    // released. Rows 0 and 1 last 12 ticks, long enough to reach that hold.
    in.volumeType = kEnvelopeOn | kEnvelopeSustain;
    in.volumePointCount = 3;
    in.volumePoints[0] = {0, 64};
    in.volumePoints[1] = {4, 32};
    in.volumePoints[2] = {40, 0};
    in.volumeSustain = 1;
    in.fadeout = 256;
    f.Set(0, 0, C4, 1, 0, 0, 0);
    f.Set(2, 0, 0, 0, 0, kKeyOffEffect, 0);
    f.Tick(12);
    EXPECT_EQ(f.channel(0).volumeEnvelope.value, 32) << "held at the sustain point";
    EXPECT_EQ(f.channel(0).volumeEnvelope.point, 1);
    f.Tick();
    // The fade starts at 65536 on the key-off tick itself and loses the instrument's fadeout of
    // 256 on each tick, so three ticks take 768.
    EXPECT_EQ(f.channel(0).fadeVolume, 65536 - 256);
    f.Tick(2);
    EXPECT_EQ(f.channel(0).fadeVolume, 65536 - 3 * 256);
    EXPECT_LT(f.channel(0).volumeEnvelope.value, 32) << "released past the sustain point";
    // After three ticks the fade and the envelope have lowered the volume only a little: with a
    // volume envelope, a key-off is a release and not a cut.
    EXPECT_GT(f.channel(0).voice->volume, 0);
  }
}

TEST(Effects, ArpeggioPlaysItsNotesInTheOrderOfTheTrackerThatWroteTheFile) {
  // FastTracker 2 counts the ticks left in the row: 0 y x at speed 6, 0 0 y x at speed 4, y while
  // more than 16 ticks are left and the note itself at 16; MadTracker counts from the row's start.
  struct Case {
    const char* name;
    uint8_t rules;
    int speed;
    int extendedParam;  // a pattern delay on the second channel, or 0
    std::vector<int> semitones;
  };
  // In 0x37, x is 3 and y is 7. The ticks left modulo 3 choose the note: 2 gives y, 1 gives x, 0
  // the note itself. At speed 6 the second tick has 5 left, and 5 % 3 = 2 gives 7. The first tick
  // of a row plays the plain note, but the first tick of a pattern-delay repeat does not: at speed
  // 4 it has 4 left, and 4 % 3 = 1 gives 3.
  const Case cases[] = {
      {"speed 6", 0, 6, 0, {0, 7, 3, 0, 7, 3, 0}},
      {"speed 4", 0, 4, 0, {0, 0, 7, 3, 0}},
      {"speed 4, each pattern-delay repeat counted on its own", 0, 4, 0xE1, {0, 0, 7, 3, 3, 0, 7, 3}},
      {"speed 20", 0, 20, 0, {0, 7, 7, 7, 0, 0, 7, 3, 0}},
      {"from the row's start", kRowStartArpeggio, 6, 0, {0, 3, 7, 0, 3, 7, 0}},
  };
  for (const Case& k : cases) {
    SongFixture f(2, 16, k.speed);
    f.song.trackerRules = k.rules;
    f.Set(0, 0, C4, 1, 0, kArpeggio, 0x37);
    // The delay sits on the second channel because a cell holds one effect, and the first
    // channel's is the arpeggio.
    if (k.extendedParam) f.Set(0, 1, 0, 0, 0, kExtended, static_cast<uint8_t>(k.extendedParam));
    for (size_t t = 0; t < k.semitones.size(); ++t) {
      f.Tick();
      // A semitone is 64 period units, and a positive delta raises the pitch.
      EXPECT_EQ(f.channel(0).periodDelta, k.semitones[t] * 64) << k.name << ", tick " << t;
    }
  }
}

TEST(Effects, ArpeggioAfterASlidePlaysOnTheSemitoneGrid) {
  // A slide of 40 period units (5/8 of a semitone) up from C-4, then arpeggio C0: x plays the
  // octave above C#4, the note nearest the slid pitch, not the slid pitch plus an octave; y = 0
  // keeps the slid pitch.
  SongFixture f(1, 16, 6);
  f.Set(0, 0, C4, 1, 0, kPortaUp, 2);  // 8 units on each of the 5 later ticks
  f.Set(1, 0, 0, 0, 0, kArpeggio, 0xC0);
  f.Tick(6);
  ASSERT_EQ(f.channel(0).period, 4608 - 40);
  // The slid period is 4568 and the octave above C#4 is 4608 - 64 - 768 = 3776, so x gives a delta
  // of 792. Adding an octave to the slid pitch would give 768.
  const int cSharp5 = 4608 - 64 - 12 * 64;
  const int expected[] = {0, 0, (4608 - 40) - cSharp5};  // ticks 0, 1 (y), 2 (x)
  for (int t = 0; t < 3; ++t) {
    f.Tick();
    EXPECT_EQ(f.channel(0).periodDelta, expected[t]) << "tick " << t;
  }
}

TEST(Effects, PatternDelayRepeatsTheRowsTicks) {
  SongFixture f(2, 16, 5);
  // E2 repeats the row twice after its first pass: 3 * 5 = 15 ticks.
  f.Set(0, 0, C4, 1, 0, kExtended, 0xE2);
  f.Set(0, 1, C4, 1, 0x20, kVolumeSlide, 0x01);
  int ticks = 0;
  // The tick counter comes back to 0 when the row and its repeats are over, which ends the count.
  // The limit of 20 keeps a row that never finishes from hanging the test.
  while (f.song.nextRow == -1 || f.song.row == 0) {
    f.Tick();
    if (++ticks > 20 || (f.song.tick == 0 && ticks > 1)) break;
  }
  EXPECT_EQ(ticks, 15);
  // Volume byte 0x20 sets 16, and one step down on each of 14 ticks leaves 2. The first ticks of
  // the repeats, 5 and 10, slide too; only the first tick of the row does not.
  EXPECT_EQ(f.channel(1).volume, 0x10 - 14) << "the slide ran on ticks 1..14";
}

TEST(Effects, PatternLoopPlaysItsBodyFourTimes) {
  SongFixture f(1, 8);
  // Parameter 0x60 marks the start of the loop, and 0x63 jumps back to it three times, so the body
  // plays once and then three times more.
  f.Set(1, 0, 0, 0, 0, kExtended, 0x60);
  f.Set(3, 0, 0, 0, 0, kExtended, 0x63);
  // Rows 0, then 1..3 four times, then 4..7: 17 rows in all.
  std::vector<int> rows;
  for (int t = 0; t < 6 * 17; ++t) {
    // The counter is read before Tick moves it on: 0 means that the coming tick starts a row.
    bool rowStart = f.song.tick == 0;
    f.Tick();
    if (rowStart) rows.push_back(f.song.playingRow);
  }
  EXPECT_EQ(std::count(rows.begin(), rows.end(), 1), 4);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), 3), 4);
  EXPECT_EQ(rows.back(), 7);
}

TEST(Effects, PatternLoopRowCarriesIntoTheNextPattern) {
  SongFixture f(1, 4);
  f.song.songLength = 2;
  // Both orders play the same pattern, so only the row number tells how the second one starts: the
  // eighth entry would be 0 if the loop's row did not carry over.
  f.song.orders[1] = 0;
  f.Set(1, 0, 0, 0, 0, kExtended, 0x60);
  f.Set(3, 0, 0, 0, 0, kExtended, 0x61);
  // Rows 0,1,2,3, loop back: 1,2,3, then the next order starts at the loop's row 1.
  std::vector<int> rows;
  for (int t = 0; t < 6 * 9; ++t) {
    if (f.song.tick == 0) {
      f.Tick();
      rows.push_back(f.song.playingRow);
    } else {
      f.Tick();
    }
  }
  const std::vector<int> expected = {0, 1, 2, 3, 1, 2, 3, 1, 2};
  EXPECT_EQ(rows, expected);
}

TEST(Effects, JumpAndBreakInOneRow) {
  struct Case {
    int jumpChannel, breakChannel;
    int expectedOrder, expectedRow;
  };
  // Channels are handled from left to right. A break to the right of the jump keeps the jump's
  // order and sets the row; a jump to the right of the break sets the row back to 0. The break's
  // parameter is read as decimal digits, so 0x15 is row 15 and not 21.
  for (Case c : {Case{0, 1, 2, 15}, Case{1, 0, 2, 0}}) {
    SongFixture f(2, 64);
    f.song.songLength = 4;
    f.Set(0, c.jumpChannel, 0, 0, 0, kPositionJump, 2);
    f.Set(0, c.breakChannel, 0, 0, 0, kPatternBreak, 0x15);
    // The jump takes effect when row 0 is over, so one tick more is needed to be in the new place.
    f.Tick(6);
    f.Tick();
    EXPECT_EQ(f.song.order, c.expectedOrder) << c.jumpChannel;
    EXPECT_EQ(f.song.row, c.expectedRow) << c.jumpChannel;
  }
}

TEST(Effects, BreaksBeyondThePatternStartItsFirstRow) {
  struct Case {
    uint8_t param;
    int expectedRow;
  };
  // The digits make 0x64 row 64 and 0x15 row 15, both past the last row, 7, so the next pattern
  // starts at row 0.
  for (Case c : {Case{0x64, 0}, Case{0x15, 0}, Case{0x03, 3}}) {  // the pattern has 8 rows
    SongFixture f(1, 8);
    f.song.songLength = 2;
    f.Set(0, 0, 0, 0, 0, kPatternBreak, c.param);
    f.Tick(7);
    EXPECT_EQ(f.song.order, 1) << int{c.param};
    EXPECT_EQ(f.song.row, c.expectedRow) << int{c.param};
  }
}

TEST(Effects, SetVolumeIsUnlimitedButSlidesLimit) {
  SongFixture f;
  f.Set(0, 0, C4, 1, 0, kSetVolume, 0x50);
  f.Set(1, 0, 0, 0, 0, kVolumeSlide, 0x10);
  f.Tick();
  EXPECT_EQ(f.channel(0).volume, 80);
  f.Tick(6);
  EXPECT_EQ(f.channel(0).volume, 80) << "a slide acts on later ticks only";
  // The slide is one step up, yet the volume falls: 80 + 1 is limited to 64.
  f.Tick();
  EXPECT_EQ(f.channel(0).volume, 64);
}

// With 64 as the start, 0x65 takes 5 on each of four ticks and leaves 44, while 0x85 takes 5 once
// and leaves 59. 0x73 slides up but stops at 64, and 0x30 is no slide: it sets 0x20.
TEST(Effects, VolumeColumnSlides) {
  struct Case {
    uint8_t volume;
    int expected;
  };
  // 6x and 7x slide on the later ticks only (4 at speed 5), 8x and 9x once on the first.
  for (Case c : {Case{0x65, 64 - 20}, Case{0x85, 64 - 5}, Case{0x73, 64}, Case{0x30, 0x20}}) {
    SongFixture f(1, 4, 5);
    f.Set(0, 0, C4, 1, c.volume, 0, 0);
    f.Tick(5);
    EXPECT_EQ(f.channel(0).volume, c.expected) << std::hex << int{c.volume};
  }
}

TEST(Effects, SampleOffsetPastTheEndStartsTheNoteSilent) {
  SongFixture f(1, 4, 6, 125, 5000);
  // Without a loop the sample has an end, at 5000, for the offset to pass.
  f.sample().loopMode = kLoopOff;
  f.Set(0, 0, C4, 1, 0, 0, 0);
  f.Set(1, 0, C4, 1, 0, kSampleOffset, 0x10);  // 4096: inside
  f.Set(2, 0, C4, 1, 0, kSampleOffset, 0x20);  // 8192: past the end
  f.Tick(7);
  EXPECT_EQ(f.channel(0).voice->positionInt, 4096u);
  Voice* sounding = f.channel(0).voice;
  f.Tick(6);
  // The channel still moves to its partner voice, which is left without a sample. That is why the
  // old voice is remembered above: its note has to ramp out there.
  EXPECT_EQ(f.channel(0).voice->sample, nullptr);
  EXPECT_NE(sounding->sample, nullptr) << "the previous note fades out instead of being cut";
  EXPECT_EQ(sounding->leftVolume, 0);
}

TEST(Effects, MultiRetriggerEveryThirdTick) {
  SongFixture f(1, 4, 9);
  // The low digit of 0x83 is the interval in ticks; the high digit, 8, leaves the volume as it is.
  f.Set(0, 0, C4, 1, 0x30, kMultiRetrigger, 0x83);
  f.Tick();
  std::vector<int> triggers;
  // The first tick, played above, starts the note itself, so counting begins at 1. Each retrigger
  // moves to the partner voice, which makes a changed voice pointer the sign of a trigger. Tick 9
  // would belong to the next row, so 3 and 6 are all.
  for (int t = 1; t < 9; ++t) {
    Voice* before = f.channel(0).voice;
    f.Tick();
    if (f.channel(0).voice != before) triggers.push_back(t);
    EXPECT_EQ(f.channel(0).volume, 0x20);
  }
  EXPECT_EQ(triggers, (std::vector<int>{3, 6}));
  SongFixture g(1, 4, 9);
  g.Set(0, 0, C4, 1, 0, kMultiRetrigger, 0x80);  // interval 0 does nothing
  g.Tick();
  Voice* voice = g.channel(0).voice;
  g.Tick(8);
  EXPECT_EQ(g.channel(0).voice, voice);
}

TEST(Effects, SpeedZeroEndsTheSong) {
  SongFixture f(1, 8);
  f.Set(0, 0, C4, 1, 0, 0, 0);
  f.Set(1, 0, 0, 0, 0, kSetSpeed, 0);
  f.Tick(6);
  ASSERT_NE(f.channel(0).voice->sample, nullptr);
  f.Tick();
  EXPECT_TRUE(f.song.halted);
  EXPECT_GE(f.song.firstWrapFrame, 0) << "a render of the song ends here";
  EXPECT_EQ(f.channel(0).voice->sample, nullptr) << "every voice falls silent";
  // More than three rows' worth of ticks pass without moving a halted song.
  f.Tick(20);
  EXPECT_EQ(f.song.row, 1) << "no later row plays";
}

TEST(Effects, VibratoSineTable) {
  // Vibrato needs only the channel's own fields, so no song is set up.
  Channel c;
  c.vibratoDepth = 8;  // d = (v * 8) >> 5 & ~3 = v / 4 rounded down to a multiple of 4
  const int positions[] = {0, 4, 8, 16};
  // Positions 0 to 16 are the first quarter of the sine. At position 8 the result is (181 * 8) >>
  // 5 = 45, rounded down to 44 and negated, so this part of the wave lowers the pitch.
  const int magnitudes[] = {0, 97, 181, 255};
  for (int i = 0; i < 4; ++i) {
    c.vibratoPosition = static_cast<int8_t>(positions[i]);
    Vibrato(c);
    EXPECT_EQ(c.periodDelta, -(((magnitudes[i] * 8) >> 5) & ~3)) << positions[i];
  }
}

TEST(Player, TheSongContinuesAtTheRestartPosition) {
  SongFixture f(1, 2);
  f.song.songLength = 3;
  f.song.restartPosition = 1;
  // Three orders of two rows at speed 6 are 36 ticks; the tick after them is the first one past
  // the end of the song.
  for (int i = 0; i < 6 * 2 * 3; ++i) f.Tick();
  f.Tick();
  EXPECT_EQ(f.song.order, 1);
  EXPECT_EQ(f.song.row, 0);
  EXPECT_GE(f.song.firstWrapFrame, 0);
}

// Stereo placement in a real module: its panning envelope swings the note to the left, then to
// the right.
TEST(Player, StereoModulePansLeftThenRight) {
  if (SharedDir().empty()) GTEST_SKIP() << "../shared is absent";
  std::ifstream in(SharedDir() + "/modules/behaviour/stereo.xm", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  OfflineSongRenderer renderer;
  std::string error;
  ASSERT_TRUE(renderer.Open(bytes.data(), bytes.size(), 44100, &error)) << error;
  // Three seconds of two interleaved 16-bit channels, so a frame's left sample is at twice its
  // index and the right one follows.
  std::vector<int16_t> pcm(44100 * 3 * 2);
  renderer.Render(pcm.data(), 44100 * 3);
  // Sums the squares of one side's samples between two times in seconds; side 0 is left and 1 is
  // right.
  auto energy = [&](double from, double to, int side) {
    double sum = 0;
    for (int i = static_cast<int>(from * 44100); i < static_cast<int>(to * 44100); ++i)
      sum += std::pow(pcm[static_cast<size_t>(i) * 2 + side], 2.0);
    return sum;
  };
  // The sides are compared as a ratio, not against silence, because a note panned to the right can
  // still leave a little on the left.
  EXPECT_GT(energy(0.6, 0.9, 0), 20 * energy(0.6, 0.9, 1)) << "envelope at 0: full left";
  EXPECT_GT(energy(2.0, 2.3, 1), 20 * energy(2.0, 2.3, 0)) << "envelope at 63: right";
}

}  // namespace
}  // namespace vantoris::test

namespace vantoris::test {
namespace {

// A damaged file's points out of order are never reached; the value must stay an envelope value.
TEST(Envelopes, PointsOutOfOrderKeepTheValueInRange) {
  Instrument in;
  in.volumeType = kEnvelopeOn;
  in.volumePointCount = 3;
  in.volumePoints[0] = {0, 0};
  in.volumePoints[1] = {1, 64};
  in.volumePoints[2] = {0, 0};  // behind the envelope's time: never reached
  Channel c;
  // The envelope runs far beyond its last reachable point, so a value that kept following a slope
  // would have left 0 to 64 long before the end.
  for (int t = 0; t < 5000; ++t) StepEnvelope(c, c.volumeEnvelope, VolumeEnvelopeOf(in), kVolumeChanged);
  EXPECT_GE(c.volumeEnvelope.value, 0);
  EXPECT_LE(c.volumeEnvelope.value, 64);
}

TEST(Envelopes, StepsBetweenPointsAndHoldsAtSustainUntilKeyOff) {
  Instrument in;
  in.volumeType = kEnvelopeOn | kEnvelopeSustain;
  in.volumePointCount = 3;
  in.volumePoints[0] = {0, 64};
  in.volumePoints[1] = {4, 32};
  in.volumePoints[2] = {8, 0};
  in.volumeSustain = 1;
  Channel c;
  std::vector<int> values;
  for (int t = 0; t < 7; ++t) {
    StepEnvelope(c, c.volumeEnvelope, VolumeEnvelopeOf(in), kVolumeChanged);
    values.push_back(c.volumeEnvelope.value);
  }
  // The first step gives point 0 itself. From there the value falls by (64 - 32) / 4 = 8 a tick,
  // reaches 32 on the fifth step and is held.
  EXPECT_EQ(values, (std::vector<int>{64, 56, 48, 40, 32, 32, 32}));
  c.keyOff = 1;
  // After the release, four ticks of 8 take 32 down to 0; the five steps run here also reach the
  // end of the envelope, which sets done.
  for (int t = 0; t < 5; ++t) StepEnvelope(c, c.volumeEnvelope, VolumeEnvelopeOf(in), kVolumeChanged);
  EXPECT_EQ(c.volumeEnvelope.value, 0);
  EXPECT_EQ(c.volumeEnvelope.done, 1);
}

}  // namespace
}  // namespace vantoris::test

namespace vantoris::test {
namespace {

// How a cell's note, instrument number, key-off and delay act, FastTracker 2's way, each checked
// at the tick where it shows.
TEST(Player, CellRules) {
  // A slow envelope, 64 to 32 over 20 ticks. The cases below step it six times at most, so it is
  // still moving when they look at it and its tick count shows whether it was restarted.
  auto withEnvelope = [](SongFixture& f) {
    Instrument& in = f.instrument();
    in.volumeType = kEnvelopeOn | kEnvelopeSustain;
    in.volumePointCount = 3;
    in.volumePoints[0] = {0, 64};
    in.volumePoints[1] = {20, 32};
    in.volumePoints[2] = {40, 0};
    in.volumeSustain = 1;
  };
  {
    SCOPED_TRACE("an instrument number on a channel that has not played: the notes after it sound");
    SongFixture f(1, 4, 2);
    // A volume other than the usual 64 shows that the number alone loaded the sample's default.
    f.sample().volume = 40;
    f.Set(0, 0, 0, 1, 0, 0, 0);
    f.Set(1, 0, C4, 0, 0, 0, 0);
    f.Tick(3);
    EXPECT_EQ(f.channel(0).volume, 40);
    EXPECT_GT(f.channel(0).voice->volume, 0);
  }
  {
    SCOPED_TRACE("a missing instrument's number without a note: the playing instrument's key-off still fades");
    SongFixture f(1, 4, 2);
    withEnvelope(f);
    f.Set(0, 0, C4, 1, 0, 0, 0);
    // The fixture has no instrument 5. The number must not replace the playing instrument, since
    // the key-off in row 2 needs its envelope.
    f.Set(1, 0, 0, 5, 0, 0, 0);
    f.Set(2, 0, kKeyOffNote, 0, 0, 0, 0);
    f.Tick(5);
    EXPECT_EQ(f.channel(0).keyOff, 1);
    EXPECT_EQ(f.channel(0).volume, 64) << "released by its envelope, not silenced";
    EXPECT_EQ(f.channel(0).playingInstrument, &f.instrument());
  }
  {
    SCOPED_TRACE("a note beyond B-9 with its sample's relative note is ignored: the note before goes on");
    SongFixture f(1, 4, 2);
    f.sample().relativeNote = 40;
    f.Set(0, 0, C4, 1, 0, 0, 0);  // 48 + 40 = 88
    f.Set(1, 0, 90, 1, 0, 0, 0);  // 89 + 40 = 129: out of range
    f.Tick(2);
    const Voice* voice = f.channel(0).voice;
    const int32_t period = f.channel(0).period;
    f.Tick();
    EXPECT_EQ(f.channel(0).voice, voice) << "no new trigger";
    EXPECT_EQ(f.channel(0).period, period);
  }
  {
    SCOPED_TRACE("a note delay counts in each repeat of a pattern-delayed row; one of the speed or more never plays");
    // At speed 3 the delayed row has two passes of three ticks. A delay of 2 plays on the last
    // tick of each. A delay of 3 would play on the fourth tick if the count ran on through the
    // repeat; it stays silent because each pass counts from 0.
    for (uint8_t delay : {2, 3}) {
      SongFixture f(2, 4, 3);
      f.Set(0, 0, C4, 1, 0, kExtended, static_cast<uint8_t>(0xD0 | delay));
      f.Set(0, 1, 0, 0, 0, kExtended, 0xE1);  // the row lasts 6 ticks
      f.Tick(3);
      const Voice* first = f.channel(0).voice;
      EXPECT_EQ(first->sample != nullptr, delay == 2) << "delay " << int{delay};
      f.Tick(3);
      if (delay == 2) EXPECT_NE(f.channel(0).voice, first) << "played again in the repeat";
      else EXPECT_EQ(f.channel(0).voice->sample, nullptr) << "a delay of the speed never plays";
    }
  }
  {
    SCOPED_TRACE("9xx on a portamento row does not carry to the next note");
    SongFixture f(1, 4, 2);
    f.Set(0, 0, C4, 1, 0, 0, 0);
    // The volume byte 0xF1 makes this a portamento, so no note starts and nothing uses the offset.
    // If it were kept, the note in row 2 would start at 512.
    f.Set(1, 0, C4 + 2, 0, 0xF1, kSampleOffset, 0x02);
    f.Set(2, 0, C4, 1, 0, 0, 0);
    f.Tick(5);
    EXPECT_EQ(f.channel(0).voice->positionInt, 0u);
  }
  {
    SCOPED_TRACE("volume-column portamento with a speed and 3xx in one cell: the column's speed, twice a tick");
    SongFixture f(1, 4, 4);
    f.Set(0, 0, C4, 1, 0, 0, 0);
    // The column's 1 stands for 0x10, which is 64 units a step, and two steps on the one sliding
    // tick make 128. The target is 7 * 64 = 448 units away, so 0xA4 as the speed would have
    // reached it at once.
    f.Set(1, 0, C4 + 7, 0, 0xF1, kTonePorta, 0xA4);
    f.Tick(6);
    EXPECT_EQ(f.channel(0).period, 4608 - 2 * 16 * 4);
  }
  {
    SCOPED_TRACE("a note without an instrument number keeps the envelope's position; with one it restarts");
    for (uint8_t instrument : {0, 1}) {
      SongFixture f(1, 4, 2);
      withEnvelope(f);
      f.Set(0, 0, C4, 1, 0, 0, 0);
      f.Set(1, 0, C4 + 2, instrument, 0, 0, 0);
      f.Tick(3);
      // Three ticks have passed: a kept envelope has counted them all, a restarted one only the
      // first tick of row 1.
      EXPECT_EQ(f.channel(0).volumeEnvelope.tick, instrument ? 1 : 3) << int{instrument};
    }
  }
  {
    SCOPED_TRACE("a tone-portamento note without an instrument number keeps the envelope's position");
    SongFixture f(1, 4, 2);
    withEnvelope(f);
    f.Set(0, 0, C4, 1, 0, 0, 0);
    f.Set(1, 0, C4 + 2, 0, 0, kTonePorta, 0x10);
    f.Tick(3);
    EXPECT_EQ(f.channel(0).volumeEnvelope.tick, 3);
  }
  {
    SCOPED_TRACE("a delayed note with an instrument number starts at the sample's volume on its tick");
    SongFixture f(1, 4, 4);
    f.Set(0, 0, C4, 1, 0x20, 0, 0);
    // D2 holds back the volume reset along with the note, so until tick 2 of the row the old note
    // keeps volume 16.
    f.Set(1, 0, C4, 1, 0, kExtended, 0xD2);
    f.Tick(5);
    Voice* before = f.channel(0).voice;
    EXPECT_EQ(f.channel(0).volume, 16) << "nothing happens before the delay tick";
    f.Tick(2);
    EXPECT_EQ(f.channel(0).volume, 64);
    EXPECT_NE(f.channel(0).voice, before) << "the note starts on the partner voice";
  }
  {
    SCOPED_TRACE("a delayed key-off releases the note without starting it again");
    SongFixture f(1, 4, 4);
    withEnvelope(f);
    f.Set(0, 0, C4, 1, 0, 0, 0);
    f.Set(1, 0, kKeyOffNote, 0, 0, kExtended, 0xD1);
    f.Tick(5);
    Voice* voice = f.channel(0).voice;
    EXPECT_EQ(f.channel(0).keyOff, 0);
    // The second tick of row 1 is the delay tick, where the release happens on the same voice.
    f.Tick();
    EXPECT_EQ(f.channel(0).keyOff, 1);
    EXPECT_EQ(f.channel(0).voice, voice);
  }
  {
    SCOPED_TRACE("a global volume in a later channel reaches an earlier channel on the same tick");
    SongFixture f(2, 4, 3);
    f.Set(0, 0, C4, 1, 0, 0, 0);
    // 0x20 is half of the full global volume of 64. The first channel has to be at half on the
    // very tick in which the second one sets it, so voice volumes cannot be settled before all
    // cells of the row are read.
    f.Set(1, 1, 0, 0, 0, kGlobalVolume, 0x20);
    f.Tick(3);
    EXPECT_EQ(f.channel(0).voice->volume, kFullVoiceVolume);
    f.Tick();
    EXPECT_EQ(f.channel(0).voice->volume, kFullVoiceVolume / 2);
  }
  {
    SCOPED_TRACE("a key-off without volume envelope silences the channel until a volume is given");
    SongFixture f(1, 4, 2);
    f.Set(0, 0, C4, 1, 0, 0, 0);
    f.Set(1, 0, kKeyOffNote, 0, 0, 0, 0);
    // The key-off set the channel's volume to 0, and a note without an instrument number keeps it:
    // the note in row 2 stays silent, and the number in row 3 brings back 64.
    f.Set(2, 0, C4, 0, 0, 0, 0);
    f.Set(3, 0, C4, 1, 0, 0, 0);
    f.Tick(5);
    EXPECT_EQ(f.channel(0).volume, 0);
    EXPECT_EQ(f.channel(0).voice->volume, 0);
    f.Tick(2);
    EXPECT_EQ(f.channel(0).volume, 64);
  }
}

}  // namespace
}  // namespace vantoris::test
