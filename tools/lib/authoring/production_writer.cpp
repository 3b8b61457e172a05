// Writing a production blob: the writing archive over DataWriter, which refuses values that do not
// fit their stored fields.
#include "authoring/production_writer.h"

#include "authoring/data_writer.h"
#include "loader/production_transfer.h"

namespace vantoris {

namespace {

using namespace transfer;

// The writing side of the transfer code: the same calls that describe a record's layout send its
// values to the DataWriter here.
class WriteArchive : public ArchiveBase<> {
 public:
  static constexpr bool kReading = false;

  void Value(uint8_t& v) { writer_.WriteU8(v); }
  void Value(int8_t& v) { writer_.WriteI8(v); }
  void Value(uint16_t& v) { writer_.WriteU16(v); }
  void Value(int16_t& v) { writer_.WriteI16(v); }
  void Value(uint32_t& v) { writer_.WriteU32(v); }
  void Value(float& v) { writer_.WriteReal(v); }
  template <class T, size_t N>
  void Values(std::array<T, N>& values) {
    for (T& v : values) Value(v);
  }
  // Writes the bytes alone, with no length or terminator of its own; the second argument is not
  // used when writing.
  void Text(std::string& text, uint8_t) {
    writer_.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  template <class Stored>
  void Narrow(int& v, const char* what) {
    // Checks before the cast, which would otherwise wrap silently: 300 for a uint8_t would become
    // 44. A failing value is reported and not written.
    if (v < std::numeric_limits<Stored>::min() || v > std::numeric_limits<Stored>::max()) {
      Fail(FormatMessage("%s %d does not fit its %d-bit field", what, v, static_cast<int>(8 * sizeof(Stored))));
      return;
    }
    Stored s = static_cast<Stored>(v);
    Value(s);
  }
  void Fail(const std::string& what) { FailAt(offset(), what); }
  size_t offset() const { return writer_.offset(); }
  // There is no input to run out of when writing, so this is the largest size.
  size_t remaining() const { return SIZE_MAX; }
  void set_realSize(int realSize) { writer_.set_realSize(realSize); }
  int realSize() const { return writer_.realSize(); }
  std::vector<uint8_t> TakeBytes() { return writer_.TakeBytes(); }

 private:
  DataWriter writer_;
};

}  // namespace

// On failure out is left untouched and the error is filled in if the caller passed one.
bool WriteProduction(const ProductionRecords& records, std::vector<uint8_t>& out, ProductionError* error) {
  ProductionRecords copy = records;  // the transfers take records by reference in both directions
  WriteArchive io;
  TransferProduction(io, copy);
  if (!io.ok()) {
    if (error) *error = io.error();
    return false;
  }
  out = io.TakeBytes();
  return true;
}

// Sets one bit for each of the eight values that differs; identical keys give 0.
uint8_t CameraChangeMask(const CameraKeyValues& previous, const CameraKeyValues& key, int realSize) {
  uint8_t mask = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (!CameraValueSame(previous, key, bit, realSize)) mask |= static_cast<uint8_t>(1u << bit);
  return mask;
}

// The same for 14 object values: a change in values 0 and 6 alone gives 0x41.
uint16_t ObjectChangeMask(const ObjectKeyValues& previous, const ObjectKeyValues& key, int realSize) {
  uint16_t mask = 0;
  for (int bit = 0; bit < 14; ++bit)
    if (!ObjectValueSame(previous, key, bit, realSize)) mask |= static_cast<uint16_t>(1u << bit);
  return mask;
}

}  // namespace vantoris
