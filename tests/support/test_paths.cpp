/*
 * Builds test paths from directories fixed at compile time by macros, and handles tests' scratch
 * directories and whole-file reads and writes.
 */
#include "support/test_paths.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace vantoris::test {

// The error_code overload makes a missing directory yield false instead of an exception.
std::string SharedDir() {
  std::error_code ec;
  return std::filesystem::is_directory(VANTORIS_SHARED_DIR, ec) ? VANTORIS_SHARED_DIR : "";
}
std::string SourceDir() { return VANTORIS_SOURCE_DIR; }
std::string BinaryDir() { return VANTORIS_BINARY_DIR; }
std::string ToolPath() { return BinaryDir() + "/vantoris-tool"; }
std::string ShowPath() { return BinaryDir() + "/vantoris"; }

std::string MakeTempDir(const std::string& name) {
  // The process id keeps test programs running side by side apart; reusing a name within one
  // process empties the earlier directory.
  auto dir = std::filesystem::temp_directory_path() /
             ("vantoris-test-" + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::string ReadText(const std::string& path) {
  // Binary mode keeps every byte as stored.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace vantoris::test
