// The mirror image of DataReader (loader/data_reader.h): little-endian values, reals kept to their
// top realSize bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "loader/data_reader.h"

namespace vantoris {

// Values are appended to one growing buffer, with no padding or seeking, so the order of calls is
// the layout of the data.
class DataWriter {
 public:
  explicit DataWriter(int realSize = 4) : realSize_(realSize) {}

  void WriteU8(uint8_t v) { bytes_.push_back(v); }
  void WriteI8(int8_t v) { WriteU8(static_cast<uint8_t>(v)); }
  void WriteU16(uint16_t v);
  void WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
  void WriteU32(uint32_t v);
  void WriteReal(float v);
  void WriteBytes(const uint8_t* data, size_t n) { bytes_.insert(bytes_.end(), data, data + n); }

  // Affects only reals written afterwards; those already in the buffer keep their size.
  void set_realSize(int realSize) { realSize_ = realSize; }
  int realSize() const { return realSize_; }
  size_t offset() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Moves the buffer out, so take offset() and bytes() before this call.
  std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  int realSize_;
};

}  // namespace vantoris
