/*
 * Reads a regular file whole into memory and refuses others by type or size. ReadInputFile opens
 * the path once and makes its checks on that descriptor, so the file checked is the file read.
 * Every failure after the open closes the descriptor, then reports through the fail lambda, with
 * NotAFile and MiB supplying parts of the wording.
 */
#include "io/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantoris {

namespace {

// Rounds down to whole MiB, which is exact for limits that are multiples of 1 MiB; smaller sizes
// are given in bytes.
std::string MiB(size_t bytes) {
  const size_t whole = bytes >> 20;
  return whole > 0 ? std::to_string(whole) + " MiB" : std::to_string(bytes) + " bytes";
}

const char* NotAFile(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  return "is not a regular file";
}

}  // namespace

bool ReadInputFile(const std::string& path, const InputKind& kind, std::vector<uint8_t>* bytes, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = path + ": " + why;
    return false;
  };
  // Non-blocking, so that opening a FIFO without a writer does not hang before it is refused.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // Saved first because close may change errno.
    const int why = errno;
    close(fd);
    return fail(std::strerror(why));
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return fail(NotAFile(st.st_mode));
  }
  if (static_cast<uint64_t>(st.st_size) > kind.maxBytes) {
    close(fd);
    return fail("is " + std::to_string(st.st_size) + " bytes; " + kind.name + " may be at most " + MiB(kind.maxBytes));
  }
  // The file may change while it is read: read at most one byte past the limit.
  bytes->clear();
  // The size only sets the capacity; the loop reads until end of file, so an empty file succeeds
  // with no bytes.
  bytes->reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int why = errno;
      close(fd);
      return fail(std::string("cannot read (") + std::strerror(why) + ")");
    }
    if (n == 0) break;
    bytes->insert(bytes->end(), chunk, chunk + n);
    if (bytes->size() > kind.maxBytes) {
      close(fd);
      return fail(std::string("grew past ") + MiB(kind.maxBytes) + " while it was read; " + kind.name +
                  " may be at most " + MiB(kind.maxBytes));
    }
  }
  close(fd);
  return true;
}

}  // namespace vantoris
