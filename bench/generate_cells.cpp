// The heaviest start-up operation: the cellular pattern with 255 points. Compares the definition's
// plain loop with the library's version for a scale whose cones cover the whole layer (k = 1) and
// for small and larger cones.
#include <benchmark/benchmark.h>

#include <vector>

#include "reference_generate_cells.h"
#include "texgen/generate_cells.h"
#include "texgen/texture_page.h"

namespace vantoris {
namespace {

void BM_ReferenceGenerateCells(benchmark::State& state) {
  std::vector<uint8_t> layer(kLayerBytes);
  for (auto _ : state) {
    ReferenceGenerateCells(layer.data(), 0, 255, static_cast<int>(state.range(0)), 0x12345678u);
    benchmark::DoNotOptimize(layer.data());
  }
}

void BM_GenerateCells(benchmark::State& state) {
  std::vector<uint8_t> layer(kLayerBytes);
  for (auto _ : state) {
    GenerateCells(layer.data(), 0, 255, static_cast<int>(state.range(0)), 0x12345678u);
    benchmark::DoNotOptimize(layer.data());
  }
}

BENCHMARK(BM_ReferenceGenerateCells)->Arg(1)->Arg(4)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateCells)->Arg(1)->Arg(4)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantoris

BENCHMARK_MAIN();
