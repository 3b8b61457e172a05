#include "io/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/format_message.h"

namespace vantoris {

namespace {

// ----- removal on interruption -----
// The handler may only use what is safe in a signal handler: plain arrays, unlink, kill, raise.

// Room for a video run cut into pieces (at most 64 processes, each with its file) beside the
// files every command writes.
constexpr int kRemovalSlots = 96;
constexpr int kStopSlots = 72;
constexpr size_t kMaxPath = 4096;
char removalPaths[kRemovalSlots][kMaxPath];
volatile sig_atomic_t removalUsed[kRemovalSlots];
volatile pid_t stopProcesses[kStopSlots];  // 0: a free slot
volatile sig_atomic_t stopSignals[kStopSlots];

// The processes first, so that none of them writes a file again after it has been removed.
void RemoveOnSignal(int signalNumber) {
  for (int i = 0; i < kStopSlots; ++i) {
    const pid_t process = stopProcesses[i];
    if (process <= 0) continue;
    kill(process, stopSignals[i]);
    waitpid(process, nullptr, 0);
  }
  RemoveRegisteredTemporaries();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// Only where the signal still has its default action: an interruption that the caller of the
// program chose to ignore stays ignored.
void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = RemoveOnSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) sigaction(s, &action, nullptr);
  }
}

// Holds back the interrupting signals while a temporary is made and registered, so that none
// arrives between the two and leaves the file behind.
class InterruptionsHeld {
 public:
  InterruptionsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, s);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~InterruptionsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  InterruptionsHeld(const InterruptionsHeld&) = delete;
  InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

 private:
  sigset_t previous_;
};

// ----- paths -----

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);  // with its slash
}

// Follows symbolic links to the file finally named; a dangling link gives the path it points to.
std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = readlink(current.c_str(), buffer.data(), buffer.size());
    if (n < 0 || static_cast<size_t>(n) >= buffer.size()) return current;
    const std::string link(buffer.data(), static_cast<size_t>(n));
    current = !link.empty() && link[0] == '/' ? link : FolderOf(current) + link;
  }
  return current;  // a loop of links: opening it reports ELOOP
}

const char* KindOf(mode_t mode) {
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// A FIFO's writer would block in open() until a reader comes, for ever if none does: it is opened
// without blocking, retried for a while, and then given up with ENXIO.
constexpr int kFifoReaderWaitMs = 5000;
int OpenFifoForWriting(const std::string& path) {
  for (int waited = 0;; waited += 20) {
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // writes then wait for the reader
      return fd;
    }
    if (errno != ENXIO || waited >= kFifoReaderWaitMs) return -1;
    usleep(20 * 1000);
  }
}

