// A pattern printed by `vantoris-tool xm-info` pastes into a score and composes to the same cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

#include "compose/score_reader.h"
#include "support/test_paths.h"

namespace vantoris {
namespace {

// Runs a shell command and returns what it prints on standard output; standard error is not
// collected. The status is the exit code, or -1 when the command cannot be started or does not
// exit normally.
std::string Capture(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buffer[1024];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  int raw = pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

TEST(XmInfoPasteTest, PrintedPatternComposesToTheSameCells) {
  std::string scorePath = test::SourceDir() + "/src/data/music.score";
  std::ifstream file(scorePath);
  std::string score((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  XmModule original;
  ScoreError error;
  ASSERT_TRUE(ReadScore(score, scorePath, "", original, error)) << error.Text();

  std::string dir = test::MakeTempDir("xm-info-paste");
  int status = 0;
  Capture(test::ToolPath() + " compose " + scorePath + " -o " + dir + "/music.xm", status);
  ASSERT_EQ(status, 0);
  std::string info = Capture(test::ToolPath() + " xm-info " + dir + "/music.xm", status);
  ASSERT_EQ(status, 0) << info;

  // The rows xm-info prints for pattern 3, every one of its 64 rows.
  std::istringstream lines(info);
  std::string line, pasted;
  bool inPattern = false;
  int rows = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("pattern ", 0) == 0) {
      // The colon keeps a number such as 30 from matching. Pattern 3 has to be the one the score
      // calls build2, or the rows are pasted over a different pattern.
      inPattern = line.rfind("pattern 3:", 0) == 0;
      continue;
    }
    if (inPattern && !line.empty() && line[0] >= '0' && line[0] <= '9') {
      pasted += line + "\n";
      ++rows;
    } else {
      // The first line that is not a row closes the section, so later lines that start with a
      // digit are not collected.
      inPattern = false;
    }
  }
  ASSERT_EQ(rows, 64) << info;

  // The score with that pattern's own rows replaced by the printed ones.
  size_t start = score.find("pattern build2\n");
  ASSERT_NE(start, std::string::npos);
  start += std::string("pattern build2\n").size();
  size_t end = score.find("\npattern ", start);
  ASSERT_NE(end, std::string::npos);
  // Both headers stay: start lies just past build2's own, and end is the newline before the next
  // one. The + 1 drops that newline because the pasted text brings its own.
  std::string edited = score.substr(0, start) + pasted + score.substr(end + 1);
  // If the printed rows equalled the source text, the comparison below would prove nothing about
  // the printed form.
  ASSERT_NE(edited, score);
  XmModule reread;
  ASSERT_TRUE(ReadScore(edited, "edited.score", "", reread, error)) << error.Text();
  ASSERT_EQ(reread.patterns.size(), original.patterns.size());
  for (size_t p = 0; p < original.patterns.size(); ++p)
    EXPECT_EQ(reread.patterns[p].cells, original.patterns[p].cells) << "pattern " << p;
}

}  // namespace
}  // namespace vantoris
