// The command-line surface every subcommand shares: --help on standard output with exit 0, usage
// errors with exit 2 and one prefixed line, and output that cannot be written is a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/tool_run.h"

namespace vantoris {
namespace {

namespace fs = std::filesystem;

// Each test drives the tool through test::RunTool and judges it by what comes back: the exit
// status and the text of its two output streams. The fixture gives every test its own folder, in
// which relative names in the arguments resolve, so one run can read what an earlier run in the
// same test wrote. The list of commands is taken from the tool's own help text, which brings a
// newly listed command under the shared checks without an edit here.
class ToolCommandLine : public testing::Test {
 protected:
  void SetUp() override { dir_ = test::MakeTempDir("tool-command-line"); }
  void TearDown() override { fs::remove_all(dir_); }
  // The commands 'help' lists.
  std::vector<std::string> Commands() {
    const test::ToolRun help = test::RunTool(dir_, "help");
    std::vector<std::string> names;
    // Without a "commands:" heading, find gives npos and substr throws, which fails the test
    // instead of yielding an empty list.
    std::istringstream lines(help.out.substr(help.out.find("commands:")));
    std::string line;
    std::getline(lines, line);
    // The first getline dropped the heading itself; the list then ends at the first line that is
    // blank, very short or not indented.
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
  // A floor on the count, because a list parsed as empty would let the loop below pass without
  // testing anything.
  ASSERT_GE(commands.size(), 9u);
  for (const std::string& command : commands) {
    for (const char* flag : {"--help", "-h"}) {
      SCOPED_TRACE(command + " " + flag);
      const test::ToolRun run = test::RunTool(dir_, command + " " + flag);
      EXPECT_EQ(run.status, 0) << run.err;
      // rfind with position 0 can only match at the start, so this is a prefix test. The space
      // after the command keeps a longer name that begins alike from matching.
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
  // There is no command to name in the prefix here, so the unknown word is quoted in the message
  // instead.
  EXPECT_EQ(unknown.err, "vantoris-tool: unknown command 'frobnicate' (try 'vantoris-tool help')\n");
}

// A full disk on standard output is a failure, not a silent success.
TEST_F(ToolCommandLine, StandardOutputThatCannotBeWrittenIsAFailure) {
  const std::string full = dir_ + "/full";
  // On Linux, character device 1:7 is the one behind /dev/full: each write to it fails with
  // ENOSPC. Creating a node needs privileges, hence the skip.
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "mknod is refused here (not root?)";
  const std::string module = test::SourceDir() + "/src/data/music.score";
  // The cases below read these two files, so they are made first, on a working disk; otherwise a
  // missing input could also give exit 1.
  ASSERT_EQ(test::RunTool(dir_, "compose " + module + " -o music.xm").status, 0);
  ASSERT_EQ(test::RunTool(dir_, "compile " + test::SourceDir() + "/src/data/show.yaml -o show.bin").status, 0);
  const struct {
    // Null where the message carries no command name, as for help and --version.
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
    // The third argument sends standard output to the full device, while standard error is still
    // captured for the checks.
    const test::ToolRun run = test::RunTool(dir_, c.arguments, full);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(test::Lines(run.err), 1) << run.err;
    const std::string prefix = c.command ? std::string("vantoris-tool ") + c.command + ": " : "vantoris-tool: ";
    EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  }
}

// Inputs that are not what they seem each get one clear line: raw bytes in a message are escaped,
// nesting too deep is named, and a file that is no production is not called a damaged one.
TEST_F(ToolCommandLine, InputsThatAreNotWhatTheySeemGetOneClearLine) {
  // The bytes are a, colon, space, quote, backslash, 0x8B, quote. Counted from 1, the expected
  // column 7 is the closing quote, just past the bad escape.
  std::ofstream(dir_ + "/escape.yaml", std::ios::binary) << "a: \"\\\x8b\"\n";
  std::ofstream(dir_ + "/deep.yaml") << std::string(100000, '[') << std::string(100000, ']') << "\n";
  // Only the eight-byte PNG signature, with no image after it.
  std::ofstream(dir_ + "/picture.png", std::ios::binary) << "\x89PNG\r\n\x1a\n";
  std::ofstream(dir_ + "/empty.bin");
  const struct {
    // The shell expands these: printf turns \377 into the byte 0xFF, giving a folder that does not
    // exist, and the message must show that byte as the four characters \xff.
    std::string arguments;
    std::string says;
  } cases[] = {
      {"compile escape.yaml -o out.bin", "escape.yaml:1:7: error: unknown escape character: \\x8b"},
      {"compile deep.yaml -o out.bin", "lists and maps are nested deeper than 499 levels"},
      {"wav --seconds 0.1 --out \"$(printf 'a\\377b')/out.wav\"", "a\\xffb/out.wav: cannot write"},
      {"check picture.png", "vantoris-tool check: picture.png: is neither a production nor an XM module"},
      {"check empty.bin", "vantoris-tool check: empty.bin: is neither a production nor an XM module (it is empty)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const test::ToolRun run = test::RunTool(dir_, c.arguments);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(test::Lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Works whether char is signed or not: a byte such as 0x8B is either negative and below 0x20,
    // or 139 and above 0x7E.
    for (char byte : run.err) EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << "a raw byte in " << run.err;
  }
}

// frames removes a folder it made when it fails, and says when the folder holds frames of an
// earlier run that this one does not write; video --frames-dir does the same.
TEST_F(ToolCommandLine, FrameFoldersAreRemovedOnFailureAndEarlierFramesAreNoted) {
  std::ofstream(dir_ + "/junk.bin") << "\x02not a production";
  const test::ToolRun refused = test::RunTool(dir_, "frames --at 0 --production junk.bin --out new/pictures");
  EXPECT_EQ(refused.status, 1);
  // Checking the outer folder covers both levels, since neither new nor new/pictures existed
  // before the run.
  EXPECT_FALSE(fs::exists(dir_ + "/new")) << "the folders it made stay";
  const test::ToolRun refusedVideo = test::RunTool(dir_, "video --production junk.bin --frames-dir made");
  EXPECT_EQ(refusedVideo.status, 1);
  EXPECT_FALSE(fs::exists(dir_ + "/made"));

  // Of these two frames, a run at time 100 overwrites the first and must leave the second, so the
  // note counts 1.
  fs::create_directories(dir_ + "/old");
  std::ofstream(dir_ + "/old/frame_000100.png") << "earlier";
  std::ofstream(dir_ + "/old/frame_000200.png") << "earlier";
  const test::ToolRun frames = test::RunTool(dir_, "frames --size 64x48 --at 100 --out old");
  EXPECT_EQ(frames.status, 0) << frames.err;
  EXPECT_EQ(frames.err, "vantoris-tool frames: note: old holds 1 frame of an earlier run that this one does not write "
                        "(frame_000200.png), left as they are\n");
  // The old text is gone, so the frame of the same name really was replaced and rightly left out
  // of the count.
  EXPECT_NE(test::ReadWhole(dir_ + "/old/frame_000100.png"), "earlier");
  // This relies on the frames run above: both files now predate the video run, which writes
  // neither, so it counts 2 and names just the first.
  const test::ToolRun video = test::RunTool(dir_, "video --size 64x48 --to 100 --frames-dir old");
  EXPECT_EQ(video.status, 0) << video.err;
  EXPECT_NE(video.err.find("vantoris-tool video: note: old holds 2 frames of an earlier run that this one does not "
                           "write (frame_000100.png, ...), left as they are\n"),
            std::string::npos)
      << video.err;
  // A stale request for many pieces is lowered to what the frames and processors allow.
  const test::ToolRun jobs = test::RunTool(dir_, "video --size 64x48 --to 500 --jobs 64 --frames-dir jobs");
  // Lowering the number of jobs is reported on standard error but does not fail the run.
  EXPECT_EQ(jobs.status, 0) << jobs.err;
  EXPECT_NE(jobs.err.find("vantoris-tool video: --jobs 64 lowered to 1 ("), std::string::npos) << jobs.err;
}

}  // namespace
}  // namespace vantoris
