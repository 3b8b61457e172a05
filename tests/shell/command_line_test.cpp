/*
 * Checks how the program's arguments select window size, full screen and the help or version
 * request. ParseLine splits a line at white space and hands the words to ParseCommandLine, which
 * the table of cases then checks. Two further tests build argument arrays directly, for what a
 * split line cannot express: arguments holding spaces, and FindInfoRequest, which matches whole
 * arguments where ParseCommandLine looks for substrings.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/command_line.h"

namespace vantoris {
namespace {

struct CommandLineCase {
  const char* line;
  int width, height;
  bool fullScreen;
};

// googletest finds this by its name and parameter type, and uses it to show a case as its quoted
// line.
void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << '"' << c.line << '"'; }

// The options of a line as a shell passes it without quotes: each word one argument.
ShowOptions ParseLine(const char* line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  // The pointers lead into the strings of words, so they are taken only once that vector has
  // stopped growing; a reallocation would leave them dangling. An empty line gives a count of 0,
  // which must still produce the defaults.
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, PicksSizeAndDisplay) {
  const CommandLineCase& c = GetParam();
  const ShowOptions options = ParseLine(c.line);
  EXPECT_EQ(options.width, c.width) << c.line;
  EXPECT_EQ(options.height, c.height) << c.line;
  EXPECT_EQ(options.fullScreen, c.fullScreen) << c.line;
}

// The options -m0, -m2 and -m3 select 320 x 240, 800 x 600 and 1024 x 768. The size 640 x 480 is
// what remains when none of them is found, as with "-m 2", which arrives as two words.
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

TEST(CommandLineArgumentsTest, OptionsAreFoundInAnyArgumentButNeverAcrossTwo) {
  const char* argv[] = {"/tmp/-m3/vantoris", "-windowed", "extra words"};
  const ShowOptions options = ParseCommandLine(3, argv);
  EXPECT_EQ(options.width, 1024);
  EXPECT_FALSE(options.fullScreen);
  // An argument holding spaces is searched whole.
  const char* spaced[] = {"vantoris", "extra -m2 words"};
  EXPECT_EQ(ParseCommandLine(2, spaced).width, 800);
  // Separate arguments do not run together into an option.
  const char* split[] = {"vantoris", "-m", "2", "-", "m3"};
  // Joined without a gap, these would contain both -m2 and -m3 and give a width of 1024; 640 shows
  // that neither was found.
  EXPECT_EQ(ParseCommandLine(5, split).width, 640);
}

TEST(CommandLineInfoTest, HelpAndVersionAreWholeArgumentsAfterTheProgram) {
  struct Case {
    std::vector<const char*> argv;
    InfoRequest expected;
  };
  // The first match decides, so --version before --help gives kVersion. The program's own path is
  // passed over, unlike in ParseCommandLine, and --helpme does not count as --help.
  const Case cases[] = {
      {{"vantoris"}, InfoRequest::kNone},
      {{"vantoris", "--help"}, InfoRequest::kHelp},
      {{"vantoris", "-m2", "--version"}, InfoRequest::kVersion},
      {{"vantoris", "--version", "--help"}, InfoRequest::kVersion},
      {{"/srv/--help/vantoris", "-m2"}, InfoRequest::kNone},
      {{"vantoris", "--helpme", "-help"}, InfoRequest::kNone},
  };
  for (const Case& c : cases) {
    // The pointer difference is the index of the failing case in the table.
    EXPECT_EQ(FindInfoRequest(static_cast<int>(c.argv.size()), c.argv.data()), c.expected)
        << "case " << &c - cases;
  }
}

}  // namespace
}  // namespace vantoris
