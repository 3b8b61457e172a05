// Every input path refuses, before reading, what is not a regular file (a folder, a device that
// never ends, a FIFO nobody writes) and what is larger than its kind allows: one line, exit 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "data/embedded.h"
#include "io/input_file.h"
#include "support/tool_run.h"

namespace vantoris {
namespace {

namespace fs = std::filesystem;

class InputLimits : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir("input-limits");
    fs::create_directory(dir_ + "/folder");
    ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
    zero_ = mknod((dir_ + "/zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    // Sparse files: large by their size, nothing on disk.
    for (auto [name, size] : {std::pair{"big.xm", (64 << 20) + 1}, std::pair{"big.bin", (16 << 20) + 1}}) {
      std::ofstream(dir_ + "/" + name);
      fs::resize_file(dir_ + "/" + name, static_cast<uintmax_t>(size));
    }
    std::ofstream(dir_ + "/music.xm", std::ios::binary)
        .write(reinterpret_cast<const char*>(musicModule.data), static_cast<std::streamsize>(musicModule.size));
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
  bool zero_ = false;
};

TEST_F(InputLimits, NotAFileOrTooLargeIsOneLineBeforeReading) {
  // IN is replaced by the bad input.
  const struct Reader {
    const char* name;
    std::string arguments;
    const char* limit;  // what the message states for an oversized file
    const char* big;    // the oversized file for this kind
  } readers[] = {
      {"check", "check IN", "64 MiB", "big.xm"},
      {"xm-info", "xm-info IN", "a module may be at most 64 MiB", "big.xm"},
      {"wav", "wav IN --out out.wav", "a module may be at most 64 MiB", "big.xm"},
      {"compose", "compose IN -o out.xm", "a source may be at most 16 MiB", "big.bin"},
      {"compile", "compile IN -o out.bin", "a source may be at most 16 MiB", "big.bin"},
      {"compile", "compile " + test::SourceDir() + "/src/data/show.yaml --module IN -o out.bin",
       "a module may be at most 64 MiB", "big.xm"},
      {"dump", "dump IN", "a production may be at most 16 MiB", "big.bin"},
      {"obj", "obj IN --out out.obj", "a production may be at most 16 MiB", "big.bin"},
      {"frames", "frames --at 0 --production IN --out pictures", "a production may be at most 16 MiB", "big.bin"},
      {"video", "video --frames-dir pictures --production IN", "a production may be at most 16 MiB", "big.bin"},
      {"video", "video --frames-dir pictures --module IN", "a module may be at most 64 MiB", "big.xm"},
  };
  struct Bad {
    std::string file;
    std::string says;
  };
  std::vector<Bad> bads = {{"folder", "is a folder, not a file"}, {"fifo", "is a FIFO, not a file"}};
  if (zero_) bads.push_back({"zero", "is a device, not a file"});
  for (const Reader& r : readers) {
    std::vector<Bad> cases = bads;
    cases.push_back({r.big, r.limit});
    for (const Bad& bad : cases) {
      std::string arguments = r.arguments;
      arguments.replace(arguments.find("IN"), 2, dir_ + "/" + bad.file);
      SCOPED_TRACE(arguments);
      const test::ToolRun run = test::RunTool(dir_, arguments);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(test::Lines(run.err + run.out), 1) << run.err << run.out;
      EXPECT_NE(run.err.find(std::string("vantoris-tool ") + r.name + ": " + dir_ + "/" + bad.file), std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find(bad.says), std::string::npos) << run.err;
    }
  }
  EXPECT_FALSE(fs::exists(dir_ + "/out.wav") || fs::exists(dir_ + "/out.xm") || fs::exists(dir_ + "/out.bin") ||
               fs::exists(dir_ + "/out.obj"));
}

// The limits are inclusive: a file of exactly the stated size is read whole, one byte more is not.
TEST_F(InputLimits, AFileOfExactlyTheLimitIsReadAndOneByteMoreIsNot) {
  for (const InputKind* kind : {&kModuleInput, &kWavInput, &kProductionInput, &kSourceInput}) {
    SCOPED_TRACE(kind->name);
    const std::string path = dir_ + "/edge";
    for (const size_t size : {kind->maxBytes, kind->maxBytes + 1}) {
      std::ofstream(path, std::ios::trunc);
      fs::resize_file(path, size);
      std::vector<uint8_t> bytes;
      std::string error;
      const bool read = ReadInputFile(path, *kind, &bytes, &error);
      EXPECT_EQ(read, size == kind->maxBytes) << size << ": " << error;
      EXPECT_EQ(bytes.size(), read ? size : 0) << size;
    }
  }
  // The same through a command: the show's module padded to exactly 64 MiB is a module.
  const std::string padded = dir_ + "/padded.xm";
  fs::copy_file(dir_ + "/music.xm", padded);
  fs::resize_file(padded, kModuleInput.maxBytes);
  const test::ToolRun run = test::RunTool(dir_, "xm-info " + padded);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("may be at most"), std::string::npos) << run.err;
}

// A score names its WAV samples; those are held to the same rules, at the line that names them.
TEST_F(InputLimits, AScoresWavSampleIsCheckedToo) {
  const struct {
    const char* wav;
    const char* says;
  } cases[] = {
      {"folder", "is a folder, not a file"},
      {"fifo", "is a FIFO, not a file"},
      {"big.xm", "is 67108865 bytes; a WAV file may be at most 64 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wav);
    std::ofstream(dir_ + "/s.score") << "module \"t\"\nchannels 1\ninstrument 01 \"a\"\n  sample\n    wav \"" << c.wav
                                     << "\"\npattern p rows 1\n00 | C-4 01 .. ...\norder p\n";
    const test::ToolRun run = test::RunTool(dir_, "compose s.score -o out.xm");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("s.score:5:9: cannot read '") + c.wav + "': " + c.says + "\n");
  }
}

}  // namespace
}  // namespace vantoris
