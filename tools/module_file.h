// Reading a module for the music commands: a named file, or the module built into the show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantoris::tool {

// Reads the whole file; false with a one-line reason.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// Writes `bytes` to a temporary name beside `path` and renames it into place, so a failed run
// never leaves a partial file under the real name.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

}  // namespace vantoris::tool
