// Fuzzes the production source in both directions: any blob that decodes and checks without an
// error must come back byte for byte through dump and compile, and any text given to the compiler
// must be reported on, never crash it. The text is compiled against the show's own music, so that
// musical positions are resolved, not only refused.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "authoring/production_compiler.h"
#include "authoring/production_dump.h"
#include "data/embedded.h"
#include "authoring/production_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantoris;
  static const MusicClock* music = [] {
    auto* clock = new MusicClock;
    std::string why;
    if (!clock->Build(musicModule.data, musicModule.size, &why)) std::abort();
    return clock;
  }();
  std::vector<ProductionDiagnostic> diagnostics;
  ProductionRecords records;
  if (CheckProduction(data, size, diagnostics, &records)) {
    CompiledProduction again;
    if (!CompileProductionSource(DumpProductionSource(records), {}, again)) std::abort();
    if (again.blob != std::vector<uint8_t>(data, data + size)) std::abort();
  }
  CompiledProduction compiled;
  CompileOptions withMusic;
  withMusic.music = music;
  CompileProductionSource(std::string(reinterpret_cast<const char*>(data), size), withMusic, compiled);
  return 0;
}
