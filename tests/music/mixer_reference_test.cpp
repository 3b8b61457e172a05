// The vectorised mixer against the plain scalar mixer kept in reference_mixer.cpp: both inner-loop
// paths (SSE2, and AVX2 where the CPU has it) must give the same floats bit for bit and leave the
// voices in the same state, on random voices and over whole songs (the show's own module and the
// shared songs), so the 16-bit output is identical too.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "data/embedded.h"
#include "music/music.h"
#include "music/player.h"
#include "support/reference_mixer.h"
#include "support/test_paths.h"

namespace vantoris::test {
namespace {

// Ramp length in frames and its inverse; the two must be changed together.
const MixSettings kSettings{128, 1.0f / 128};

std::vector<MixPath> Paths() {
  std::vector<MixPath> paths{MixPath::kSse2};
  // SelectMixPath returns false where the CPU lacks the path, but on success it also switches the
  // mixer. The automatic choice is therefore restored before returning.
  if (SelectMixPath(MixPath::kAvx2)) paths.push_back(MixPath::kAvx2);
  SelectMixPath(MixPath::kAuto);
  return paths;
}

// Restores the automatic choice when a test ends.
struct PathScope {
  // Uses EXPECT because ASSERT returns a value from the function and cannot be used in a
  // constructor.
  explicit PathScope(MixPath path) { EXPECT_TRUE(SelectMixPath(path)); }
  ~PathScope() { SelectMixPath(MixPath::kAuto); }
};

void ExpectSameVoice(const Voice& a, const Voice& b, const std::string& where) {
  EXPECT_EQ(a.sample, b.sample) << where;
  EXPECT_EQ(a.positionInt, b.positionInt) << where;
  EXPECT_EQ(a.positionFrac, b.positionFrac) << where;
  EXPECT_EQ(a.direction, b.direction) << where;
  EXPECT_EQ(a.currentLeftVolume, b.currentLeftVolume) << where;
  EXPECT_EQ(a.currentRightVolume, b.currentRightVolume) << where;
  EXPECT_EQ(a.rampRemaining, b.rampRemaining) << where;
}

TEST(MixerReference, RandomVoicesMixBitForBitAsTheScalarMixer) {
  for (MixPath path : Paths()) {
    PathScope scope(path);
    // Seeded again for each path, so every path mixes the same voices and a failing round number
    // can be run again.
    std::mt19937 random(12345);
    auto uniform = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
    for (int round = 0; round < 3000; ++round) {
      Sample s;
      s.length = uniform(0, 1) ? uniform(1, 4000) : uniform(1, 300);  // short loops have a loop run
      s.loopMode = static_cast<uint8_t>(1 << uniform(0, 2));
      // The start stays at or below length - 1, which leaves room for a loop of at least one
      // value: with length 300 and start 299 the loop length can only be 1.
      s.loopStart = s.loopMode == kLoopOff ? 0 : uniform(0, s.length - 1);
      s.loopLength = s.loopMode == kLoopOff ? s.length : uniform(1, s.length - s.loopStart);
      s.data.resize(s.length + kSampleGuardValues);
      for (uint32_t i = 0; i < s.length; ++i) s.data[i] = static_cast<int16_t>(uniform(0, 65535));
      const uint32_t end = s.loopStart + s.loopLength;
      // Writes the same guard values as the loader: a ping-pong loop repeats its last value, a
      // forward loop its first.
      if (s.loopMode == kLoopPingPong) s.data[end] = s.data[end - 1];
      if (s.loopMode == kLoopForward) s.data[end] = s.data[s.loopStart];
      PrepareLoopRun(s);

      Voice v;
      v.sample = &s;
      v.direction = s.loopMode == kLoopPingPong && uniform(0, 1) ? kBackward : kForward;
      // A forward voice may begin before the loop, as a new note does. A backward one exists only
      // inside a ping-pong loop, so it must start between the loop's ends.
      v.positionInt = v.direction == kBackward ? uniform(s.loopStart, end - 1) : uniform(0, end - 1);
      v.positionFrac = uniform(0, 0xFFFFFFFFu);
      const uint32_t stepKind = uniform(0, 4);  // slow, near 1, fast, very fast, exactly 1
      v.stepInt = static_cast<int32_t>(stepKind == 0 ? 0 : stepKind == 1 ? uniform(0, 1) : stepKind == 2 ? uniform(1, 8) : stepKind == 3 ? uniform(8, 300) : 1);
      v.stepFrac = stepKind == 4 ? 0 : uniform(0, 0xFFFFFFFFu);
      v.leftVolume = static_cast<int32_t>(uniform(0, 127));
      v.rightVolume = static_cast<int32_t>(uniform(0, 127));
      const bool settled = uniform(0, 2) == 0;
      // Current volumes carry 8 fractional bits, so a settled voice with target 100 holds 100 << 8
      // = 25600. Other voices start anywhere in the range and have a ramp to run.
      v.currentLeftVolume = settled ? v.leftVolume << 8 : static_cast<int32_t>(uniform(0, 127 << 8));
      v.currentRightVolume = settled ? v.rightVolume << 8 : static_cast<int32_t>(uniform(0, 127 << 8));
      // -1 lies outside the targets 0 to 127, so the left side always counts as changed when the
      // voice is not settled.
      v.lastLeftVolume = settled ? v.leftVolume : -1;
      v.lastRightVolume = v.rightVolume;
      // About one voice in ten is fully silent, with both its targets and its current volumes at
      // 0.
      if (uniform(0, 9) == 0) v.leftVolume = v.rightVolume = v.currentLeftVolume = v.currentRightVolume = 0;

      const int frames = static_cast<int>(uniform(1, 2000));
      std::vector<float> initial(static_cast<size_t>(frames) * 2);
      // The mixer adds to what is in the buffer, so it starts with non-zero values; a path that
      // overwrites instead of adding would show.
      for (float& x : initial) x = static_cast<float>(uniform(0, 20000)) - 10000.0f;
      std::vector<float> ours = initial, theirs = initial;
      // Mixing moves the voice, so each mixer gets its own copy of the same starting state.
      Voice a = v, b = v;
      // Two calls, so a ramp cut by the first one carries into the second.
      const int first = static_cast<int>(uniform(1, static_cast<uint32_t>(frames)));
      MixVoice(a, kSettings, ours.data(), first);
      ReferenceMixVoice(b, kSettings, theirs.data(), first);
      // The buffer holds left and right in turn, hence the factor 2. When the first call took all
      // frames, this one mixes zero frames.
      MixVoice(a, kSettings, ours.data() + first * 2, frames - first);
      ReferenceMixVoice(b, kSettings, theirs.data() + first * 2, frames - first);
      const std::string where = std::string(MixPathName()) + " round " + std::to_string(round);
      // Compares bytes because == on floats treats 0.0 and -0.0 as equal.
      ASSERT_EQ(std::memcmp(ours.data(), theirs.data(), ours.size() * sizeof(float)), 0) << where;
      ExpectSameVoice(a, b, where);
    }
  }
}

// Plays `module` on two engines, one mixing with the vectorised mixer and one with the reference,
// and compares every span of frames between ticks.
void ExpectSongMixesAsTheReference(const std::vector<uint8_t>& module, const std::string& name, int seconds) {
  constexpr int kRate = 44100;
  // Mixing advances the voices, so each mixer needs its own engine and song, kept in step by
  // running the same ticks.
  MusicEngine engines[2];
  Song* songs[2] = {};
  for (int e = 0; e < 2; ++e) {
    ASSERT_TRUE(OpenSoundOutput(engines[e], kRate, std::make_unique<OfflineAudioDevice>()));
    std::string error;
    songs[e] = LoadSong(module.data(), module.size(), &error);
    ASSERT_NE(songs[e], nullptr) << name << ": " << error;
    ResetSongPlayback(engines[e], *songs[e]);
  }
  const MixSettings settings{engines[0].output.rampFrames, engines[0].output.inverseRampFrames};
  std::vector<float> ours, theirs;
  int64_t done = 0, differentFrames = 0;
  while (done < int64_t{seconds} * kRate) {
    // Ticks run before mixing because they set up the voices and the tick length that the next
    // span uses.
    for (int e = 0; e < 2; ++e) songs[e]->tickHandler(engines[e], *songs[e]);
    const int frames = songs[0]->samplesPerTick;
    ASSERT_EQ(frames, songs[1]->samplesPerTick);
    ours.assign(static_cast<size_t>(frames) * 2, 0.0f);
    theirs.assign(ours.size(), 0.0f);
    MixVoices(engines[0].voices, settings, ours.data(), frames);
    ReferenceMixVoices(engines[1].voices, settings, theirs.data(), frames);
    if (std::memcmp(ours.data(), theirs.data(), ours.size() * sizeof(float)) != 0) ++differentFrames;
    // Whole ticks are mixed, so the last one may run a little past the requested time.
    done += frames;
  }
  EXPECT_EQ(differentFrames, 0) << name << " (" << MixPathName() << "): ticks whose mix differs";
  // Each song is freed through the engine that played it, while that engine still exists.
  for (int e = 0; e < 2; ++e) FreeSong(engines[e], songs[e]);
}

TEST(MixerReference, SongsMixBitForBitAsTheScalarMixer) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> modules;
  modules.emplace_back("the show's module", std::vector<uint8_t>(musicModule.data, musicModule.data + musicModule.size));
  if (!SharedDir().empty()) {
    for (const auto& entry : std::filesystem::directory_iterator(SharedDir() + "/modules/songs")) {
      std::ifstream in(entry.path(), std::ios::binary);
      modules.emplace_back(entry.path().filename().string(),
                           std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
  }
  for (MixPath path : Paths()) {
    PathScope scope(path);
    for (const auto& [name, bytes] : modules) ExpectSongMixesAsTheReference(bytes, name, 60);
  }
  // Placed after the comparison, so the embedded module is checked even without the shared songs,
  // and the skip only reports the smaller coverage.
  if (SharedDir().empty()) GTEST_SKIP() << "../shared is absent: only the show's module was compared";
}

}  // namespace
}  // namespace vantoris::test
