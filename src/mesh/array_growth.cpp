#include "mesh/array_growth.h"

#include <cstdlib>
#include <cstring>

namespace vantoris {

// realloc keeps the contents (large blocks are remapped rather than copied) and the new tail is
// cleared, which gives the same array as allocating a zeroed one and copying.
void* GrowArray(void* array, int32_t count, int32_t& capacity, size_t elementSize) {
  if (count < capacity) return array;
  const int64_t grown = 2 * static_cast<int64_t>(capacity) + 20;
  if (grown > INT32_MAX) OutOfMemory();
  char* fresh = static_cast<char*>(std::realloc(array, static_cast<size_t>(grown) * elementSize));
  if (fresh == nullptr) OutOfMemory();
  std::memset(fresh + static_cast<size_t>(capacity) * elementSize, 0,
              static_cast<size_t>(grown - capacity) * elementSize);
  capacity = static_cast<int32_t>(grown);
  return fresh;
}

// The fresh block comes from calloc, whose large blocks arrive from the system already zero and
// are not cleared again (realloc and a clear would fault and zero each new page twice); only the
// `count` elements in use are copied.
void* ResizeArray(void* array, int32_t count, int32_t& capacity, int64_t needed, size_t elementSize) {
  if (needed > INT32_MAX) OutOfMemory();
  void* fresh = std::calloc(static_cast<size_t>(needed), elementSize);
  if (fresh == nullptr) OutOfMemory();
  if (count > 0) std::memcpy(fresh, array, static_cast<size_t>(count) * elementSize);
  std::free(array);
  capacity = static_cast<int32_t>(needed);
  return fresh;
}

}  // namespace vantoris
