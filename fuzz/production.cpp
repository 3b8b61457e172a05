// Any byte string through the checked reading of a production: decoding (by the named reader and
// by the show's unnamed one, which must agree), the reference and limit checks, the writer (a
// decodable blob must write back to the identical bytes) and, for blobs without errors, the whole
// runtime build without OpenGL, whose show length (from the optional show record) must be usable.
//
//   UBSAN_OPTIONS=halt_on_error=1 build-fuzz/fuzz/fuzz_production -max_len=4096 WORK fuzz/corpus/production
//
// (WORK: an empty directory for the corpus the run grows; the committed corpus holds only the
// writer-made seeds.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "loader/load_production.h"
#include "authoring/production_check.h"
#include "loader/production_format.h"
#include "authoring/production_writer.h"
#include "texgen/texture_tables.h"

namespace {

// Painting is left out when it would be slow (cells cost 65536 look-ups per point) or would reach
// the font rasteriser, which has its own tests.
bool CheapToPaint(const vantoris::ProductionRecords& records) {
  int points = 0;
  for (const vantoris::TexturePageRecord& page : records.pages)
    for (const vantoris::TextureOpRecord& op : page.ops) {
      if (op.bytes[0] == vantoris::kOpText) return false;
      if (op.bytes[0] == vantoris::kOpCells) points += 1 + op.bytes[3];
    }
  return points <= 16;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantoris;
  static bool tables = (BuildTextureTables(), true);
  (void)tables;

  ProductionRecords records;
  ProductionError error;
  const bool decoded = DecodeProduction(data, size, records, &error);
  // The show's reader, which names no records, must come to the same verdict at the same offset.
  ProductionRecords unnamed;
  ProductionError unnamedError;
  if (DecodeProductionUnnamed(data, size, unnamed, &unnamedError) != decoded ||
      (!decoded && unnamedError.offset != error.offset)) {
    std::fprintf(stderr, "the readers disagree: %s / %s\n", error.ToString().c_str(), unnamedError.ToString().c_str());
    std::abort();
  }
  if (!decoded) return 0;

  std::vector<uint8_t> written;
  if (!WriteProduction(records, written, &error) || written.size() != size ||
      std::memcmp(written.data(), data, size) != 0) {
    std::fprintf(stderr, "round trip differs: %s\n", error.ToString().c_str());
    std::abort();
  }

  std::vector<ProductionDiagnostic> diagnostics = CheckProductionRecords(records);
  for (const ProductionDiagnostic& d : diagnostics)
    if (d.message.empty()) std::abort();
  if (HasErrors(diagnostics)) return 0;

  LoadOptions options;
  options.uploadTextures = false;
  options.paintTextures = CheapToPaint(records);
  options.maxBytes = 32 << 20;
  Production production;
  std::string buildError;
  if (BuildProduction(production, records, options, &buildError)) {
    // Every frame takes the clock modulo the loop length, and the main loop compares it with the end.
    if (production.length.loopMs < 1 || production.length.endMs < 1 ||
        production.length.loopMs != static_cast<int>(records.loopMs))
      std::abort();
  }
  return 0;
}
