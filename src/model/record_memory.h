// The one way the production's records are allocated (see model/production.h): zero-filled C
// blocks from calloc, released with free. Running out of memory ends the program with one line, as
// loading has no error path for it (the loader's memory bound refuses oversized productions first).
#pragma once

#include <cstddef>
#include <cstdlib>

namespace vantoris {

[[noreturn]] void OutOfMemory();

// `count` zero-filled records of `size` bytes each.
void* AllocateZeroed(size_t count, size_t size);

template <typename T>
T* NewRecord() {
  return static_cast<T*>(AllocateZeroed(1, sizeof(T)));
}

template <typename T>
T* NewRecords(size_t count) {
  return static_cast<T*>(AllocateZeroed(count, sizeof(T)));
}

inline void FreeRecord(void* record) { std::free(record); }

}  // namespace vantoris
