// What the show draws and plays, pinned: small pictures of the show at chosen clock values, and
// fingerprints of its composed module and of that module's render. The other tests compare the
// show with itself or with a peer playing the same module, so a change that alters the show's
// own pictures or music passes them; these fail on it. A deliberate change is taken in with one
// command, `scripts/update-pins` (it sets VANTORIS_UPDATE_PINS=1 and runs this program, which then
// rewrites tests/pins/ and skips its comparisons); commit what it wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/embedded.h"
#include "io/png_file.h"
#include "support/tool_run.h"

namespace vantoris {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHowToUpdate = "; if the change is deliberate, run scripts/update-pins and commit tests/pins/";

bool Updating() {
  const char* update = std::getenv("VANTORIS_UPDATE_PINS");
  return update && std::string(update) == "1";
}

std::string PinsDir() { return test::SourceDir() + "/tests/pins"; }

// FNV-1a, 64 bits, as 16 hex digits: a fingerprint that stays the same from build to build.
std::string Fingerprint(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Clock values spread over the run, one in each stretch of the timeline: every scene (the two
// spot-lit ones among them), captures, echoes, distortions and texts.
const int kClocks[] = {1500,  7500,  14000, 20500, 27000, 31000, 33500, 40000,
                       46500, 53000, 59500, 66000, 72500, 79000, 85500};

// The show's pictures are drawn at 160 x 120 and kept at 80 x 60 (each pixel the mean of four),
// which leaves room for the last bits of a different rasteriser and still shows any change
// of light, colour, shape or placement.
constexpr int kDrawnWidth = 160, kDrawnHeight = 120, kKeptWidth = 80, kKeptHeight = 60;
constexpr int kChannelTolerance = 10;
constexpr double kMismatchShare = 0.01;

std::vector<uint8_t> Shrink(const PngImage& image) {
  std::vector<uint8_t> kept(static_cast<size_t>(kKeptWidth) * kKeptHeight * 4, 255);
  for (int y = 0; y < kKeptHeight; ++y)
    for (int x = 0; x < kKeptWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx)
            sum += image.rgba[((static_cast<size_t>(2 * y + dy) * image.width) + 2 * x + dx) * 4 + c];
        kept[(static_cast<size_t>(y) * kKeptWidth + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
      }
  return kept;
}

class ShowPinsTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = test::MakeTempDir("show-pins"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(ShowPinsTest, ThePicturesAtChosenClocksAreThePinnedOnes) {
  std::string at;
  for (int clock : kClocks) at += (at.empty() ? "" : ",") + std::to_string(clock);
  const test::ToolRun run = test::RunTool(dir_, "frames --at " + at + " --size " + std::to_string(kDrawnWidth) + "x" +
                                                    std::to_string(kDrawnHeight) + " --out frames");
  ASSERT_EQ(run.status, 0) << run.err;
  for (int clock : kClocks) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", clock);
    SCOPED_TRACE(name);
    PngImage drawn;
    std::string error;
    ASSERT_TRUE(ReadPng(dir_ + "/frames/" + name, &drawn, &error)) << error;
    ASSERT_EQ(drawn.width, kDrawnWidth);
    ASSERT_EQ(drawn.height, kDrawnHeight);
    const std::vector<uint8_t> kept = Shrink(drawn);
    const std::string pinPath = PinsDir() + "/frames/" + name;
    if (Updating()) {
      fs::create_directories(PinsDir() + "/frames");
      ASSERT_TRUE(WritePng(pinPath, kKeptWidth, kKeptHeight, kept.data(), &error)) << error;
      continue;
    }
    PngImage pinned;
    ASSERT_TRUE(ReadPng(pinPath, &pinned, &error)) << error << kHowToUpdate;
    ASSERT_EQ(pinned.width, kKeptWidth);
    ASSERT_EQ(pinned.height, kKeptHeight);
    int differing = 0;
    for (size_t i = 0; i < kept.size(); i += 4)
      for (int c = 0; c < 3; ++c)
        if (std::abs(kept[i + c] - pinned.rgba[i + c]) > kChannelTolerance) {
          ++differing;
          break;
        }
    const int pixels = kKeptWidth * kKeptHeight;
    EXPECT_LE(differing, static_cast<int>(kMismatchShare * pixels))
        << "the show at " << clock << " ms differs from " << pinPath << " in " << differing * 100 / pixels
        << " % of its pixels" << kHowToUpdate;
  }
  if (Updating()) GTEST_SKIP() << "rewrote " << PinsDir() << "/frames";
}

// The module the show plays (composed by the build from src/data/music.score) and what the show's
// mixer makes of it over the show's length (`vantoris-tool wav`), fingerprinted, with the level of
// every second so that a failure says where the music changed.
TEST_F(ShowPinsTest, TheMusicAndItsRenderAreThePinnedOnes) {
  std::map<std::string, std::string> now;
  now["module"] = Fingerprint(std::string(reinterpret_cast<const char*>(musicModule.data), musicModule.size));
  const test::ToolRun run = test::RunTool(dir_, "wav --out show.wav");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string wav = test::ReadText(dir_ + "/show.wav");
  ASSERT_GT(wav.size(), 44u);
  now["render"] = Fingerprint(wav);
  // Levels in dBFS of each second, both channels together.
  const auto* samples = reinterpret_cast<const int16_t*>(wav.data() + 44);
  const size_t count = (wav.size() - 44) / 2, perSecond = 44100 * 2;
  std::vector<std::string> levels;
  for (size_t from = 0; from < count; from += perSecond) {
    double sum = 0;
    const size_t to = std::min(count, from + perSecond);
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    const double rms = std::sqrt(sum / static_cast<double>(to - from)) / 32768.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", rms > 0 ? 20 * std::log10(rms) : -120.0);
    levels.push_back(text);
  }
  const std::string path = PinsDir() + "/music.txt";
  if (Updating()) {
    std::ofstream out(path);
    out << "# The show's music, pinned by tests/pins/show_pins_test.cpp; scripts/update-pins rewrites it.\n";
    out << "module " << now["module"] << "\nrender " << now["render"] << "\n";
    for (size_t s = 0; s < levels.size(); ++s) out << "level " << s << " " << levels[s] << "\n";
    GTEST_SKIP() << "rewrote " << path;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << "cannot read " << path << kHowToUpdate;
  std::map<std::string, std::string> pinned;
  std::vector<std::string> pinnedLevels;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key, value, level;
    words >> key >> value;
    if (key == "level" && words >> level) pinnedLevels.push_back(level);
    else if (key == "module" || key == "render") pinned[key] = value;
  }
  EXPECT_EQ(now["module"], pinned["module"]) << "the composed module is not the pinned one" << kHowToUpdate;
  std::string changedSeconds;
  for (size_t s = 0; s < std::max(levels.size(), pinnedLevels.size()); ++s) {
    const std::string a = s < levels.size() ? levels[s] : "none", b = s < pinnedLevels.size() ? pinnedLevels[s] : "none";
    if (a != b) changedSeconds += " " + std::to_string(s) + " (" + a + " dB, pinned " + b + ")";
  }
  EXPECT_EQ(now["render"], pinned["render"])
      << "the show's music renders differently; seconds whose level changed:"
      << (changedSeconds.empty() ? " none" : changedSeconds) << kHowToUpdate;
}

}  // namespace
}  // namespace vantoris
