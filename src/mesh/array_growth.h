// The one growth rule of every mesh array (vertices, faces, edges, incident-edge lists): a full
// array is replaced by one of 2 x capacity + 20 zero-filled elements holding the old contents.
// Arrays are plain calloc blocks so that records holding them can be copied bytewise; FreeMesh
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

// Makes room for one more element; returns the (possibly moved) array.
template <typename T>
T* ReserveOneMore(T* array, int32_t count, int32_t& capacity) {
  if (count < capacity) return array;
  const int64_t grown = 2 * static_cast<int64_t>(capacity) + 20;
  if (grown > INT32_MAX) MeshOutOfMemory();
  T* fresh = static_cast<T*>(std::calloc(static_cast<size_t>(grown), sizeof(T)));
  if (fresh == nullptr) MeshOutOfMemory();
  if (count > 0) std::memcpy(static_cast<void*>(fresh), array, static_cast<size_t>(count) * sizeof(T));
  std::free(array);
  capacity = static_cast<int32_t>(grown);
  return fresh;
}

}  // namespace vantoris
