// The growth rule of every mesh array (vertices, faces, edges, incident-edge lists): a full array
// is replaced by one of 2 x capacity + 20 zero-filled elements holding the old contents. A pass
// that knows how many elements it will make (a subdivision, an edge table) sizes the array for
// them before it starts (ReserveAtLeast), so large passes do not grow it step by step.
// Arrays are C blocks like every record (model/production.h), so that records holding them can be
// copied bytewise; FreeMesh releases them. A scene's object array grows by the same rule. The work
// is done once on untyped blocks; the templates only carry the type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/record_memory.h"

namespace vantoris {

// Returns an array of `elementSize`-byte elements with room for count + 1 of them.
void* GrowArray(void* array, int32_t count, int32_t& capacity, size_t elementSize);
// Replaces an array by one of `needed` elements holding its first `count`.
void* ResizeArray(void* array, int32_t count, int32_t& capacity, int64_t needed, size_t elementSize);

// Makes room for one more element; returns the (possibly moved) array.
template <typename T>
T* ReserveOneMore(T* array, int32_t count, int32_t& capacity) {
  return static_cast<T*>(GrowArray(array, count, capacity, sizeof(T)));
}

// Makes room for at least `needed` elements; returns the (possibly moved) array, zero past `count`.
template <typename T>
T* ReserveAtLeast(T* array, int32_t count, int32_t& capacity, int64_t needed) {
  if (needed <= capacity) return array;
  return static_cast<T*>(ResizeArray(array, count, capacity, needed, sizeof(T)));
}

}  // namespace vantoris
