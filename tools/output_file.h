// Writing a tool's output file whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantoris::tool {

// Writes beside the destination and renames over it, so a failed run never leaves a partial file.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// Reads a whole file; false with a one-line reason.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

}  // namespace vantoris::tool
