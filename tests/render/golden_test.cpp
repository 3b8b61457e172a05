// Reference pictures of the showcase production: one frame per kind of timeline entry and per
// distortion effect, at 160 x 120. A pixel matches when every colour channel is within
// kChannelTolerance of the reference; a picture matches when no more than kMismatchShare of its
// pixels do not. VANTORIS_UPDATE_GOLDEN=1 rewrites the files (and skips the comparison).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/crt_random.h"
#include "io/png_file.h"
#include "render/distortion.h"
#include "support/showcase_fixture.h"
#include "render/timeline.h"
#include "support/test_paths.h"

namespace vantoris {
namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr int kChannelTolerance = 6;
constexpr double kMismatchShare = 0.005;

struct GoldenFrame {
  const char* name;
  int time;
};

std::vector<GoldenFrame> Frames() {
  std::vector<GoldenFrame> frames = {{"rectangles", 500}, {"scene", 1500}, {"clear", 2500}, {"echo", 3500}};
  static const char* const effectNames[8] = {"effect0_wobble", "effect1_pull",  "effect2_lens",
                                             "effect3_jitter", "effect4_tiles", "effect5_none",
                                             "effect6_twirl",  "effect7_ripple"};
  for (int e = 0; e < 8; ++e)
    frames.push_back({effectNames[e], (fixture::kShowcaseSecondOfEffect0 + e) * 1000 + 500});
  return frames;
}

void PrintTo(const GoldenFrame& frame, std::ostream* out) { *out << frame.name << " at " << frame.time << " ms"; }

class GoldenTest : public testing::TestWithParam<GoldenFrame> {};

TEST_P(GoldenTest, FrameMatchesItsReferencePicture) {
  fixture::GlWindow window(kWidth, kHeight);
  if (!window.ok()) GTEST_SKIP() << window.error;
  CrtRandom random;
  BuildJitterTable(window.state, random, 0, 0.53125, 0.625, 1.0);
  fixture::World world;
  fixture::BuildShowcase(world);
  window.Clear();
  DrawTimeline(window.state, world.head, GetParam().time);
  std::vector<uint8_t> pixels = window.Pixels();
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;

  const std::string path = test::SourceDir() + "/tests/render/golden/" + GetParam().name + ".png";
  std::string error;
  const char* update = std::getenv("VANTORIS_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(WritePng(path, kWidth, kHeight, pixels.data(), &error)) << error;
    GTEST_SKIP() << "rewrote " << path;
  }
  PngImage reference;
  ASSERT_TRUE(ReadPng(path, &reference, &error)) << error << " (VANTORIS_UPDATE_GOLDEN=1 writes it)";
  ASSERT_EQ(reference.width, kWidth);
  ASSERT_EQ(reference.height, kHeight);
  size_t mismatched = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    for (int k = 0; k < 3; ++k) {
      if (std::abs(pixels[i + k] - reference.rgba[i + k]) > kChannelTolerance) {
        ++mismatched;
        break;
      }
    }
  }
  EXPECT_LE(mismatched, static_cast<size_t>(kMismatchShare * kWidth * kHeight))
      << mismatched << " pixels differ from " << path;
  // A picture that is all black would match a broken reference: each must show something.
  size_t lit = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) > 16;
  if (std::string(GetParam().name) != "effect5_none") {
    EXPECT_GT(lit, pixels.size() / 4 / 40);
  }
}

INSTANTIATE_TEST_SUITE_P(Showcase, GoldenTest, testing::ValuesIn(Frames()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantoris
