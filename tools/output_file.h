// Whole-file reading and writing with std::string buffers, for commands that work in text. The
// files are read and written by the functions of module_file.h (atomic replace, one-line reasons).
#pragma once

#include <string>

namespace vantoris::tool {

// Writes beside the destination and renames over it, so a failed run never leaves a partial file.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// Reads a whole file; false with a one-line reason.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

}  // namespace vantoris::tool
