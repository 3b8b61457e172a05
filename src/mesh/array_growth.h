// The growth rule of every mesh array (vertices, faces, edges, incident-edge lists): a full array
// is replaced by one of 2 x capacity + 20 zero-filled elements holding the old contents. A pass
// that knows how many elements it will make (a subdivision, an edge table) sizes the array for
// them before it starts (ReserveAtLeast), so large passes do not grow it step by step.
// Arrays are plain malloc blocks so that records holding them can be copied bytewise; FreeMesh
// releases them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantoris {

// Loading has no error path, so running out of memory ends the program with a clear line rather
// than writing through a null pointer.
[[noreturn]] inline void MeshOutOfMemory() {
  std::fputs("vantoris: out of memory while building a mesh\n", stderr);
  std::abort();
}

// Makes room for one more element; returns the (possibly moved) array. realloc keeps the contents
// (large blocks are remapped rather than copied) and the new tail is cleared, which gives the same
// array as allocating a zeroed one and copying.
template <typename T>
T* ReserveOneMore(T* array, int32_t count, int32_t& capacity) {
  if (count < capacity) return array;
  const int64_t grown = 2 * static_cast<int64_t>(capacity) + 20;
  if (grown > INT32_MAX) MeshOutOfMemory();
  T* fresh = static_cast<T*>(std::realloc(static_cast<void*>(array), static_cast<size_t>(grown) * sizeof(T)));
  if (fresh == nullptr) MeshOutOfMemory();
  std::memset(static_cast<void*>(fresh + capacity), 0, static_cast<size_t>(grown - capacity) * sizeof(T));
  capacity = static_cast<int32_t>(grown);
  return fresh;
}

// Makes room for at least `needed` elements; returns the (possibly moved) array, zero past `count`.
// The fresh block comes from calloc, whose large blocks arrive from the system already zero and
// are not cleared again (realloc and a clear would fault and zero each new page twice); only the
// `count` elements in use are copied.
template <typename T>
T* ReserveAtLeast(T* array, int32_t count, int32_t& capacity, int64_t needed) {
  if (needed <= capacity) return array;
  if (needed > INT32_MAX) MeshOutOfMemory();
  T* fresh = static_cast<T*>(std::calloc(static_cast<size_t>(needed), sizeof(T)));
  if (fresh == nullptr) MeshOutOfMemory();
  if (count > 0) std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(array), static_cast<size_t>(count) * sizeof(T));
  std::free(static_cast<void*>(array));
  capacity = static_cast<int32_t>(needed);
  return fresh;
}

}  // namespace vantoris
