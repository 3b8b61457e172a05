// Records -> blob, for the tools: the production source compiler, the fixtures of the tests. The
// byte layout is the decoder's own (production_transfer.h).
#pragma once

#include <cstdint>
#include <vector>

#include "loader/production_format.h"
#include "loader/production_records.h"

namespace vantoris {

// The blob of the records. Fails (and writes nothing to out) when a record cannot be stored as it
// stands: a value out of its stored range, a list too long for its count, a later key whose
// unchanged value (change-mask bit clear) differs from the key before, or an animation set whose
// track count does not match the scene's animated objects.
bool WriteProduction(const ProductionRecords& records, std::vector<uint8_t>& out, ProductionError* error);

// The smallest change masks for a later key given the key before (values compared as stored).
uint8_t CameraChangeMask(const CameraKeyValues& previous, const CameraKeyValues& key, int realSize);
uint16_t ObjectChangeMask(const ObjectKeyValues& previous, const ObjectKeyValues& key, int realSize);

}  // namespace vantoris
