/*
 * Allocation that aborts on failure, sparing callers a null check.
 */
#include "model/record_memory.h"

#include <cstdio>

namespace vantoris {

void OutOfMemory() {
  std::fputs("vantoris: out of memory while building the production\n", stderr);
  std::abort();
}

void* AllocateZeroed(size_t count, size_t size) {
  void* block = std::calloc(count, size);
  // calloc may return null for zero records; that is no failure.
  if (block == nullptr && count > 0) OutOfMemory();
  return block;
}

}  // namespace vantoris
