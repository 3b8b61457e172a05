// Reading an input file whole, with a limit per kind of file: anything that is not a regular file
// (a folder, a device such as /dev/zero, a FIFO) and anything larger than its limit is refused
// before a byte is read, with one line naming the path and the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantoris {

struct InputKind {
  const char* name;  // for messages: "a module may be at most 64 MiB"
  size_t maxBytes;
};

inline constexpr InputKind kModuleInput{"a module", size_t{64} << 20};
inline constexpr InputKind kWavInput{"a WAV file", size_t{64} << 20};
inline constexpr InputKind kProductionInput{"a production", size_t{16} << 20};
inline constexpr InputKind kSourceInput{"a source", size_t{16} << 20};

// False with one line "PATH: ..." in `error`.
bool ReadInputFile(const std::string& path, const InputKind& kind, std::vector<uint8_t>* bytes, std::string* error);

}  // namespace vantoris
