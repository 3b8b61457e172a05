// The compose command end to end: a score becomes a file that independent players accept, and a
// faulty score leaves whatever was at the output path untouched.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/test_paths.h"

namespace vantoris {
namespace {

// The status is the exit code, or -1 if the command could not be started or did not exit normally.
struct CommandResult {
  int status;
  std::string output;
};

// Standard error is folded into the output, so one string holds the messages of both streams. The
// redirection is appended to the text, so in a chain such as "cd x && tool" it applies to the last
// command only.
CommandResult RunCommand(const std::string& command) {
  CommandResult run{-1, ""};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool HaveProgram(const char* name) {
  return RunCommand(std::string("command -v ") + name + " >/dev/null").status == 0;
}

// Reads raw bytes. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The score's numbers fix the expected duration: the 8-row pattern is ordered twice, giving 16
// rows, and at tempo 125 a tick is 20 ms, so speed 6 makes a row 120 ms and the whole 1.92 s.
const char kScore[] =
    "module \"check\"\n"
    "channels 2\n"
    "speed 6\n"
    "tempo 125\n"
    "instrument 01 \"tone\"\n"
    "  volume-envelope 0:64 8:40 30:0\n"
    "  volume-sustain 1\n"
    "  sample\n"
    "    osc square duty 0.25\n"
    "    length 50\n"
    "    loop forward\n"
    "pattern a rows 8\n"
    "00 | C-4 01 40 ... | E-4 01 30 047\n"
    "04 | === .. .. ... | ... .. .. A04\n"
    "order a a\n";

// Each test gets its own directory with a good and a faulty score. The replaced text has the same
// length as the original, so only one character differs and the error's position stays
// predictable.
class ComposeCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir("compose-command");
    std::ofstream(dir_ + "/good.score") << kScore;
    std::string bad = kScore;
    bad.replace(bad.find("E-4 01 30"), 9, "E-4 01 3X");
    std::ofstream(dir_ + "/bad.score") << bad;
  }
  // The paths go to the shell unquoted, so the directory must not contain spaces.
  std::string Compose(const std::string& score, const std::string& out) {
    return test::ToolPath() + " compose " + dir_ + "/" + score + " -o " + dir_ + "/" + out;
  }
  std::string dir_;
};

TEST_F(ComposeCommandTest, WritesAModuleThatOtherPlayersLoad) {
  CommandResult run = RunCommand(Compose("good.score", "good.xm"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");
  std::string xm = ReadFile(dir_ + "/good.xm");
  ASSERT_GT(xm.size(), 336u);
  EXPECT_EQ(xm.substr(0, 17), "Extended Module: ");
  // The skip comes after the checks of the exit status and the file's first bytes, so those still
  // count where the player is not installed.
  if (!HaveProgram("openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
  CommandResult info = RunCommand("openmpt123 --info " + dir_ + "/good.xm");
  EXPECT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("FastTracker 2"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Channels...: 2"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Orders.....: 2"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Duration...: 00:01.920"), std::string::npos) << info.output;  // 16 rows of 120 ms
}

TEST_F(ComposeCommandTest, FaultyScoreReportsItsPositionAndKeepsTheOldFile) {
  std::ofstream(dir_ + "/kept.xm") << "previous";
  CommandResult run = RunCommand(Compose("bad.score", "kept.xm"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, dir_ + "/bad.score:13:30: bad volume '3X': expected a hex digit\n");
  EXPECT_EQ(ReadFile(dir_ + "/kept.xm"), "previous");
  // Nothing else is left beside it: no temporary under any name.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "good.score" || name == "bad.score" || name == "kept.xm") << entry.path();
  }
}

// Exit status 2 means the arguments are wrong, and 1 means the work failed. The cases lack an
// input, an output or the value of -o, or have two inputs or an unknown option.
TEST_F(ComposeCommandTest, UsageErrors) {
  const char* cases[] = {"", " -o x.xm", " good.score", " good.score -o", " a.score b.score -o x.xm", " --fast good.score -o x.xm"};
  for (const char* args : cases) {
    // Running inside the directory makes good.score resolve, so those cases can fail only because
    // of their arguments.
    CommandResult run = RunCommand("cd " + dir_ + " && " + test::ToolPath() + " compose" + args);
    EXPECT_EQ(run.status, 2) << args << ": " << run.output;
  }
  CommandResult missing = RunCommand(test::ToolPath() + " compose " + dir_ + "/none.score -o " + dir_ + "/none.xm");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output, "vantoris-tool compose: " + dir_ + "/none.score: No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/none.xm"));
}

}  // namespace
}  // namespace vantoris
