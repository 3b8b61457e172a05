#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/track.h"

namespace vantoris {
namespace {

struct Key {
  uint32_t time;
  float value;
};

// A track record is plain data; here its owner releases the keys with it.
struct TrackDeleter {
  void operator()(Track* track) const {
    delete[] track->keys;
    delete track;
  }
};
using OwnedTrack = std::unique_ptr<Track, TrackDeleter>;

// A track with prepared tangents.
OwnedTrack NewTrack(const std::vector<Key>& keys) {
  OwnedTrack track(new Track{});
  track->keyCount = static_cast<int>(keys.size());
  track->keys = new TrackKey[keys.size()]();
  for (size_t i = 0; i < keys.size(); ++i) track->keys[i] = {keys[i].value, 0, 0, keys[i].time};
  PrepareTangents(*track);
  return track;
}

TEST(TrackTest, TangentsTreatTheTrackAsAClosedLoop) {
  OwnedTrack track_ = NewTrack({{0, 0}, {100, 10}, {200, 20}, {300, 30}});
  const Track& track = *track_;
  // First and last key: (V[1] - V[n-2]) / 2 = (10 - 20) / 2; middle keys the central difference.
  const float expected[] = {-5, 10, 10, -5};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(KeyTangent(track, i), expected[i]) << i;
    EXPECT_EQ(track.keys[i].tangentOut, expected[i]) << i;
    EXPECT_EQ(track.keys[i].tangentIn, expected[i]) << i;
  }
  EXPECT_FLOAT_EQ(EvaluateTrack(track, 50), 3.125f);  // not 5: the first tangent pulls it down
  EXPECT_FLOAT_EQ(EvaluateTrack(track, 150), 15.0f);
}

TEST(TrackTest, WorkedExamples) {
  struct Case {
    std::vector<Key> keys;
    float t;
    float expected;
  } cases[] = {
      {{{0, 0}, {500, 10}, {1000, 0}}, 250, 5},   // all three tangents 0
      {{{0, 0}, {500, 10}, {1000, 0}}, -5, 0},    // before the first key: held
      {{{0, 0}, {500, 10}, {1000, 0}}, 2000, 0},  // after the last: held, not wrapped
      {{{0, 0}, {500, 10}, {1000, 0}}, 500, 10},
      {{{0, 2}, {100, 6}}, 50, 4},                // two keys: both tangents V1 - V0
      {{{0, 2}, {100, 6}}, 100, 6},
      {{{7, 3.5f}}, 1e9f, 3.5f},                  // one key
      {{}, 10, 0},                                // no keys
  };
  for (const Case& c : cases) {
    OwnedTrack track_ = NewTrack(c.keys);
    const Track& track = *track_;
    EXPECT_FLOAT_EQ(EvaluateTrack(track, c.t), c.expected) << c.keys.size() << " keys at t = " << c.t;
  }
  OwnedTrack three_ = NewTrack({{0, 0}, {500, 10}, {1000, 0}});
  const Track& three = *three_;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(three.keys[i].tangentOut, 0.0f);
  OwnedTrack two_ = NewTrack({{0, 2}, {100, 6}});
  const Track& two = *two_;
  EXPECT_EQ(two.keys[0].tangentOut, 4.0f);
  EXPECT_EQ(two.keys[1].tangentIn, 4.0f);
}

TEST(TrackTest, TimesCompareUnsigned) {
  // A later key stored as a negative 16-bit time is a huge unsigned time: beyond every other key.
  const uint32_t late = static_cast<uint32_t>(int32_t{-25536});
  OwnedTrack track_ = NewTrack({{40000, 1}, {late, 5}});
  const Track& track = *track_;
  EXPECT_EQ(EvaluateTrack(track, 39999), 1.0f);
  EXPECT_EQ(EvaluateTrack(track, 40000), 1.0f);
  EXPECT_GT(EvaluateTrack(track, 2.0e9f), 1.0f);
  EXPECT_LT(EvaluateTrack(track, 2.0e9f), 5.0f);
  EXPECT_EQ(EvaluateTrack(track, 5.0e9f), 5.0f);
}

TEST(TrackTest, HermiteBlendEndsAndTangents) {
  EXPECT_EQ(HermiteBlend(2, 6, 100, -100, 0), 2.0f);
  EXPECT_EQ(HermiteBlend(2, 6, 100, -100, 1), 6.0f);
  // With zero end values only the tangent terms remain: s^3 - 2 s^2 + s and s^3 - s^2 at s = 0.5.
  EXPECT_FLOAT_EQ(HermiteBlend(0, 0, 8, 0, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(HermiteBlend(0, 0, 0, 8, 0.5f), -1.0f);
}

}  // namespace
}  // namespace vantoris
