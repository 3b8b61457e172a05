// Where the tools' output files go. One writer for all of them, so that a failed or interrupted run
// never destroys what was there and never passes a broken file off as finished:
//   - a regular file, or a name that does not exist yet, is written under a temporary name beside
//     it ("NAME.partial-PID") and renamed over it only once everything is written;
//   - a symbolic link is followed, and its final target written the same way (the link stays);
//   - a device, FIFO or socket (/dev/null, a pipe a player reads) is written directly, never
//     replaced, and its write errors are reported (/dev/full says "No space left on device"); a
//     FIFO that no program opens for reading within a few seconds is given up with a message;
//   - "-" is standard output.
// Temporaries are removed when the run is interrupted by SIGINT, SIGTERM or SIGHUP, and when an
// OutputFile is dropped without Commit. Every failure is one line naming the path.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantoris {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // without Commit: the temporary is removed, the old file stays

  bool Open(const std::string& path, std::string* error);
  // A failed write is remembered and reported by Commit.
  bool Write(const void* data, size_t size);
  // Rewrites bytes already written (a header whose sizes are known at the end); only when seekable.
  bool WriteAt(uint64_t offset, const void* data, size_t size);
  // Whether WriteAt works: the output goes to a temporary file, not straight to a device or pipe.
  bool seekable() const { return !temporary_.empty(); }
  // Finishes the output: closes it, reports any write error, renames the temporary into place.
  bool Commit(std::string* error);

  // A file that another program (an encoder) writes the whole output into, instead of Write. For a
  // regular target it is the temporary beside it; for a device, pipe or standard output it is a
  // temporary in the system's temporary folder whose bytes Commit copies to the output.
  bool OpenForProgram(const std::string& path, std::string* programPath, std::string* error);

 private:
  bool Fail(std::string* error, const std::string& why);
  void Discard();

  std::string path_;       // as given, for messages
  std::string target_;     // the file finally written (links followed)
  std::string temporary_;  // renamed over target_ by Commit; empty when writing directly
  std::string staged_;     // OpenForProgram to a device: copied to fd_ by Commit
  int fd_ = -1;
  bool ownsFd_ = false;  // false for standard output
  int writeErrno_ = 0;
  int tempSlot_ = -1, stagedSlot_ = -1;
};

// Writes `bytes` as a whole output file (see OutputFile). False with one line in `error`.
bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string* error);
inline bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  return WriteOutputFile(path, bytes.data(), bytes.size(), error);
}

// The one registry of what an interrupted run (SIGINT, SIGTERM, SIGHUP) cleans up: its handler
// first stops every registered child process (an encoder writing one of the files, a process
// drawing a piece of a video) with the signal given for it and waits for it, then unlinks every
// registered path, and ends the process by the same signal. The handler is installed only where a
// signal still has its default action.
int RemoveWhenInterrupted(const std::string& path);  // a slot, or -1 when all are taken
void ForgetWhenInterrupted(int slot);
int StopWhenInterrupted(pid_t process, int signalNumber);  // a slot, or -1 when all are taken
void ForgetStopWhenInterrupted(int slot);
// In a child process just after fork: what its parent registered is the parent's to clean up.
void ForgetEverythingWhenInterrupted();
void RemoveRegisteredTemporaries();  // safe in a signal handler
// A temporary name for `path` in the same folder, unique to this process and this call; a name near
// the file system's limit is shortened before its suffix so that the temporary can be made.
std::string TemporaryNameBeside(const std::string& path);

}  // namespace vantoris
