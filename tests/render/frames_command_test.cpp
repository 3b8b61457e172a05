#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/png_file.h"
#include "support/test_paths.h"

namespace vantoris {
namespace {

struct ToolRun {
  int status;
  std::string err;
};

ToolRun RunTool(const std::string& dir, const std::string& arguments) {
  const std::string errPath = dir + "/stderr.txt";
  const std::string command = test::ToolPath() + " frames " + arguments + " >/dev/null 2>" + errPath;
  const int raw = std::system(command.c_str());
  std::ifstream in(errPath);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(errPath);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(FramesCommandTest, BadInvocationsGiveOneLineAndWriteNothing) {
  const std::string dir = test::MakeTempDir("frames-bad");
  const std::string out = dir + "/out";
  {
    std::ofstream junk(dir + "/junk.bin", std::ios::binary);
    junk << "not a production";
  }
  struct Case {
    std::string arguments;
    int status;
    std::string says;
  } cases[] = {
      {"--at 0", 2, "--out"},
      {"--out " + out, 2, "--at"},
      {"--at 0,,5 --out " + out, 2, "''"},
      {"--at -5 --out " + out, 2, "'-5'"},
      {"--at 12x --out " + out, 2, "'12x'"},
      {"--at 0 --size 640x481 --out " + out, 2, "640x481"},
      {"--at 0 --frobnicate --out " + out, 2, "--frobnicate"},
      {"--at 0 --out", 2, "--out needs a value"},
      {"--at 0 --production " + dir + "/absent.bin --out " + out, 1, "absent.bin: cannot read"},
      {"--at 0 --production " + dir + "/junk.bin --out " + out, 1, "junk.bin: error:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = RunTool(dir, c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(FramesCommandTest, WritesOnePictureOfTheShowPerClockTime) {
  const std::string dir = test::MakeTempDir("frames-good");
  const ToolRun run = RunTool(dir, "--at 0,5000,60215 --size 320x240 --out " + dir + "/out");
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"frame_000000.png", "frame_005000.png", "frame_060215.png"}) {
    PngImage image;
    std::string error;
    ASSERT_TRUE(ReadPng(dir + "/out/" + name, &image, &error)) << error;
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 240);
  }
  // Only the pictures: no temporary files are left.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/out")) files += entry.is_regular_file();
  EXPECT_EQ(files, 3);
}

}  // namespace
}  // namespace vantoris
