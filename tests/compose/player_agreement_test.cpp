// Composed modules play in our player, and our player and an independent one render the show's
// music alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

#include "offline/offline_render.h"
#include "compose/score_reader.h"
#include "support/test_paths.h"

namespace vantoris {
namespace {

// The checks here are EXPECT because ASSERT needs a function that returns void. A failed compose
// is therefore reported but still returns, and the caller has to test the vector for emptiness.
std::vector<uint8_t> ComposeShowMusic() {
  std::vector<uint8_t> xm;
  ScoreError error;
  EXPECT_TRUE(ComposeScoreFile(test::SourceDir() + "/src/data/music.score", xm, error)) << error.Text();
  return xm;
}

TEST(PlayerAgreementTest, ShowMusicPlaysInOurPlayer) {
  std::vector<uint8_t> xm = ComposeShowMusic();
  ASSERT_FALSE(xm.empty());
  OfflineSongRenderer renderer;
  std::string error;
  ASSERT_TRUE(renderer.Open(xm.data(), xm.size(), 44100, &error)) << error;
  ASSERT_NE(renderer.song(), nullptr);
  EXPECT_EQ(renderer.song()->channelCount, 8);
  EXPECT_EQ(renderer.song()->songLength, 15);
  // Four seconds from the intro: the pad sounds from the first row, not too loud.
  std::vector<int16_t> pcm(4 * 44100 * 2);
  // Render counts frames, while the buffer holds two values per frame, so 4 * 44100 frames fill
  // all 352800 values.
  renderer.Render(pcm.data(), 4 * 44100);
  int peak = 0;
  double energy = 0;
  for (int16_t v : pcm) {
    peak = std::max(peak, std::abs(static_cast<int>(v)));
    energy += static_cast<double>(v) * v;
  }
  double rms = std::sqrt(energy / pcm.size());
  EXPECT_GT(rms, 300.0);
  // A single value at 32767 or -32768 fails this, since both reach a peak of at least 32767.
  EXPECT_LT(peak, 32767);
}

// Runs the command through the shell and returns stdout and stderr merged, so that a failing step
// can print its own message. The status is the exit code, or -1 when the pipe can't be opened or
// the command did not exit normally.
std::string Capture(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // pclose waits for the command and yields a wait status, not an exit code: exit code 1 typically
  // arrives as 256 and has to be unpacked.
  int raw = pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

TEST(PlayerAgreementTest, ShowMusicRendersLikeOpenMpt) {
  if (test::SharedDir().empty()) GTEST_SKIP() << "the shared folder with wavcmp.py is absent";
  int status = 0;
  Capture("command -v openmpt123", status);
  if (status != 0) GTEST_SKIP() << "openmpt123 is not installed";
  Capture("/usr/bin/python3 -c 'import numpy'", status);
  if (status != 0) GTEST_SKIP() << "python3-numpy is not installed";

  std::string dir = test::MakeTempDir("player-agreement");
  std::string xm = dir + "/music.xm";
  Capture(test::ToolPath() + " compose " + test::SourceDir() + "/src/data/music.score -o " + xm, status);
  ASSERT_EQ(status, 0);
  // The first 24 s: intro, build and the first theme.
  std::string ours = Capture(test::ToolPath() + " wav " + xm + " --seconds 24 --out " + dir + "/ours.wav", status);
  ASSERT_EQ(status, 0) << ours;
  // Rate and length match our own render above, so the comparison covers the same 24 seconds.
  std::string theirs = Capture("openmpt123 --batch --quiet --samplerate 44100 --no-float --force --end-time 24 -o " +
                                   dir + "/theirs.wav " + xm,
                               status);
  ASSERT_EQ(status, 0) << theirs;
  std::string line = Capture("/usr/bin/python3 " + test::SharedDir() + "/tools/wavcmp.py " + dir + "/ours.wav " + dir +
                                 "/theirs.wav 24",
                             status);
  ASSERT_EQ(status, 0) << line;
  size_t at = line.find("env_corr=");
  ASSERT_NE(at, std::string::npos) << line;
  // The key "env_corr=" is 9 characters long, so the number starts at + 9. If no number follows,
  // atof gives 0 and the threshold below fails.
  double envelopeCorrelation = std::atof(line.c_str() + at + 9);
  EXPECT_GE(envelopeCorrelation, 0.95) << line;
}

}  // namespace
}  // namespace vantoris
