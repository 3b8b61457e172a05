#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "shell/command_line.h"

namespace vantoris {
namespace {

struct CommandLineCase {
  const char* line;
  int width, height;
  bool fullScreen;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, PicksSizeAndDisplay) {
  const CommandLineCase& c = GetParam();
  const ShowOptions options = ParseCommandLine(c.line);
  EXPECT_EQ(options.width, c.width) << c.line;
  EXPECT_EQ(options.height, c.height) << c.line;
  EXPECT_EQ(options.fullScreen, c.fullScreen) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineTest,
    testing::Values(
        CommandLineCase{"", 640, 480, true},
        CommandLineCase{"vantoris", 640, 480, true},
        CommandLineCase{"vantoris -m0", 320, 240, true},
        CommandLineCase{"vantoris -m2", 800, 600, true},
        CommandLineCase{"vantoris -m3", 1024, 768, true},
        // Later sizes win whatever their order on the line.
        CommandLineCase{"vantoris -m2 -m0", 800, 600, true},
        CommandLineCase{"vantoris -m0 -m2", 800, 600, true},
        CommandLineCase{"vantoris -m3 -m0", 1024, 768, true},
        CommandLineCase{"vantoris -m0 -m2 -m3", 1024, 768, true},
        CommandLineCase{"vantoris -windowed", 640, 480, false},
        CommandLineCase{"vantoris -windowed -m3 -m2", 1024, 768, false},
        // Plain substrings of the whole line: inside the program's path, glued to other text.
        CommandLineCase{"/home/show/-m2/vantoris", 800, 600, true},
        CommandLineCase{"/opt/x-windowed/vantoris -m0", 320, 240, false},
        CommandLineCase{"vantoris--m3", 1024, 768, true},
        CommandLineCase{"vantoris -m2x -windowedly", 800, 600, false},
        // Case matters, and near misses select nothing.
        CommandLineCase{"vantoris -M2 -WINDOWED", 640, 480, true},
        CommandLineCase{"vantoris -m1 -m 2 -window", 640, 480, true}));

TEST(CommandLineJoinTest, ArgumentsJoinWithSpacesProgramPathFirst) {
  const char* argv[] = {"/tmp/-m3/vantoris", "-windowed", "extra words"};
  const std::string line = JoinCommandLine(3, argv);
  EXPECT_EQ(line, "/tmp/-m3/vantoris -windowed extra words");
  const ShowOptions options = ParseCommandLine(line);
  EXPECT_EQ(options.width, 1024);
  EXPECT_FALSE(options.fullScreen);
  // Separate arguments do not run together into an option.
  const char* split[] = {"vantoris", "-m", "2"};
  EXPECT_EQ(ParseCommandLine(JoinCommandLine(3, split)).width, 640);
}

TEST(CommandLineInfoTest, HelpAndVersionAreWholeArgumentsAfterTheProgram) {
  struct Case {
    std::vector<const char*> argv;
    InfoRequest expected;
  };
  const Case cases[] = {
      {{"vantoris"}, InfoRequest::kNone},
      {{"vantoris", "--help"}, InfoRequest::kHelp},
      {{"vantoris", "-m2", "--version"}, InfoRequest::kVersion},
      {{"vantoris", "--version", "--help"}, InfoRequest::kVersion},
      {{"/srv/--help/vantoris", "-m2"}, InfoRequest::kNone},
      {{"vantoris", "--helpme", "-help"}, InfoRequest::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindInfoRequest(static_cast<int>(c.argv.size()), c.argv.data()), c.expected)
        << JoinCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
  }
}

}  // namespace
}  // namespace vantoris