bool WriteAll(int fd, const void* data, size_t size, int* error) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int RemoveWhenInterrupted(const std::string& path) {
  if (path.size() >= kMaxPath) return -1;
  InstallHandlers();
  for (int i = 0; i < kRemovalSlots; ++i) {
    if (removalUsed[i]) continue;
    std::memcpy(removalPaths[i], path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the path is whole before the handler may read it
    removalUsed[i] = 1;
    return i;
  }
  return -1;
}

void ForgetWhenInterrupted(int slot) {
  if (slot >= 0 && slot < kRemovalSlots) removalUsed[slot] = 0;
}

int StopWhenInterrupted(pid_t process, int signalNumber) {
  InstallHandlers();
  for (int i = 0; i < kStopSlots; ++i) {
    if (stopProcesses[i] != 0) continue;
    stopSignals[i] = signalNumber;
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the signal is set before the handler may read it
    stopProcesses[i] = process;
    return i;
  }
  return -1;
}

void ForgetStopWhenInterrupted(int slot) {
  if (slot >= 0 && slot < kStopSlots) stopProcesses[slot] = 0;
}

void ForgetEverythingWhenInterrupted() {
  for (volatile sig_atomic_t& used : removalUsed) used = 0;
  for (volatile pid_t& process : stopProcesses) process = 0;
}

void RemoveRegisteredTemporaries() {
  for (int i = 0; i < kRemovalSlots; ++i)
    if (removalUsed[i]) unlink(removalPaths[i]);
}

std::string TemporaryNameBeside(const std::string& path) {
  static int count = 0;
  std::string suffix = ".partial-" + std::to_string(getpid());
  if (count++ > 0) suffix += "-" + std::to_string(count);
  // A name near the file system's limit (255 bytes on most) is cut short before the suffix, so
  // that its temporary can be made, with room left for the names a command derives from its
  // temporary (video's ".pieces.txt", ".piece12.mp4", ".wav.partial-PID").
  constexpr size_t kDerivedRoom = 32;
  const std::string folder = FolderOf(path);
  const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  const size_t nameMax = limit > 0 ? static_cast<size_t>(limit) : 255;
  std::string name = path.substr(folder.size());
  if (name.size() + suffix.size() + kDerivedRoom > nameMax)
    name.resize(nameMax > suffix.size() + kDerivedRoom ? nameMax - suffix.size() - kDerivedRoom : 1);
  return folder + name + suffix;
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Fail(std::string* error, const std::string& why) {
  if (error) *error = path_ + ": " + why;
  Discard();
  return false;
}

void OutputFile::Discard() {
  if (fd_ >= 0 && ownsFd_) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  if (!staged_.empty()) unlink(staged_.c_str());
  temporary_.clear();
  staged_.clear();
  ForgetWhenInterrupted(tempSlot_);
  ForgetWhenInterrupted(stagedSlot_);
  tempSlot_ = stagedSlot_ = -1;
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  Discard();
  path_ = path;
  writeErrno_ = 0;
  if (path.empty()) return Fail(error, "an empty output name");
  if (path == "-") {
    std::fflush(stdout);  // what the program printed before comes first
    fd_ = STDOUT_FILENO;
    ownsFd_ = false;
    return true;
  }
  target_ = ResolveLinks(path);
  ownsFd_ = true;
  struct stat st;
  mode_t mode = 0666;
  bool exists = false;
  if (stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Fail(error, "is a folder, not a file name");
    if (!S_ISREG(st.st_mode)) {
      // Written in place: replacing a device or a pipe by a regular file would break it.
      fd_ = S_ISFIFO(st.st_mode) ? OpenFifoForWriting(target_) : open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0 && errno == ENXIO && S_ISFIFO(st.st_mode))
        return Fail(error, FormatMessage("cannot write to a FIFO (no program opened it for reading within %d s)",
                                         kFifoReaderWaitMs / 1000));
      if (fd_ < 0) return Fail(error, std::string("cannot write to ") + KindOf(st.st_mode) + " (" + std::strerror(errno) + ")");
      return true;
    }
    mode = st.st_mode & 07777;
    exists = true;
  } else if (errno != ENOENT) {
    return Fail(error, std::string("cannot write (") + std::strerror(errno) + ")");
  }
  InstallHandlers();
  const InterruptionsHeld held;
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporary_ = TemporaryNameBeside(target_);
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) {
      const int why = errno;
      temporary_.clear();
      return Fail(error, std::string("cannot write (") + std::strerror(why) + ")");
    }
  }
  if (fd_ < 0) {
    temporary_.clear();
    return Fail(error, "cannot find a free temporary name beside it");
  }
  tempSlot_ = RemoveWhenInterrupted(temporary_);
  if (exists) fchmod(fd_, mode);  // the new file keeps the old one's permissions
  return true;
}

bool OutputFile::OpenForProgram(const std::string& path, std::string* programPath, std::string* error) {
  if (!Open(path, error)) return false;
  if (seekable()) {
    // The program creates the temporary itself; until it does, no file stands under that name
    // (it stays registered for removal on interruption).
    close(fd_);
    fd_ = -1;
    unlink(temporary_.c_str());
    *programPath = temporary_;
    return true;
  }
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/vantoris-output-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  InstallHandlers();
  const InterruptionsHeld held;
  const int fd = mkstemp(name.data());
  if (fd < 0) return Fail(error, std::string("cannot make a temporary file (") + std::strerror(errno) + ")");
  close(fd);
  staged_ = name.data();
  stagedSlot_ = RemoveWhenInterrupted(staged_);
  *programPath = staged_;
  return true;
}

bool OutputFile::Write(const void* data, size_t size) {
  if (writeErrno_ != 0) return false;
  if (fd_ < 0) {
    writeErrno_ = EBADF;
    return false;
  }
  return WriteAll(fd_, data, size, &writeErrno_);
}

bool OutputFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (writeErrno_ != 0) return false;
  if (!seekable() || fd_ < 0) {
    writeErrno_ = ESPIPE;
    return false;
  }
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd_, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      writeErrno_ = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::Commit(std::string* error) {
  if (!staged_.empty()) {
    // What the program wrote goes to the device or pipe now.
    const int in = open(staged_.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(error, std::string("cannot read the finished output back (") + std::strerror(errno) + ")");
    std::vector<uint8_t> chunk(1 << 16);
    for (;;) {
      const ssize_t n = read(in, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (!Write(chunk.data(), static_cast<size_t>(n))) break;
    }
    close(in);
  }
  if (writeErrno_ != 0) return Fail(error, std::string("cannot write (") + std::strerror(writeErrno_) + ")");
  if (fd_ >= 0 && ownsFd_) {
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0) return Fail(error, std::string("cannot write (") + std::strerror(errno) + ")");
  }
  fd_ = -1;
  if (!temporary_.empty()) {
    if (rename(temporary_.c_str(), target_.c_str()) != 0)
      return Fail(error, std::string("cannot write (") + std::strerror(errno) + ")");
    ForgetWhenInterrupted(tempSlot_);
    tempSlot_ = -1;
    temporary_.clear();
  }
  Discard();  // the staged copy, if any
  return true;
}

bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string* error) {
  OutputFile out;
  if (!out.Open(path, error)) return false;
  out.Write(data, size);
  return out.Commit(error);
}

}  // namespace vantoris
