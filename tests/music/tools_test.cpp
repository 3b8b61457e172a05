// The music commands of vantoris-tool: wav renders and refuses cleanly; xm-info shows a module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/xm_builder.h"
#include "support/test_paths.h"

namespace vantoris::test {
namespace {

namespace fs = std::filesystem;

// The status is the tool's exit code, or -1 if it could not be started or did not exit normally.
struct ToolRun {
  int status;
  std::string output;  // stdout and stderr together
};

// Runs the tool through the shell, which splits the arguments, so callers put their own quotes
// around paths. The tool's error stream is joined to its output, which lets the tests count every
// line it prints.
ToolRun RunTool(const std::string& arguments) {
  ToolRun run{-1, ""};
  FILE* pipe = popen(("'" + ToolPath() + "' " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  // The pipe is read to its end first, so the tool has written everything before pclose waits for
  // it. pclose returns a wait status, from which the exit code still has to be taken.
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds the smallest song that sounds: one channel and four rows, with C-4 on instrument 1 in the
// first row. The three 0x80 bytes are packed cells with no fields, one for each empty row.
std::vector<uint8_t> SmallModule() {
  XmLayout layout;
  layout.channels = 1;
  layout.patterns[0].rows = 4;
  layout.patterns[0].packed = FullCell(49, 1, 0, 0, 0);
  layout.patterns[0].packed.insert(layout.patterns[0].packed.end(), {0x80, 0x80, 0x80});
  XmInstrumentLayout in;
  XmSampleLayout s;
  std::vector<int8_t> square;
  // One period of a square wave, looped over its whole length so that the note lasts. XM stores
  // samples as differences, hence the delta encoding.
  for (int i = 0; i < 64; ++i) square.push_back(i < 32 ? 100 : -100);
  s.data = DeltaEncode8(square);
  s.length = 64;
  s.type = 1;
  s.loopLength = 64;
  in.samples = {s};
  layout.instruments = {in};
  return BuildXm(layout);
}

TEST(WavCommand, RendersTheRequestedLength) {
  const std::string dir = MakeTempDir("wav");
  WriteFile(dir + "/song.xm", SmallModule());
  ToolRun run = RunTool("wav '" + dir + "/song.xm' --seconds 1.5 --rate 22050 --out '" + dir + "/out.wav'");
  ASSERT_EQ(run.status, 0) << run.output;
  // A 44-byte header, then 4 bytes a frame for two 16-bit channels: 1.5 s * 22050 = 33075 frames.
  EXPECT_EQ(fs::file_size(dir + "/out.wav"), 44u + 33075u * 4);
  // One pass of the order list by default: 4 rows at speed 6, 125 BPM = 24 ticks of 441 frames.
  run = RunTool("wav '" + dir + "/song.xm' --rate 22050 --out '" + dir + "/pass.wav'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(fs::file_size(dir + "/pass.wav"), 44u + 24u * 441 * 4);
  fs::remove_all(dir);
}

TEST(WavCommand, TheEmbeddedModuleRendersTheShowsLength) {
  const std::string dir = MakeTempDir("wav-embedded");
  // Without a module path the command renders the embedded one.
  ToolRun run = RunTool("wav --rate 8000 --out '" + dir + "/show.wav'");
  ASSERT_EQ(run.status, 0) << run.output;
  // The song clock runs a little slower than real time, so the render is at least 89.29 s long.
  auto bytes = fs::file_size(dir + "/show.wav");
  EXPECT_GE(bytes, 44u + static_cast<uintmax_t>(89.29 * 8000) * 4);
  EXPECT_LE(bytes, 44u + static_cast<uintmax_t>(100 * 8000) * 4);
  fs::remove_all(dir);
}

TEST(WavCommand, BadInputGivesOneLineAndNoFile) {
  const std::string dir = MakeTempDir("wav-bad");
  std::vector<uint8_t> broken = SmallModule();
  // Byte 68 of the header holds the channel count, which is the place the error messages name.
  broken[68] = 40;  // 40 channels
  WriteFile(dir + "/broken.xm", broken);
  broken[68] = 0;  // a module without channels has nothing to play
  WriteFile(dir + "/silent.xm", broken);
  struct Case {
    std::string arguments, expected;
  };
  // All the wav cases that name an output share a.wav, so one check after the loop covers them
  // all.
  const Case cases[] = {
      {"wav '" + dir + "/broken.xm' --out '" + dir + "/a.wav'", "40 channels"},
      {"wav '" + dir + "/missing.xm' --out '" + dir + "/a.wav'", "missing.xm"},
      {"wav '" + dir + "/broken.xm'", "--out"},
      {"wav --seconds lots --out '" + dir + "/a.wav'", "--seconds"},
      {"wav --rate 100 --out '" + dir + "/a.wav'", "--rate"},
      {"xm-info '" + dir + "/broken.xm'", "40 channels"},
      {"xm-info '" + dir + "/silent.xm'", "0 channels (byte 68)"},
      {"check '" + dir + "/silent.xm'", "0 channels (byte 68)"},
      {"wav '" + dir + "/silent.xm' --out '" + dir + "/a.wav'", "0 channels (byte 68)"},
  };
  for (const Case& c : cases) {
    ToolRun run = RunTool(c.arguments);
    EXPECT_NE(run.status, 0) << c.arguments;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    // Exactly one line break: the error is a single line, with no usage text after it.
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  }
  EXPECT_FALSE(fs::exists(dir + "/a.wav"));
  // A failed render must not leave a temporary file either. The search covers the whole path, so
  // the directory's own name must not contain the word.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().string().find("partial"), std::string::npos) << entry.path();
  fs::remove_all(dir);
}

// A module cut inside its sample data: check warns with the byte where the file ends; wav and
// xm-info say so in one line and go on with what is there.
TEST(MusicCommands, ATruncatedModuleIsNamedAndPlayed) {
  const std::string dir = MakeTempDir("truncated");
  std::vector<uint8_t> cut = SmallModule();
  // The sample data is the last thing in the file, so losing 20 bytes cuts into its 64 and leaves
  // the header, pattern and instrument whole.
  cut.resize(cut.size() - 20);
  WriteFile(dir + "/cut.xm", cut);
  // The text stops before the start byte of the sample data, which depends on the layout the
  // builder writes.
  const std::string where = "truncated: the file ends at byte " + std::to_string(cut.size()) +
                            ", inside the data of instrument 1 sample 0 (64 bytes declared from byte";
  const std::string commands[] = {
      "check '" + dir + "/cut.xm'",
      "wav '" + dir + "/cut.xm' --seconds 1 --out '" + dir + "/cut.wav'",
      "xm-info '" + dir + "/cut.xm'",
  };
  for (const std::string& command : commands) {
    ToolRun run = RunTool(command);
    // A cut module is a warning, not an error, so even check exits with 0.
    EXPECT_EQ(run.status, 0) << command << "\n" << run.output;
    EXPECT_NE(run.output.find("warning: " + where), std::string::npos) << run.output;
    size_t lines = 0;
    // Each search starts one past the last hit, so the loop counts every warning and catches one
    // that is printed twice.
    for (size_t at = run.output.find("warning:"); at != std::string::npos; at = run.output.find("warning:", at + 1))
      ++lines;
    EXPECT_EQ(lines, 1u) << run.output;
  }
  EXPECT_TRUE(fs::exists(dir + "/cut.wav"));
  fs::remove_all(dir);
}

TEST(XmInfoCommand, ShowsHeaderInstrumentsAndPatterns) {
  const std::string dir = MakeTempDir("xm-info");
  WriteFile(dir + "/song.xm", SmallModule());
  ToolRun run = RunTool("xm-info '" + dir + "/song.xm'");
  ASSERT_EQ(run.status, 0) << run.output;
  // The pieces are looked for one by one, so their order and the text between them are free.
  // Speed, tempo and the linear frequencies come from the builder's defaults, as SmallModule does
  // not set them; changing those defaults breaks this test.
  for (const char* expected : {"channels 1", "linear frequencies, speed 6, tempo 125 BPM", "orders: 0",
                               "instrument 01: 1 sample", "64 samples, loop forward 0+64", "pattern 0: 4 rows",
                               "00 | C-4 01 .. ...", "01 | ... .. .. ..."})
    EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantoris::test
