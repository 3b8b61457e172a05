// Blob -> records. The byte layout lives in production_transfer.h as one "transfer" function per
// record, written once over an archive that either reads (filling the records; here) or writes
// (emitting them; the tools' authoring/production_writer.h), so the decoder and the writer cannot
// drift apart.
//
// DecodeProduction checks only the framing: the header's realSize, reads past the end, counts that
// cannot fit the remaining data, and bytes left over after the timeline. What the fields refer to
// is checked separately (production_check.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "loader/production_records.h"

namespace vantoris {

struct ProductionError {
  size_t offset = 0;
  std::string message;  // from DecodeProduction it names the record: "scene[1] (id 4), object[3] (id 12): ..."
  // "<message>, at byte offset <offset>"
  std::string ToString() const;
};

// Fills `out` from the size bytes at data. On failure returns false and describes the first fault.
bool DecodeProduction(const uint8_t* data, size_t size, ProductionRecords& out, ProductionError* error);
// The same reading, equally bounds-safe, whose message gives only the fault and its offset, without
// the record it lies in: for blobs the build compiled and checked, where a fault is not expected and
// the code that names records would be carried for nothing.
bool DecodeProductionUnnamed(const uint8_t* data, size_t size, ProductionRecords& out, ProductionError* error);

// Mesh object types read a matrix and build a mesh: 1, 3, 4, 6 to 12 and 15.
bool IsMeshType(int type);

}  // namespace vantoris
