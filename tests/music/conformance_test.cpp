// Conformance with an independent player: every shared song rendered for 60 s by vantoris-tool
// and by Debian's openmpt123 must agree in loudness envelope, in timbre over time (the spectral
// centroid of each 50 ms window), note by note (the spectral similarity of 1024-frame windows, at
// least 0.98) and, where both move the sound between the speakers, in stereo balance; ours must not
// reach full scale where the reference stays below it. A short tune stored in each layout the
// loader reads must agree in loudness envelope.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/xm_builder.h"
#include "support/render_compare.h"
#include "support/test_paths.h"

namespace vantoris::test {
namespace {

namespace fs = std::filesystem;

// The spread of the left/right balance over 50 ms windows: near 0 for a centred render.
const char* kBalanceSpread =
    "import sys, wave, numpy as np\n"
    "w = wave.open(sys.argv[1]); k = w.getframerate() // 20\n"
    "x = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(float).reshape(-1, 2)\n"
    "m = len(x) // k; e = np.sqrt((x[:m * k].reshape(m, k, 2) ** 2).mean(axis=1))\n"
    "loud = e.sum(axis=1) > 0.05 * e.sum(axis=1).mean()\n"
    "b = (e[:, 0] - e[:, 1]) / (e[:, 0] + e[:, 1] + 1e-9)\n"
    "print(float(np.std(b[loud])) if loud.any() else 0.0)\n";

bool HavePeers(std::string* why) {
  if (SharedDir().empty()) *why = "../shared (with wavcmp.py) is absent";
  else if (std::system("command -v openmpt123 >/dev/null 2>&1") != 0) *why = "openmpt123 is not installed";
  else if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0) *why = "python3-numpy is missing";
  else return true;
  return false;
}

// Renders `module` (a file in `dir`) for `seconds` with both players; wavcmp's figures.
std::string CompareWithOpenmpt(const std::string& dir, const std::string& name, int seconds) {
  const std::string module = dir + "/" + name;
  const std::string ours = module + ".ours.wav";
  const std::string length = std::to_string(seconds);
  if (std::system(("'" + ToolPath() + "' wav '" + module + "' --seconds " + length + " --out '" + ours + "'").c_str()) != 0)
    return "vantoris-tool wav failed";
  if (std::system(("cd '" + dir + "' && openmpt123 --quiet --render --force --samplerate 44100 --no-float --filter 2 "
                   "--end-time " + length + " '" + name + "' >/dev/null 2>&1").c_str()) != 0)
    return "openmpt123 failed";
  return Capture("/usr/bin/python3 " + SharedDir() + "/tools/wavcmp.py '" + ours + "' '" + module + ".wav' " + length);
}

// The same short tune stored in each layout and sample encoding the loader knows. The tune uses no
// effects, so what the comparison sees is how the file was read.
TEST(Conformance, EveryLayoutReadsAsOpenmptReadsIt) {
  std::string why;
  if (!HavePeers(&why)) GTEST_SKIP() << why;
  const std::string dir = MakeTempDir("layouts");
  std::vector<int8_t> saw;
  for (int i = 0; i < 64; ++i) saw.push_back(static_cast<int8_t>(i * 4 - 128));
  auto melody = [] {
    XmLayout layout;
    layout.channels = 1;
    layout.patterns[0].rows = 32;
    const uint8_t notes[] = {49, 53, 56, 61, 97, 51, 58, 97};
    const uint8_t volumes[] = {0x50, 0x30, 0x40, 0x20, 0, 0x50, 0x18, 0};
    for (int row = 0; row < 32; ++row) {
      if (row % 4 == 0) {
        const int k = row / 4;
        std::vector<uint8_t> cell = notes[k] == 97 ? std::vector<uint8_t>{0x81, 97} : FullCell(notes[k], 1, volumes[k], 0, 0);
        layout.patterns[0].packed.insert(layout.patterns[0].packed.end(), cell.begin(), cell.end());
      } else {
        layout.patterns[0].packed.push_back(0x80);
      }
    }
    return layout;
  };
  auto looped = [](std::vector<uint8_t> stored, uint8_t type, uint32_t bytes) {
    XmSampleLayout s;
    s.data = std::move(stored);
    s.length = bytes;
    s.loopLength = bytes;
    s.type = type;
    return s;
  };
  struct Case {
    const char* name;
    XmLayout layout;
  };
  std::vector<Case> cases;
  cases.push_back({"plain_104.xm", melody()});
  cases.back().layout.instruments = {XmInstrumentLayout{}};
  cases.back().layout.instruments[0].samples = {looped(DeltaEncode8(saw), 1, 64)};
  cases.push_back(cases.back());
  cases.back().name = "plain_102.xm";
  cases.back().layout.version = 0x0102;
  {
    // ADPCM: a table of steps up and one big step down gives a saw of its own.
    std::vector<uint8_t> adpcm = {4, static_cast<uint8_t>(-124)};
    adpcm.resize(16, 0);
    for (int i = 0; i < 32; ++i) adpcm.push_back(i % 16 == 15 ? 0x10 : 0x00);
    Case c{"adpcm.xm", melody()};
    c.layout.instruments = {XmInstrumentLayout{}};
    c.layout.instruments[0].samples = {looped(adpcm, 1, 64)};
    c.layout.instruments[0].samples[0].reserved = 0xAD;
    cases.push_back(c);
  }
  {
    // 20 samples, each a saw of another length (another pitch); each note maps to its own.
    Case c{"twenty_samples.xm", melody()};
    c.layout.instruments = {XmInstrumentLayout{}};
    for (int k = 0; k < 20; ++k) {
      std::vector<int8_t> wave(static_cast<size_t>(32 + 4 * k));
      for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int8_t>(i * 200 / wave.size() - 100);
      c.layout.instruments[0].samples.push_back(looped(DeltaEncode8(wave), 1, static_cast<uint32_t>(wave.size())));
    }
    for (int n = 0; n < 96; ++n) c.layout.instruments[0].sampleMap[n] = static_cast<uint8_t>(n % 20);
    cases.push_back(c);
  }
  {
    // Stereo: the right channel is the left one at half level.
    std::vector<int8_t> half;
    for (int8_t v : saw) half.push_back(static_cast<int8_t>(v / 2));
    std::vector<uint8_t> both = DeltaEncode8(saw), right = DeltaEncode8(half);
    both.insert(both.end(), right.begin(), right.end());
    Case c{"stereo.xm", melody()};
    c.layout.instruments = {XmInstrumentLayout{}};
    c.layout.instruments[0].samples = {looped(both, 0x20 | 1, 128)};
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = BuildXm(c.layout);
    FILE* f = std::fopen((dir + "/" + c.name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const std::string figures = CompareWithOpenmpt(dir, c.name, 3);  // the tune lasts 3.84 s
    std::printf("%-18s %s", c.name, figures.c_str());
    EXPECT_GE(Field(figures, "env_corr"), 0.95) << c.name << ": " << figures;
  }
  fs::remove_all(dir);
}

constexpr double kSongSpectralBound = 0.98;

// Samples at full scale (a clipped or limited peak).
int FullScaleSamples(const Pcm& pcm) {
  int count = 0;
  for (int16_t v : pcm.samples) count += v == 32767 || v == -32768;
  return count;
}

TEST(Conformance, SharedSongsAgreeWithOpenmpt) {
  std::string why;
  if (!HavePeers(&why)) GTEST_SKIP() << why;
  const std::string dir = MakeTempDir("conformance");
  const std::string wavcmp = "/usr/bin/python3 " + SharedDir() + "/tools/wavcmp.py";
  const std::string spreadScript = dir + "/balance_spread.py";
  {
    FILE* f = std::fopen(spreadScript.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(kBalanceSpread, f);
    std::fclose(f);
  }
  int songs = 0;
  for (const auto& entry : fs::directory_iterator(SharedDir() + "/modules/songs")) {
    if (entry.path().extension() != ".xm") continue;
    ++songs;
    const std::string name = entry.path().filename().string();
    const std::string module = dir + "/" + name;
    fs::copy_file(entry.path(), module, fs::copy_options::overwrite_existing);
    const std::string ours = module + ".ours.wav";
    ASSERT_EQ(std::system(("'" + ToolPath() + "' wav '" + module + "' --seconds 60 --out '" + ours + "'").c_str()), 0)
        << name;
    ASSERT_EQ(std::system(("cd '" + dir + "' && openmpt123 --quiet --render --force --samplerate 44100 --no-float "
                           "--filter 2 --end-time 60 '" + name + "' >/dev/null 2>&1").c_str()),
              0)
        << name;
    const std::string theirs = module + ".wav";
    const std::string figures = Capture(wavcmp + " '" + ours + "' '" + theirs + "' 60");
    const Pcm oursPcm = ReadPcmWav(ours), theirPcm = ReadPcmWav(theirs);
    const double spectral = SpectralSimilarity(oursPcm, theirPcm, 60);
    const int oursFull = FullScaleSamples(oursPcm), theirFull = FullScaleSamples(theirPcm);
    EXPECT_GE(spectral, kSongSpectralBound) << name << ": " << figures;
    if (theirFull == 0) EXPECT_EQ(oursFull, 0) << name << ": full-scale samples where the reference has none";
    const double env = Field(figures, "env_corr");
    const double balance = Field(figures, "balance_corr");
    EXPECT_GE(env, 0.95) << name << ": " << figures;
    EXPECT_GE(Field(figures, "centroid_corr"), 0.95) << name << ": " << figures;
    const double oursSpread = std::strtod(Capture("/usr/bin/python3 " + spreadScript + " '" + ours + "'").c_str(), nullptr);
    const double theirSpread = std::strtod(Capture("/usr/bin/python3 " + spreadScript + " '" + theirs + "'").c_str(), nullptr);
    if (oursSpread > 0.02 && theirSpread > 0.02) {
      EXPECT_GE(balance, 0.8) << name << ": " << figures;
    }
    std::printf("%-28s spectral=%.4f (bound %.2f) full_scale=%d/%d %s", name.c_str(), spectral, kSongSpectralBound,
                oursFull, theirFull, figures.c_str());
  }
  EXPECT_GT(songs, 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantoris::test
