/*
 * Splits wider values into single bytes, lowest first: WriteU32 goes through WriteU16 to WriteU8,
 * so 0x01020304 is appended as 04 03 02 01.
 */
#include "authoring/data_writer.h"

namespace vantoris {

void DataWriter::WriteU16(uint16_t v) {
  WriteU8(static_cast<uint8_t>(v));
  WriteU8(static_cast<uint8_t>(v >> 8));
}

void DataWriter::WriteU32(uint32_t v) {
  WriteU16(static_cast<uint16_t>(v));
  WriteU16(static_cast<uint16_t>(v >> 16));
}

void DataWriter::WriteReal(float v) {
  // With a size outside 1 to 4, nothing is written.
  if (realSize_ < 1 || realSize_ > 4) return;
  uint32_t raw = StoredFromReal(v, realSize_);
  for (int i = 0; i < realSize_; ++i) WriteU8(static_cast<uint8_t>(raw >> (8 * i)));
}

}  // namespace vantoris
