// The command-line surface every subcommand shares: --help on standard output with exit 0, usage
// errors with exit 2 and one prefixed line, and output that cannot be written is a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <sstream>

#include "support/tool_run.h"

namespace vantoris {
namespace {

namespace fs = std::filesystem;

class ToolCommandLine : public testing::Test {
 protected:
  void SetUp() override { dir_ = test::MakeTempDir("tool-command-line"); }
  void TearDown() override { fs::remove_all(dir_); }
  // The commands 'help' lists.
  std::vector<std::string> Commands() {
    const test::ToolRun help = test::RunTool(dir_, "help");
    std::vector<std::string> names;
    std::istringstream lines(help.out.substr(help.out.find("commands:")));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && line.size() > 2 && line[0] == ' ') {
      std::istringstream words(line);
      std::string name;
      words >> name;
      if (name != "help") names.push_back(name);
    }
    return names;
  }
  std::string dir_;
};

TEST_F(ToolCommandLine, EveryCommandAnswersHelp) {
  const std::vector<std::string> commands = Commands();
  ASSERT_GE(commands.size(), 9u);
  for (const std::string& command : commands) {
    for (const char* flag : {"--help", "-h"}) {
      SCOPED_TRACE(command + " " + flag);
      const test::ToolRun run = test::RunTool(dir_, command + " " + flag);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out.rfind("usage: vantoris-tool " + command + " ", 0), 0u) << run.out;
      EXPECT_EQ(run.err, "");
    }
  }
  for (const char* asks : {"--help", "-h", "help"}) {
    const test::ToolRun run = test::RunTool(dir_, asks);
    EXPECT_EQ(run.status, 0) << asks;
    EXPECT_NE(run.out.find("commands:"), std::string::npos) << asks;
  }
  const test::ToolRun version = test::RunTool(dir_, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("vantoris-tool ", 0), 0u) << version.out;
}

TEST_F(ToolCommandLine, UsageErrorsExitTwoWithOnePrefixedLine) {
  for (const std::string& command : Commands()) {
    SCOPED_TRACE(command);
    const test::ToolRun run = test::RunTool(dir_, command + " --no-such-option");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(test::Lines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("vantoris-tool " + command + ": ", 0), 0u) << run.err;
  }
  const test::ToolRun unknown = test::RunTool(dir_, "frobnicate");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "vantoris-tool: unknown command 'frobnicate' (try 'vantoris-tool help')\n");
}

// A full disk on standard output is a failure, not a silent success.
TEST_F(ToolCommandLine, StandardOutputThatCannotBeWrittenIsAFailure) {
  const std::string full = dir_ + "/full";
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "mknod is refused here (not root?)";
  const std::string module = test::SourceDir() + "/src/data/music.score";
  ASSERT_EQ(test::RunTool(dir_, "compose " + module + " -o music.xm").status, 0);
  ASSERT_EQ(test::RunTool(dir_, "compile " + test::SourceDir() + "/src/data/show.yaml -o show.bin").status, 0);
  const struct {
    const char* command;
    std::string arguments;
  } cases[] = {
      {"dump", "dump show.bin"},
      {"xm-info", "xm-info music.xm"},
      {"check", "check show.bin"},
      {"check", "check music.xm"},
      {nullptr, "help"},
      {nullptr, "--version"},
      {"wav", "wav --seconds 0.1 --out -"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const test::ToolRun run = test::RunTool(dir_, c.arguments, full);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(test::Lines(run.err), 1) << run.err;
    const std::string prefix = c.command ? std::string("vantoris-tool ") + c.command + ": " : "vantoris-tool: ";
    EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace vantoris
