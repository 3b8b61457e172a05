// Byte-level access to a production blob. All multi-byte values are little-endian. A real is an
// IEEE single of which only the top `realSize` bytes (1..4) are stored, low byte first; a fraction
// is one byte times the float nearest 1/255.
//
// DataReader knows where the data ends: a read past the end returns zeros, reads nothing and
// records the first such fault with the offset of the read. After a fault every read returns zero,
// so a caller may finish its loop and check failed() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "math/matrix4.h"

namespace vantoris {

// The single-precision value nearest 1/255.
constexpr float kFractionScale = 1.0f / 255.0f;

inline float Fraction(uint8_t byte) { return byte * kFractionScale; }

// The float whose top realSize bytes are `raw` (raw holds realSize bytes, low byte first).
float RealFromStored(uint32_t raw, int realSize);
// The top realSize bytes of the float, as an unsigned value of realSize bytes.
uint32_t StoredFromReal(float value, int realSize);

class DataReader {
 public:
  DataReader(const uint8_t* data, size_t size, int realSize = 4)
      : data_(data), size_(size), realSize_(realSize) {}

  uint8_t ReadU8();
  int8_t ReadI8();
  uint16_t ReadU16();
  int16_t ReadI16();
  uint32_t ReadU32();
  float ReadReal();
  float ReadFraction() { return Fraction(ReadU8()); }
  // Identity, then the 12 reals into elements 0..11 (rows 0..2).
  Matrix4 ReadMatrix3x4();
  // A 16-bit count n, then n 16-bit ids, in stored order; a count below 1 is an empty list.
  std::vector<int16_t> ReadIdList();
  // Copies n bytes; zeros (and a fault) when they run past the end.
  void ReadBytes(uint8_t* out, size_t n);

  void set_realSize(int realSize) { realSize_ = realSize; }
  int realSize() const { return realSize_; }
  size_t offset() const { return cursor_; }
  size_t remaining() const { return size_ - cursor_; }
  bool failed() const { return failed_; }
  size_t errorOffset() const { return errorOffset_; }
  // Records a fault at the cursor unless one is recorded already.
  void Fail() { FailAt(cursor_); }
  void FailAt(size_t offset);

 private:
  // The next n bytes, or null (and a fault) when fewer remain.
  const uint8_t* Take(size_t n);

  const uint8_t* data_;
  size_t size_;
  size_t cursor_ = 0;
  int realSize_;
  bool failed_ = false;
  size_t errorOffset_ = 0;
};

}  // namespace vantoris
