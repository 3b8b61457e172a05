// The message bar's lines: messages wrapped at spaces to the bar's width, in order, and a count of
// the messages that do not fit.
#include <gtest/gtest.h>

#include "preview/overlay.h"

namespace vantoris::preview {
namespace {

// Ten pixels a character, so that widths are easy to read.
int TenPerCharacter(const std::string& text) { return 10 * static_cast<int>(text.size()); }

struct WrapCase {
  const char* name;
  std::vector<std::string> messages;
  int width;
  size_t maxLines;
  std::vector<std::string> expected;
};

class WrapMessagesTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapMessagesTest, Lines) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(WrapMessages(c.messages, c.width, c.maxLines, TenPerCharacter), c.expected);
}

const WrapCase kCases[] = {
    {"ShortMessagesOneLineEach", {"a:1: one", "a:2: two"}, 200, 6, {"a:1: one", "a:2: two"}},
    {"WrappedAtSpaces", {"a:1: error: unknown object type 'box'"}, 160,
     6, {"a:1: error:", "unknown object", "type 'box'"}},
    {"AWordWiderThanTheLineIsCut", {"abcdefghijkl mn"}, 50, 6, {"abcde", "fghij", "kl mn"}},
    {"TheRestIsCounted", {"one", "two", "three", "four", "five"}, 100, 3, {"one", "two", "... and 3 more messages"}},
    {"OneMoreIsSingular", {"one", "two", "three"}, 100, 3, {"one", "two", "three"}},
    {"ALongSecondMessageIsCountedWhole", {"one", "two words here"}, 60, 3, {"one", "... and 1 more message"}},
    {"TheFirstMessageShowsItsStart", {"aaa bbb ccc ddd", "next"}, 30, 3, {"aaa", "bbb", "... and 1 more message"}},
};

INSTANTIATE_TEST_SUITE_P(Table, WrapMessagesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// The real font's measure: a longer text is wider, and nothing is wider than the bar allows.
TEST(WrapMessagesFont, FitsTheMeasuredWidth) {
  const std::string message =
      "show.yaml:12:7: warning: distort entry (twirl) of slot 2 starting 4:0: no capture of slot 2 is drawn before "
      "it when it starts (7296 ms); it shows an empty slot (black) or a stale picture";
  EXPECT_GT(OverlayTextWidth("a longer text"), OverlayTextWidth("short"));
  const std::vector<std::string> lines = WrapMessages({message}, 300, 10, OverlayTextWidth);
  ASSERT_GT(lines.size(), 2u);
  std::string joined;
  for (const std::string& line : lines) {
    EXPECT_LE(OverlayTextWidth(line), 300) << line;
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(joined, message);
}

}  // namespace
}  // namespace vantoris::preview
