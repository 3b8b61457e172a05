// The compile, dump and check commands on real files: the embedded show goes through dump and
// compile unchanged, a faulty source writes nothing and says where it is wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "data/embedded.h"
#include "support/test_paths.h"

namespace vantoris {
namespace {

// The status stays -1 when the command could not be started or did not exit normally, so it
// matches neither the 0 nor the 1 the tests expect.
struct CommandRun {
  int status = -1;
  std::string output;  // stdout and stderr
};

// Runs the command through the shell and waits for it to finish. Paths are pasted in unquoted, so
// they must hold no spaces or shell characters.
CommandRun Execute(const std::string& command) {
  CommandRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  // Called after the pipe has been read to its end, so the command is never cut off while still
  // writing. The result is a wait status, from which the exit code must be extracted.
  int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// A file that cannot be opened reads as an empty string, the same as an empty file. Tests that
// compare two files have to rule that out themselves.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a command reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

class AuthoringCommands : public testing::Test {
 protected:
  void SetUp() override { dir_ = test::MakeTempDir("authoring"); }
  std::string dir_;
};

// Covers the round trip from blob to YAML and back, byte for byte, then has check accept the
// result. ASSERT stops at the first failed command, since the later ones need its output file.
TEST_F(AuthoringCommands, DumpThenCompileGivesTheEmbeddedShowBack) {
  const std::string blob(reinterpret_cast<const char*>(productionData.data), productionData.size);
  WriteFile(dir_ + "/show.bin", blob);
  CommandRun dump = Execute(test::ToolPath() + " dump " + dir_ + "/show.bin -o " + dir_ + "/show.yaml");
  ASSERT_EQ(dump.status, 0) << dump.output;
  CommandRun compile = Execute(test::ToolPath() + " compile " + dir_ + "/show.yaml -o " + dir_ + "/again.bin");
  ASSERT_EQ(compile.status, 0) << compile.output;
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary blobs.
  EXPECT_TRUE(ReadFile(dir_ + "/again.bin") == blob);
  CommandRun check = Execute(test::ToolPath() + " check " + dir_ + "/again.bin");
  EXPECT_EQ(check.status, 0) << check.output;
}

TEST_F(AuthoringCommands, AFaultySourceWritesNothing) {
  WriteFile(dir_ + "/bad.yaml", "scenes:\n  - objects:\n      - {type: cube, texture: nowhere}\n");
  // Existing content makes the test stronger: overwriting, truncating or deleting the file would
  // each show in the last check.
  WriteFile(dir_ + "/out.bin", "old");
  CommandRun run = Execute(test::ToolPath() + " compile " + dir_ + "/bad.yaml -o " + dir_ + "/out.bin");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, dir_ + "/bad.yaml:3:31: error: no texture is named 'nowhere'\n");
  EXPECT_EQ(ReadFile(dir_ + "/out.bin"), "old");
}

// Here the texture is given by number, which yields only a warning; --strict turns that into exit
// status 1 and no output.
TEST_F(AuthoringCommands, StrictRefusesWarnings) {
  WriteFile(dir_ + "/warn.yaml", "scenes:\n  - objects:\n      - {type: cube, texture: 9}\n");
  CommandRun run = Execute(test::ToolPath() + " compile --strict " + dir_ + "/warn.yaml -o " + dir_ + "/out.bin");
  EXPECT_EQ(run.status, 1) << run.output;
  // Column 9 is the opening brace, so the warning points at the object and not at the texture
  // value.
  EXPECT_NE(run.output.find("warn.yaml:3:9: warning: unnamed scene, unnamed object: names texture 9"),
            std::string::npos)
      << run.output;
  // No file was put there beforehand, so empty means absent or without content.
  EXPECT_TRUE(ReadFile(dir_ + "/out.bin").empty());
}

// The show's own source uses musical positions; without --module the tool times them by the
// music it carries, says so once, and gives the embedded blob.
TEST_F(AuthoringCommands, CompileWithoutModuleUsesTheShowsMusic) {
  CommandRun run = Execute(test::ToolPath() + " compile " + test::SourceDir() + "/src/data/show.yaml -o " + dir_ +
                           "/show.bin");
  ASSERT_EQ(run.status, 0) << run.output;
  // Output holds stdout and stderr together, so this exact match shows that the notice appears
  // once and alone.
  EXPECT_EQ(run.output, "vantoris-tool compile: no --module given: musical positions are timed by the show's own music\n");
  const std::string blob(reinterpret_cast<const char*>(productionData.data), productionData.size);
  EXPECT_TRUE(ReadFile(dir_ + "/show.bin") == blob);
}

TEST_F(AuthoringCommands, CheckAndDumpNameTheByteOffsetOfATruncatedBlob) {
  std::string blob(reinterpret_cast<const char*>(productionData.data), productionData.size);
  // Half the blob keeps a genuine beginning, so reading has to fail part-way through the data.
  blob.resize(blob.size() / 2);
  WriteFile(dir_ + "/cut.bin", blob);
  CommandRun check = Execute(test::ToolPath() + " check " + dir_ + "/cut.bin");
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.output.find("error: "), std::string::npos) << check.output;
  EXPECT_NE(check.output.find("at byte offset"), std::string::npos) << check.output;
  // Without -o no file is named for the dump; only the status and the message matter here.
  CommandRun dump = Execute(test::ToolPath() + " dump " + dir_ + "/cut.bin");
  EXPECT_EQ(dump.status, 1);
  EXPECT_NE(dump.output.find("at byte offset"), std::string::npos) << dump.output;
}

// The texture operations' pictures in the format's documentation are what the tool draws now.
TEST_F(AuthoringCommands, TheDocumentedOperationPicturesAreTheToolsOwn) {
  const std::string script = test::SourceDir() + "/scripts/texture-op-pictures";
  CommandRun run = Execute(script + " " + dir_ + " " + test::ToolPath());
  // Only a failure that mentions OpenGL skips the test; any other failed run reaches the assertion
  // below and fails.
  if (run.status != 0 && run.output.find("OpenGL") != std::string::npos)
    GTEST_SKIP() << "no headless OpenGL: " << run.output;
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* name : {"cells", "cells-dense", "cells-rgb", "clear", "text", "colorize"}) {
    SCOPED_TRACE(name);
    const std::string drawn = ReadFile(dir_ + "/op-" + name + ".png");
    // Without this check, two missing files would both read as empty and compare equal.
    ASSERT_FALSE(drawn.empty());
    EXPECT_TRUE(drawn == ReadFile(test::SourceDir() + "/docs/images/op-" + name + ".png"))
        << "run scripts/texture-op-pictures to draw docs/images again";
  }
}

}  // namespace
}  // namespace vantoris
