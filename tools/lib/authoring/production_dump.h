// The production source of any decoded blob: the inverse of the compiler. Everything is written by
// number (a blob holds no names) and every stored byte is kept, so compiling the dump gives the
// identical blob: raw bytes where no field explains them (reserved texture bytes, the skipped
// byte, unused flag bits, type 102's discarded data), reals printed with enough digits to read
// back exactly (or as "!f32 0xBITS"), change masks that store more than the changed values, and
// the stored count of every empty list.
#pragma once

#include <string>

#include "loader/production_records.h"

namespace vantoris {

std::string DumpProductionSource(const ProductionRecords& records);

// A float as the source writes it: the shortest decimal that reads back to the same bits, or
// "!f32 0xBITS" for NaN and infinities.
std::string FormatReal(float value);

// A text in double quotes, bytes outside printable ASCII escaped as \xNN (with keepUtf8, bytes from
// 0x80 up are kept as they are, for UTF-8 text).
std::string QuoteText(const std::string& bytes, bool keepUtf8 = false);

}  // namespace vantoris
