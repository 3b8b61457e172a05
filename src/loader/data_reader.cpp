/*
 * Reads a blob through one gate: Take checks the bounds, moves the cursor and refuses everything
 * once a fault is recorded, and the typed reads assemble their value from the bytes it returns.
 * Signed reads reinterpret the unsigned ones. The free functions convert between a float and its
 * shortened stored form, and ReadReal uses the same conversion.
 */
#include "loader/data_reader.h"

#include <cstring>

#include "loader/production_records.h"

namespace vantoris {

float RealFromStored(uint32_t raw, int realSize) {
  if (realSize < 1) return 0.0f;
  // With two bytes, 1.5 (0x3FC00000) is stored as 0x3FC0, and the shift by 16 restores it. Sizes
  // below 1 are turned away first, as a shift by 32 is undefined.
  uint32_t bits = realSize >= 4 ? raw : raw << (32 - 8 * realSize);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t StoredFromReal(float value, int realSize) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if (realSize < 1) return 0;
  return realSize >= 4 ? bits : bits >> (32 - 8 * realSize);
}

float TruncateReal(float value, int realSize) {
  return RealFromStored(StoredFromReal(value, realSize), realSize);
}

void DataReader::FailAt(size_t offset) {
  if (failed_) return;
  failed_ = true;
  errorOffset_ = offset;
}

const uint8_t* DataReader::Take(size_t n) {
  if (failed_) return nullptr;
  // The cursor never passes the size, so this subtraction cannot wrap, whereas cursor plus n
  // could.
  if (n > size_ - cursor_) {
    FailAt(cursor_);
    return nullptr;
  }
  const uint8_t* p = data_ + cursor_;
  cursor_ += n;
  return p;
}

uint8_t DataReader::ReadU8() {
  const uint8_t* p = Take(1);
  return p ? p[0] : 0;
}

int8_t DataReader::ReadI8() { return static_cast<int8_t>(ReadU8()); }

uint16_t DataReader::ReadU16() {
  const uint8_t* p = Take(2);
  return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
}

int16_t DataReader::ReadI16() { return static_cast<int16_t>(ReadU16()); }

uint32_t DataReader::ReadU32() {
  const uint8_t* p = Take(4);
  return p ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24
           : 0;
}

float DataReader::ReadReal() {
  if (realSize_ < 1 || realSize_ > 4) {
    Fail();
    return 0.0f;
  }
  const uint8_t* p = Take(realSize_);
  if (!p) return 0.0f;
  uint32_t raw = 0;
  for (int i = realSize_ - 1; i >= 0; --i) raw = raw << 8 | p[i];
  return RealFromStored(raw, realSize_);
}

Matrix4 DataReader::ReadMatrix3x4() {
  Matrix4 m;
  SetIdentity(m);
  for (int i = 0; i < 12; ++i) m.m[i] = ReadReal();
  return m;
}

std::vector<int16_t> DataReader::ReadIdList() {
  std::vector<int16_t> ids;
  int16_t n = ReadI16();
  for (int i = 0; i < n; ++i) {
    int16_t id = ReadI16();
    // Stops at the first fault, so a large count on short data adds no zeros.
    if (failed_) break;
    ids.push_back(id);
  }
  return ids;
}

void DataReader::ReadBytes(uint8_t* out, size_t n) {
  const uint8_t* p = Take(n);
  if (p)
    std::memcpy(out, p, n);
  else
    std::memset(out, 0, n);
}

}  // namespace vantoris
