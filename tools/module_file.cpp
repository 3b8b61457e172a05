/*
 * Reads a file whole into memory, and writes one through a temporary sibling renamed over the
 * destination, which keeps its old contents until that last step. WriteFileAtomically does this in
 * one call; AtomicFileWriter spreads it over Open, any number of writes and Commit. A failed write
 * is remembered, so later ones do nothing and Commit drops the temporary file.
 */
#include "module_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace vantoris::tool {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  bytes->clear();
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
  // fread returns 0 at the end and on an error alike; only ferror tells them apart, and it must be
  // asked before fclose.
  bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) *error = path + ": read error";
  return !failed;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  // The same folder keeps the rename within one file system; the process id keeps two runs apart.
  std::string temp = path + ".partial-" + std::to_string(getpid());
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may reach the disk only here, so a full disk can first show in fclose.
  ok = (std::fclose(f) == 0) && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    *error = path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
  }
  return ok;
}

AtomicFileWriter::~AtomicFileWriter() {
  if (file_) {
    std::fclose(file_);
    std::remove(temp_.c_str());
  }
}

bool AtomicFileWriter::Open(const std::string& path, std::string* error) {
  path_ = path;
  temp_ = path + ".partial-" + std::to_string(getpid());
  file_ = std::fopen(temp_.c_str(), "wb");
  if (!file_) *error = path + ": " + std::strerror(errno);
  return file_ != nullptr;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  if (!failed_ && std::fwrite(data, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

bool AtomicFileWriter::WriteAt(long offset, const void* data, size_t size) {
  if (!failed_ && std::fseek(file_, offset, SEEK_SET) != 0) failed_ = true;
  return Write(data, size);
}

bool AtomicFileWriter::Commit(std::string* error) {
  bool ok = !failed_;
  ok = (std::fclose(file_) == 0) && ok;
  // Tells the destructor that nothing is left to close or remove.
  file_ = nullptr;
  if (ok && std::rename(temp_.c_str(), path_.c_str()) != 0) ok = false;
  if (!ok) {
    *error = path_ + ": " + std::strerror(errno);
    std::remove(temp_.c_str());
  }
  return ok;
}

}  // namespace vantoris::tool
