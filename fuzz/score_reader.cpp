// Any text given to the score reader ends in a module or a positioned error, never a crash; a
// module it accepts is always one the writer can store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "compose/score_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vantoris::XmModule module;
  vantoris::ScoreError error;
  if (vantoris::ReadScore(text, "fuzz.score", "/nonexistent", module, error)) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!vantoris::WriteXm(module, bytes, why)) std::abort();
  } else if (error.message.empty()) {
    std::abort();
  }
  return 0;
}
