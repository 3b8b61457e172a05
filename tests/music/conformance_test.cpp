// Conformance with an independent player: every shared song rendered for 60 s by vantoris-tool
// and by Debian's openmpt123 must agree in loudness envelope, in pitch and timbre over time (the
// spectral centroid of each 50 ms window) and, where both move the sound between the speakers,
// in stereo balance.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_paths.h"

namespace vantoris::test {
namespace {

namespace fs = std::filesystem;

std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

double Field(const std::string& text, const std::string& name) {
  size_t at = text.find(name + "=");
  if (at == std::string::npos) return -2;
  return std::strtod(text.c_str() + at + name.size() + 1, nullptr);  // "nan" reads as NaN
}

// The spread of the left/right balance over 50 ms windows: near 0 for a centred render.
const char* kBalanceSpread =
    "import sys, wave, numpy as np\n"
    "w = wave.open(sys.argv[1]); k = w.getframerate() // 20\n"
    "x = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(float).reshape(-1, 2)\n"
    "m = len(x) // k; e = np.sqrt((x[:m * k].reshape(m, k, 2) ** 2).mean(axis=1))\n"
    "loud = e.sum(axis=1) > 0.05 * e.sum(axis=1).mean()\n"
    "b = (e[:, 0] - e[:, 1]) / (e[:, 0] + e[:, 1] + 1e-9)\n"
    "print(float(np.std(b[loud])) if loud.any() else 0.0)\n";

TEST(Conformance, SharedSongsAgreeWithOpenmpt) {
  if (SharedDir().empty()) GTEST_SKIP() << "../shared is absent";
  if (std::system("command -v openmpt123 >/dev/null 2>&1") != 0) GTEST_SKIP() << "openmpt123 is not installed";
  if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-numpy is missing";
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
    const double env = Field(figures, "env_corr");
    const double balance = Field(figures, "balance_corr");
    EXPECT_GE(env, 0.95) << name << ": " << figures;
    EXPECT_GE(Field(figures, "centroid_corr"), 0.95) << name << ": " << figures;
    const double oursSpread = std::strtod(Capture("/usr/bin/python3 " + spreadScript + " '" + ours + "'").c_str(), nullptr);
    const double theirSpread = std::strtod(Capture("/usr/bin/python3 " + spreadScript + " '" + theirs + "'").c_str(), nullptr);
    if (oursSpread > 0.02 && theirSpread > 0.02) {
      EXPECT_GE(balance, 0.8) << name << ": " << figures;
    }
    std::printf("%s: %s", name.c_str(), figures.c_str());
  }
  EXPECT_GT(songs, 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantoris::test
