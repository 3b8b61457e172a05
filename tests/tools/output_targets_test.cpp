// Every command that writes one file, to each kind of target: a device (written, never replaced),
// a full device (one line, exit 1), a symbolic link (its target written, the link kept) and "-"
// (standard output). Then runs interrupted by a signal: the old file stays, no temporary is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "data/embedded.h"
#include "support/tool_run.h"

namespace vantoris {
namespace {

namespace fs = std::filesystem;
using test::RunTool;

struct Writer {
  const char* name;
  std::string arguments;  // OUT stands for the output
  std::string magic;      // how the output starts
  bool needsFfmpeg = false;
};

std::vector<Writer> Writers(const std::string& blob) {
  const std::string source = test::SourceDir() + "/src/data/";
  return {
      {"wav", "wav --seconds 0.2 --out OUT", "RIFF"},
      {"obj", "obj --out OUT", "# meshes of the embedded production"},
      {"compose", "compose " + source + "music.score -o OUT", "Extended Module: "},
      {"compile", "compile " + source + "show.yaml -o OUT",
       std::string(reinterpret_cast<const char*>(productionData.data), 8)},
      {"dump", "dump " + blob + " -o OUT", "# production source"},
      {"video", "video --size 64x48 --to 150 --out OUT", std::string("\0\0\0", 3), true},
  };
}

std::string WithOut(std::string arguments, const std::string& out) {
  arguments.replace(arguments.find("OUT"), 3, out);
  return arguments;
}

bool IsCharDevice(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

class OutputTargets : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir("output-targets");
    blob_ = dir_ + "/show.bin";
    std::ofstream(blob_, std::ios::binary)
        .write(reinterpret_cast<const char*>(productionData.data), static_cast<std::streamsize>(productionData.size));
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A fresh folder for one run.
  std::string Folder(const std::string& name) {
    const std::string folder = dir_ + "/" + name;
    fs::create_directories(folder);
    return folder;
  }
  std::string dir_, blob_;
};

TEST_F(OutputTargets, DevicesAreWrittenInPlaceAndAFullOneIsAFailure) {
  for (const Writer& w : Writers(blob_)) {
    SCOPED_TRACE(w.name);
    if (w.needsFfmpeg && !test::HaveProgram("ffmpeg")) continue;
    const std::string folder = Folder(std::string("devices-") + w.name);
    const std::string null = folder + "/null", full = folder + "/full";
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 || mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
      GTEST_SKIP() << "mknod is refused here (not root?)";
    const test::ToolRun toNull = RunTool(folder, WithOut(w.arguments, null));
    EXPECT_EQ(toNull.status, 0) << toNull.err;
    EXPECT_TRUE(IsCharDevice(null));
    const test::ToolRun toFull = RunTool(folder, WithOut(w.arguments, full));
    EXPECT_EQ(toFull.status, 1);
    EXPECT_NE(toFull.err.find(std::string("vantoris-tool ") + w.name + ": " + full +
                              ": cannot write (No space left on device)\n"),
              std::string::npos)
        << toFull.err;
    EXPECT_TRUE(IsCharDevice(full));
    EXPECT_EQ(Names(folder), (std::set<std::string>{"full", "null"}));
  }
}

TEST_F(OutputTargets, ALinkHasItsTargetWrittenAndStays) {
  for (const Writer& w : Writers(blob_)) {
    SCOPED_TRACE(w.name);
    if (w.needsFfmpeg && !test::HaveProgram("ffmpeg")) continue;
    const std::string folder = Folder(std::string("link-") + w.name);
    fs::create_directory(folder + "/real");
    std::ofstream(folder + "/real/out") << "old";
    fs::create_symlink("real/out", folder + "/link");
    const test::ToolRun run = RunTool(folder, WithOut(w.arguments, "link"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(folder + "/link"));
    const std::string written = test::ReadWhole(folder + "/real/out");
    EXPECT_EQ(written.substr(0, w.magic.size()), w.magic);
    EXPECT_EQ(Names(folder + "/real"), std::set<std::string>{"out"});
  }
}

TEST_F(OutputTargets, DashIsStandardOutput) {
  for (const Writer& w : Writers(blob_)) {
    SCOPED_TRACE(w.name);
    if (w.needsFfmpeg && !test::HaveProgram("ffmpeg")) continue;
    const std::string folder = Folder(std::string("dash-") + w.name);
    const test::ToolRun run = RunTool(folder, WithOut(w.arguments, "-"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GT(run.out.size(), w.magic.size());
    EXPECT_EQ(run.out.substr(0, w.magic.size()), w.magic);
    EXPECT_TRUE(Names(folder).empty());
  }
  // dump writes to standard output by default.
  const test::ToolRun dump = RunTool(dir_, "dump " + blob_);
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.out.substr(0, 19), "# production source");
}

// Runs the tool with standard output a pipe whose reader has already gone.
test::ToolRun RunIntoClosedPipe(const std::string& dir, const std::string& arguments) {
  int fds[2];
  test::ToolRun run;
  if (pipe(fds) != 0) return run;
  close(fds[0]);
  const std::string errPath = dir + "/.stderr";
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], STDOUT_FILENO);
    if (!std::freopen(errPath.c_str(), "w", stderr) || chdir(dir.c_str()) != 0) _exit(127);
    signal(SIGPIPE, SIG_DFL);  // as a shell leaves it
    execl("/bin/sh", "sh", "-c", ("exec " + test::ToolPath() + " " + arguments).c_str(), nullptr);
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = test::ReadWhole(errPath);
  fs::remove(errPath);
  return run;
}

// Targets that are awkward but fair: a pipe whose reader has gone is a write error (exit 1, not
// death by SIGPIPE); a name of 254 bytes, whose temporary would run past the file system's limit,
// is written; a FIFO nobody reads is given up on with a message instead of blocking for ever.
TEST_F(OutputTargets, AClosedPipeALongNameAndAFifoWithoutReader) {
  for (const Writer& w : Writers(blob_)) {
    SCOPED_TRACE(w.name);
    if (w.needsFfmpeg && !test::HaveProgram("ffmpeg")) continue;
    const std::string folder = Folder(std::string("awkward-") + w.name);
    const test::ToolRun closed = RunIntoClosedPipe(folder, WithOut(w.arguments, "-"));
    EXPECT_EQ(closed.status, 1) << closed.err;
    EXPECT_NE(closed.err.find(std::string("vantoris-tool ") + w.name + ": -: cannot write (Broken pipe)"),
              std::string::npos)
        << closed.err;
    const std::string longName(254, 'n');
    const test::ToolRun named = RunTool(folder, WithOut(w.arguments, longName));
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(Names(folder), std::set<std::string>{longName});
  }
  const std::string fifo = Folder("fifo") + "/nobody-reads";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const test::ToolRun unread = RunTool(dir_, "wav --seconds 0.1 --out " + fifo);
  EXPECT_EQ(unread.status, 1);
  EXPECT_EQ(unread.err, "vantoris-tool wav: " + fifo +
                            ": cannot write to a FIFO (no program opened it for reading within 5 s)\n");
}

// A WAV sent to a pipe cannot be rewound to fill in its sizes: they are right from the start, both
// when the length is given and when it is found while rendering (one pass of a module's orders).
TEST_F(OutputTargets, AWavOnStandardOutputCarriesItsTrueSizes) {
  ASSERT_EQ(RunTool(dir_, "compose " + test::SourceDir() + "/src/data/music.score -o music.xm").status, 0);
  for (const std::string arguments : {"wav --seconds 0.5 --out -", "wav music.xm --rate 8000 --out -"}) {
    SCOPED_TRACE(arguments);
    const test::ToolRun run = RunTool(dir_, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_GT(run.out.size(), 44u);
    auto le32 = [&](size_t at) {
      return static_cast<uint32_t>(static_cast<uint8_t>(run.out[at])) |
             static_cast<uint32_t>(static_cast<uint8_t>(run.out[at + 1])) << 8 |
             static_cast<uint32_t>(static_cast<uint8_t>(run.out[at + 2])) << 16 |
             static_cast<uint32_t>(static_cast<uint8_t>(run.out[at + 3])) << 24;
    };
    EXPECT_EQ(le32(4) + 8, run.out.size());
    EXPECT_EQ(le32(40) + 44, run.out.size());
  }
}

// Waits until `ready` holds (or about 20 s pass).
bool WaitFor(const std::function<bool()>& ready) {
  for (int i = 0; i < 2000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool HasPartial(const std::string& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename().string().find(".partial-") != std::string::npos) return true;
  return false;
}

// A long render stopped by each signal while its temporary is being written.
TEST_F(OutputTargets, AnInterruptedRenderKeepsTheOldFileAndLeavesNoTemporary) {
  struct Run {
    const char* name;
    std::string arguments;
    std::string kept;     // an old file that must survive
    std::string started;  // a file that shows the run is writing its output
  };
  std::string manyTimes = "100";
  for (int t = 200; t <= 60000; t += 100) manyTimes += "," + std::to_string(t);  // far more than it draws before the signal
  const Run runs[] = {
      {"wav", "wav --rate 8000 --seconds 3600 --out kept.wav", "kept.wav", ""},
      {"frames", "frames --size 64x48 --at " + manyTimes + " --out pictures", "pictures/kept.png",
       "pictures/frame_000100.png"},
  };
  for (const Run& r : runs) {
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(r.name) + " " + strsignal(signalNumber));
      const std::string folder = Folder(std::string("signal-") + r.name + std::to_string(signalNumber));
      fs::create_directories(fs::path(folder + "/" + r.kept).parent_path());
      std::ofstream(folder + "/" + r.kept) << "old";
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const std::string command = test::ToolPath() + " " + r.arguments;
        if (chdir(folder.c_str()) != 0) _exit(127);
        execl("/bin/sh", "sh", "-c", ("exec " + command + " >/dev/null 2>&1").c_str(), nullptr);
        _exit(127);
      }
      // Stopped while it writes: once its temporary exists.
      const bool started =
          WaitFor([&] { return r.started.empty() ? HasPartial(folder) : fs::exists(folder + "/" + r.started); });
      kill(child, signalNumber);
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(started) << "no temporary appeared";
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
      EXPECT_EQ(test::ReadWhole(folder + "/" + r.kept), "old");
      EXPECT_FALSE(HasPartial(folder));
    }
  }
}

}  // namespace
}  // namespace vantoris
