// The voice mixer: ramps, loops, the end of a sample, and the final conversion to 16 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "music/mixer.h"
#include "music/song.h"
#include "music/voice.h"

namespace vantoris {
namespace {

const MixSettings kSettings{128, 1.0f / 128};

// A sample whose value at each index is the index times `scale`, with the loader's guard value.
Sample IndexSample(uint32_t length, uint8_t mode, uint32_t loopStart, uint32_t loopLength, int16_t scale = 1) {
  Sample s;
  s.length = length;
  s.loopMode = mode;
  s.loopStart = mode == kLoopOff ? 0 : loopStart;
  s.loopLength = mode == kLoopOff ? length : loopLength;
  s.bits = 16;
  s.data.assign(length + kSampleGuardValues, 0);
  for (uint32_t i = 0; i < length; ++i) s.data[i] = static_cast<int16_t>(i * scale);
  uint32_t end = s.loopStart + s.loopLength;
  if (mode == kLoopPingPong) s.data[end] = s.data[end - 1];
  if (mode == kLoopForward) s.data[end] = s.data[s.loopStart];
  return s;
}

// A voice at full gain on the left, no ramp pending, stepping by `step` (32.32).
Voice SteadyVoice(const Sample& s, uint64_t step) {
  Voice v;
  v.sample = &s;
  v.leftVolume = v.lastLeftVolume = static_cast<int32_t>(kVolumeFullGain);
  v.currentLeftVolume = v.leftVolume << 8;
  v.stepInt = static_cast<int32_t>(step >> 32);
  v.stepFrac = static_cast<uint32_t>(step);
  return v;
}

std::vector<float> MixLeft(Voice& v, int frames) {
  std::vector<float> buffer(static_cast<size_t>(frames) * 2, 0.0f);
  MixVoice(v, kSettings, buffer.data(), frames);
  std::vector<float> left(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) left[static_cast<size_t>(i)] = buffer[static_cast<size_t>(i) * 2];
  return left;
}

TEST(Mixer, VolumeRampsLinearlyOverRampFrames) {
  Sample s = IndexSample(1000, kLoopForward, 0, 1000);
  std::fill(s.data.begin(), s.data.end(), 10000);
  Voice v;
  v.sample = &s;
  v.stepInt = 1;
  v.leftVolume = 100 * kVolumeSteps;
  std::vector<float> left = MixLeft(v, 200);
  const float full = 10000.0f * 100 / 255;
  for (int i : {0, 32, 64, 96, 127}) EXPECT_NEAR(left[static_cast<size_t>(i)], full * i / 128, 2.0f) << i;
  for (int i : {128, 150, 199}) EXPECT_NEAR(left[static_cast<size_t>(i)], full, 0.5f) << i;
  EXPECT_EQ(v.currentLeftVolume, 100 * kVolumeSteps * 256);
  EXPECT_EQ(v.rampRemaining, 0);
}

TEST(Mixer, ForwardLoopReturnsToItsStart) {
  Sample s = IndexSample(110, kLoopForward, 82, 28);
  Voice v = SteadyVoice(s, uint64_t{1} << 32);
  std::vector<float> left = MixLeft(v, 110 + 28 * 3);
  for (int i = 0; i < 110; ++i) ASSERT_FLOAT_EQ(left[static_cast<size_t>(i)], static_cast<float>(i)) << i;
  for (int i = 110; i < 110 + 28 * 3; ++i)
    ASSERT_FLOAT_EQ(left[static_cast<size_t>(i)], static_cast<float>(82 + (i - 110) % 28)) << i;
}

TEST(Mixer, PingPongLoopTurnsAtBothEnds) {
  Sample s = IndexSample(10, kLoopPingPong, 4, 6);
  Voice v = SteadyVoice(s, uint64_t{1} << 32);
  std::vector<float> left = MixLeft(v, 22);
  const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 8, 7, 6, 5, 4, 5, 6, 7, 8, 9};
  for (int i = 0; i < 22; ++i) EXPECT_EQ(std::lrint(left[static_cast<size_t>(i)]), expected[i]) << "frame " << i;
}

TEST(Mixer, ASampleWithoutLoopStopsAtItsEnd) {
  Sample s = IndexSample(20, kLoopOff, 0, 0);
  Voice v = SteadyVoice(s, uint64_t{2} << 32);
  v.positionInt = 9;  // 11 samples left at a step of 2: six more frames
  std::vector<float> left = MixLeft(v, 10);
  const float expected[] = {9, 11, 13, 15, 17, 19, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(left[static_cast<size_t>(i)], expected[i]) << i;
  EXPECT_EQ(v.sample, nullptr);
}

TEST(Mixer, HugeStepsStayInsideTheSample) {
  // 300 samples per frame does not fit 24 fractional bits; the boundary must still be exact.
  Sample s = IndexSample(1000, kLoopPingPong, 100, 50);
  Voice v = SteadyVoice(s, uint64_t{300} << 32);
  std::vector<float> left = MixLeft(v, 1000);
  for (float value : left) ASSERT_TRUE(value >= 0 && value <= 999) << value;
  EXPECT_NE(v.sample, nullptr);
  EXPECT_GE(v.positionInt, 100u);
  EXPECT_LT(v.positionInt, 150u);
}

TEST(Mixer, InterpolatesBetweenNeighbours) {
  Sample s = IndexSample(100, kLoopOff, 0, 0, 100);
  Voice v = SteadyVoice(s, uint64_t{1} << 31);  // half a sample per frame
  std::vector<float> left = MixLeft(v, 4);
  EXPECT_FLOAT_EQ(left[1], 50.0f);
  EXPECT_FLOAT_EQ(left[3], 150.0f);
}

TEST(Mixer, TheLimiterKeepsALoudBlockWithinFullScaleWithoutClipping) {
  // A block whose middle peaks at twice full scale converts within 16 bits with no value clipped,
  // the gain moving in small steps; a quiet block is left as it is, and the gain recovers once the
  // peaks are gone.
  constexpr int kFrames = 884;
  std::vector<float> quiet(kFrames * 2, 1000.0f), loud(kFrames * 2);
  std::vector<int16_t> out(kFrames * 2);
  for (int i = 0; i < kFrames; ++i) {
    const float level = i >= 400 && i < 480 ? 65536.0f : 10000.0f;
    loud[2 * i] = loud[2 * i + 1] = (i % 2 ? 1 : -1) * level;
  }
  float gain = 1;
  std::vector<float> limited = loud;
  LimitBlock(limited.data(), kFrames, gain);
  for (float v : limited) ASSERT_LE(std::fabs(v), 32767.0f);
  float largestStep = 0;
  for (int i = 1; i < kFrames; ++i)
    largestStep = std::max(largestStep, std::fabs(limited[2 * i] / loud[2 * i] - limited[2 * i - 2] / loud[2 * i - 2]));
  EXPECT_LT(largestStep, 0.01f) << "the gain moves in small steps";
  EXPECT_LT(gain, 0.51f);
  std::vector<float> still = quiet;
  LimitBlock(still.data(), kFrames, gain = 1);
  EXPECT_EQ(still, quiet);
  gain = 0.5f;
  for (int block = 0; block < 200; ++block) {
    still = quiet;
    LimitBlock(still.data(), kFrames, gain);
  }
  EXPECT_EQ(gain, 1.0f) << "the gain recovers once the peaks are gone";
}

TEST(Mixer, ClipRoundsToNearestEvenAndLimits) {
  const float in[] = {40000.4f, -0.5f, 2.5f, -40000.0f, 1.5f, -1.5f};
  int16_t out[6] = {};
  ClipToPcm16(out, in, 3);
  const int16_t expected[] = {32767, 0, 2, -32768, 2, -2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << in[i];
  ClipToPcm16(out, in, 0);
  ClipToPcm16(nullptr, in, 3);
}

}  // namespace
}  // namespace vantoris
