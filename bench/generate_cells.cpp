// The heaviest start-up operation: the cellular pattern with 255 points. Compares the definition's
// plain loop with the library's version for a scale whose cones cover the whole layer (k = 1) and
// for small and larger cones, and prints how many times faster the library's version is.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/reference_generate_cells.h"
#include "texgen/generate_cells.h"
#include "model/texture_page.h"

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

// The console report, remembering each run's time per iteration so the ratios can follow it.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      std::string name = run.benchmark_name();
      bool reference = name.rfind("BM_Reference", 0) == 0;
      int scale = std::stoi(name.substr(name.find('/') + 1));
      (reference ? referenceTimes : fastTimes)[scale] = run.GetAdjustedRealTime();
    }
  }
  void PrintRatios() const {
    for (const auto& [scale, fast] : fastTimes) {
      auto reference = referenceTimes.find(scale);
      if (reference == referenceTimes.end() || fast <= 0) continue;
      std::printf("N=255 k=%d: reference %.2f ms, library %.2f ms, %.1f times faster\n", scale,
                  reference->second, fast, reference->second / fast);
    }
  }

 private:
  std::map<int, double> referenceTimes, fastTimes;
};

}  // namespace
}  // namespace vantoris

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vantoris::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
