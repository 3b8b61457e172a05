// Reading a module for the music commands: a named file, or the module built into the show.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vantoris::tool {

// Reads the whole file; false with a one-line reason.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// Writes `bytes` to a temporary name beside `path` and renames it into place, so a failed run
// never leaves a partial file under the real name.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// A file written under a temporary name beside `path` and renamed into place by Commit; dropped
// when Commit is never reached.
class AtomicFileWriter {
 public:
  ~AtomicFileWriter();
  bool Open(const std::string& path, std::string* error);
  bool Write(const void* data, size_t size);
  bool WriteAt(long offset, const void* data, size_t size);
  bool Commit(std::string* error);

 private:
  std::string path_, temp_;
  FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace vantoris::tool
