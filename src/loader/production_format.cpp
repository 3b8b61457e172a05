// Reading a production blob: the reading archive over DataReader, which never reads past the end.
#include "loader/production_format.h"

#include "loader/production_transfer.h"

namespace vantoris {

namespace {

using namespace transfer;

template <class Path>
class ReadArchive : public ArchiveBase<Path> {
 public:
  static constexpr bool kReading = true;
  ReadArchive(const uint8_t* data, size_t size) : reader_(data, size) {}

  void Value(uint8_t& v) { v = reader_.ReadU8(); Check(); }
  void Value(int8_t& v) { v = reader_.ReadI8(); Check(); }
  void Value(uint16_t& v) { v = reader_.ReadU16(); Check(); }
  void Value(int16_t& v) { v = reader_.ReadI16(); Check(); }
  void Value(uint32_t& v) { v = reader_.ReadU32(); Check(); }
  void Value(float& v) { v = reader_.ReadReal(); Check(); }
  template <class T, size_t N>
  void Values(std::array<T, N>& values) {
    Values(values.data(), N);
  }
  // One loop for each stored type, whatever the length of the array.
  template <class T>
  void Values(T* values, size_t n) {
    for (size_t i = 0; i < n; ++i) Value(values[i]);
  }
  void Text(std::string& text, uint8_t length) {
    text.assign(length, '\0');
    reader_.ReadBytes(reinterpret_cast<uint8_t*>(text.data()), length);
    Check();
  }
  // A value stored as Stored, kept as an int.
  template <class Stored>
  void Narrow(int& v, const char*) {
    Stored s;
    Value(s);
    v = s;
  }
  void Fail(const std::string& what) { this->FailAt(offset(), what); }
  size_t offset() const { return reader_.offset(); }
  size_t remaining() const { return reader_.remaining(); }
  void set_realSize(int realSize) { reader_.set_realSize(realSize); }
  int realSize() const { return reader_.realSize(); }

 private:
  void Check() {
    if (reader_.failed() && this->ok()) DataEnds();
  }
  // Out of line: the check runs after every value, the message is built at most once.
  [[gnu::noinline, gnu::cold]] void DataEnds() {
    this->FailAt(reader_.errorOffset(), "the data ends inside this record");
  }
  DataReader reader_;
};

}  // namespace

std::string ProductionError::ToString() const { return FormatMessage("%s, at byte offset %zu", message.c_str(), offset); }

bool IsMeshType(int type) {
  return type == kTypeCube || type == kTypeSphere || (type >= kTypeDodecahedron && type <= kTypeGrid && type != 5) ||
         type == kTypeMerge;
}

namespace {

template <class Path>
bool Decode(const uint8_t* data, size_t size, ProductionRecords& out, ProductionError* error) {
  out = ProductionRecords{};
  ReadArchive<Path> io(data, size);
  TransferProduction(io, out);
  if (io.ok() && io.remaining() > 0)
    io.FailAt(io.offset(), FormatMessage("%zu bytes follow the timeline", io.remaining()));
  if (!io.ok()) {
    if (error) *error = io.error();
    return false;
  }
  return true;
}

}  // namespace

bool DecodeProduction(const uint8_t* data, size_t size, ProductionRecords& out, ProductionError* error) {
  return Decode<RecordPath>(data, size, out, error);
}

bool DecodeProductionUnnamed(const uint8_t* data, size_t size, ProductionRecords& out, ProductionError* error) {
  return Decode<NoRecordPath>(data, size, out, error);
}

}  // namespace vantoris
