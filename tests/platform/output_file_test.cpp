// The one writer of output files: what each kind of target becomes, and that a failed or
// interrupted write leaves the old file as it was and no temporary behind.
#include "io/output_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include "support/test_paths.h"

namespace vantoris {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A character device like /dev/null (1, 3) or /dev/full (1, 7), made in the test's own folder.
bool MakeDevice(const std::string& path, unsigned minor) {
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

bool IsCharDevice(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// What a FIFO's reader receives until its writer closes it, giving up after `patience`: a writer
// that never opens the FIFO (one that replaced it with a file, say) fails the test instead of
// hanging it. The read end is opened without waiting for a writer; Linux reports the hang-up only
// after a writer has come and gone.
std::string ReadFifoWithin(const std::string& path, std::chrono::milliseconds patience) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    char chunk[1 << 16];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) received.append(chunk, static_cast<size_t>(n));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
  }
  close(fd);
  return received;
}

// Runs `write` in a child process (a writer blocked on its FIFO cannot stall the test) while the
// FIFO is read here; the child's verdict comes back as its exit status.
struct FifoRun {
  std::string received;
  bool written = false;
};
FifoRun WriteIntoFifo(const std::string& fifo, const std::function<bool()>& write) {
  FifoRun run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) _exit(write() ? 0 : 1);
  run.received = ReadFifoWithin(fifo, std::chrono::seconds(5));
  int status = 0;
  for (int i = 0; i < 100 && waitpid(child, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "the writer did not finish with its reader gone";
    return run;
  }
  run.written = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

class OutputFileTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = test::MakeTempDir("output-file"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(OutputFileTest, RegularFilesAndLinksAreReplacedWholeThroughTheirTarget) {
  const struct Case {
    const char* name;
    std::function<void(const std::string& dir)> prepare;
    const char* written;                 // what is named on the command line
    const char* finalFile;               // where the bytes must land
    std::set<std::string> namesAfter;    // everything in the folder afterwards
  } cases[] = {
      {"a new name", [](const std::string&) {}, "new.bin", "new.bin", {"new.bin"}},
      {"an existing file", [](const std::string& d) { WriteFile(d + "/old.bin", "old contents"); }, "old.bin", "old.bin",
       {"old.bin"}},
      {"a link to a file",
       [](const std::string& d) {
         WriteFile(d + "/target.bin", "old");
         fs::create_symlink("target.bin", d + "/link.bin");
       },
       "link.bin", "target.bin", {"link.bin", "target.bin"}},
      {"a dangling link",
       [](const std::string& d) { fs::create_symlink("later.bin", d + "/link.bin"); }, "link.bin", "later.bin",
       {"link.bin", "later.bin"}},
      {"a chain of links into a subfolder",
       [](const std::string& d) {
         fs::create_directory(d + "/sub");
         WriteFile(d + "/sub/deep.bin", "old");
         fs::create_symlink("deep.bin", d + "/sub/hop.bin");
         fs::create_symlink("sub/hop.bin", d + "/first.bin");
       },
       "first.bin", "sub/deep.bin", {"first.bin", "sub"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = dir_ + "/" + std::to_string(&c - cases);
    fs::create_directory(dir);
    c.prepare(dir);
    std::string error;
    ASSERT_TRUE(WriteOutputFile(dir + "/" + c.written, std::string("new bytes").data(), 9, &error)) << error;
    EXPECT_EQ(ReadFile(dir + "/" + c.finalFile), "new bytes");
    EXPECT_EQ(Names(dir), c.namesAfter);
    if (std::string(c.written) != c.finalFile) EXPECT_TRUE(fs::is_symlink(dir + "/" + c.written));
  }
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsPermissions) {
  const std::string path = dir_ + "/kept.bin";
  WriteFile(path, "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::string error;
  ASSERT_TRUE(WriteOutputFile(path, "new", 3, &error)) << error;
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(OutputFileTest, DevicesAreWrittenInPlaceAndTheirErrorsReported) {
  const std::string null = dir_ + "/null", full = dir_ + "/full";
  if (!MakeDevice(null, 3) || !MakeDevice(full, 7)) GTEST_SKIP() << "mknod is refused here (not root?)";
  std::string error;
  EXPECT_TRUE(WriteOutputFile(null, "bytes", 5, &error)) << error;
  EXPECT_TRUE(IsCharDevice(null));
  EXPECT_FALSE(WriteOutputFile(full, "bytes", 5, &error));
  EXPECT_EQ(error, full + ": cannot write (No space left on device)");
  EXPECT_TRUE(IsCharDevice(full));
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"full", "null"}));
}

TEST_F(OutputFileTest, AFifoIsWrittenInPlaceForItsReader) {
  const std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes(100000, 'x');  // more than a pipe holds at once
  const FifoRun run = WriteIntoFifo(fifo, [&] {
    std::string error;
    return WriteOutputFile(fifo, bytes.data(), bytes.size(), &error);
  });
  EXPECT_TRUE(run.written);
  EXPECT_EQ(run.received.size(), bytes.size());
  EXPECT_TRUE(run.received == bytes);
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  EXPECT_EQ(Names(dir_), std::set<std::string>{"pipe"});
}

TEST_F(OutputFileTest, AFolderOrAnUnwritablePlaceIsOneLine) {
  std::string error;
  EXPECT_FALSE(WriteOutputFile(dir_, "x", 1, &error));
  EXPECT_EQ(error, dir_ + ": is a folder, not a file name");
  EXPECT_FALSE(WriteOutputFile(dir_ + "/no/such/folder.bin", "x", 1, &error));
  EXPECT_EQ(error, dir_ + "/no/such/folder.bin: cannot write (No such file or directory)");
  EXPECT_TRUE(Names(dir_).empty());
}

TEST_F(OutputFileTest, DroppedWithoutCommitTheOldFileStays) {
  const std::string path = dir_ + "/kept.bin";
  WriteFile(path, "old");
  {
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.Open(path, &error)) << error;
    EXPECT_TRUE(out.seekable());
    out.Write("new new new", 11);
  }
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(Names(dir_), std::set<std::string>{"kept.bin"});
}

// A disk that fills up midway: the old file is untouched and the temporary is gone. A writer that
// wrote in place would have truncated it.
TEST_F(OutputFileTest, AWriteThatFailsMidwayKeepsTheOldFile) {
  const std::string disk = dir_ + "/small";
  fs::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a small tmpfs (not root?)";
  WriteFile(disk + "/kept.bin", "old");
  std::string error;
  const std::string big(1 << 20, 'x');
  const bool written = WriteOutputFile(disk + "/kept.bin", big.data(), big.size(), &error);
  const std::string kept = ReadFile(disk + "/kept.bin");
  const std::set<std::string> names = Names(disk);
  umount(disk.c_str());
  EXPECT_FALSE(written);
  EXPECT_EQ(error, disk + "/kept.bin: cannot write (No space left on device)");
  EXPECT_EQ(kept, "old");
  EXPECT_EQ(names, std::set<std::string>{"kept.bin"});
}

// Each signal that ends a run removes the temporary; the old file stays.
TEST_F(OutputFileTest, AnInterruptedWriteKeepsTheOldFileAndRemovesItsTemporary) {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    const std::string path = dir_ + "/kept.bin";
    WriteFile(path, "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      OutputFile out;
      std::string error;
      if (!out.Open(path, &error)) _exit(3);
      out.Write("half of it", 10);
      raise(signalNumber);
      _exit(4);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(Names(dir_), std::set<std::string>{"kept.bin"});
  }
}

// What the worker below sees when it is stopped: whether the file was still there.
char workerFile[512];
char workerMark[512];

void WorkerStopped(int) {
  if (access(workerFile, F_OK) == 0) close(open(workerMark, O_WRONLY | O_CREAT, 0644));
  _exit(0);
}

// An interruption stops the registered child processes (each with its own signal, waiting for it)
// before it removes the registered files, so no child writes a file again once it is gone; a
// process that forgot its parent's registrations leaves the parent's files and children alone.
TEST_F(OutputFileTest, AnInterruptionStopsRegisteredProcessesBeforeRemovingFiles) {
  struct Case {
    const char* what;
    bool forgetFirst;
  };
  for (const Case& c : {Case{"registered by the run", false}, Case{"forgotten after a fork", true}}) {
    SCOPED_TRACE(c.what);
    const std::string file = dir_ + "/temporary.bin";
    const std::string mark = dir_ + "/stopped-while-the-file-was-there";
    std::snprintf(workerFile, sizeof workerFile, "%s", file.c_str());
    std::snprintf(workerMark, sizeof workerMark, "%s", mark.c_str());
    WriteFile(file, "partial");
    fs::remove(mark);
    const pid_t run = fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
      int ready[2];
      if (pipe(ready) != 0) _exit(3);
      const pid_t worker = fork();
      if (worker == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // not left behind when nobody stops it
        signal(SIGTERM, WorkerStopped);
        close(ready[0]);
        if (write(ready[1], "x", 1) != 1) _exit(5);
        for (;;) pause();
      }
      char byte;
      close(ready[1]);
      if (read(ready[0], &byte, 1) != 1) _exit(6);
      RemoveWhenInterrupted(file);
      StopWhenInterrupted(worker, SIGTERM);
      if (c.forgetFirst) ForgetEverythingWhenInterrupted();
      raise(SIGTERM);
      _exit(7);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(run, &status, 0), run);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(fs::exists(file), c.forgetFirst);
    EXPECT_EQ(fs::exists(mark), !c.forgetFirst);
  }
}

// An encoder writes the whole file itself; for a device its bytes are copied there at the end.
TEST_F(OutputFileTest, AProgramsFileReachesADeviceOrARegularTarget) {
  const std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& target : {dir_ + "/video.mp4", fifo}) {
    SCOPED_TRACE(target);
    // The encoder's own file is named in the child, so its name is the child's to report.
    const std::string programFile = dir_ + "/program-path";
    auto encode = [&] {
      OutputFile out;
      std::string programPath, error;
      if (!out.OpenForProgram(target, &programPath, &error) || programPath == target) return false;
      WriteFile(programFile, programPath);
      WriteFile(programPath, "encoded");
      return out.Commit(&error);
    };
    if (target == fifo) {
      const FifoRun run = WriteIntoFifo(fifo, encode);
      EXPECT_TRUE(run.written);
      EXPECT_EQ(run.received, "encoded");
    } else {
      ASSERT_TRUE(encode());
      EXPECT_EQ(ReadFile(target), "encoded");
    }
    const std::string programPath = ReadFile(programFile);
    EXPECT_FALSE(programPath.empty());
    EXPECT_FALSE(fs::exists(programPath));
    fs::remove(programFile);
  }
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"pipe", "video.mp4"}));
}

}  // namespace
}  // namespace vantoris
