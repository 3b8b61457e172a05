// Butterfly subdivision of the 12 x 12 sphere (240 faces into 960, 3840 and 15360). Each pass
// quadruples the faces, so its cost per resulting face should stay flat from pass to pass.
//   SubdivisionPass/k:   pass k alone (the k - 1 earlier passes are done untimed)
//   SubdivideSphere/k:   k passes from the fresh sphere
// The "per_face" counter is the time divided by the faces of the resulting mesh; compare the
// "_min" rows of SubdivisionPass/1 and /3 to see that the cost grows linearly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "model/scene.h"
#include "math/matrix4.h"
#include "mesh/generators.h"
#include "mesh/mesh_build.h"
#include "mesh/subdivide.h"

namespace {

using namespace vantoris;

SceneObject MakeSphere(int earlierPasses) {
  SceneObject sphere{};
  sphere.typeFlags = 3;
  sphere.params[0] = 12;
  sphere.params[1] = 12;
  SetIdentity(sphere.localMatrix);
  GenerateMesh(sphere, &sphere, 1);
  for (int pass = 0; pass < earlierPasses; ++pass) Subdivide(sphere, false);
  return sphere;
}

void ReportPerFace(benchmark::State& state, int faces) {
  state.counters["faces"] = faces;
  state.counters["per_face"] =
      benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Measure(benchmark::State& state, int untimedPasses, int timedPasses) {
  int faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SceneObject sphere = MakeSphere(untimedPasses);
    state.ResumeTiming();
    for (int pass = 0; pass < timedPasses; ++pass) Subdivide(sphere, false);
    benchmark::DoNotOptimize(sphere.vertices);
    state.PauseTiming();
    faces = sphere.faceCount;
    FreeMesh(sphere);
    state.ResumeTiming();
  }
  ReportPerFace(state, faces);
}

void SubdivisionPass(benchmark::State& state) {
  const int pass = static_cast<int>(state.range(0));
  Measure(state, pass - 1, 1);
}

void SubdivideSphere(benchmark::State& state) { Measure(state, 0, static_cast<int>(state.range(0))); }

// The machine may be shared: repeat, and read the minimum as the cost free of interference.
double Minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

BENCHMARK(SubdivisionPass)
    ->DenseRange(1, 3)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Minimum)
    ->ReportAggregatesOnly(true);
BENCHMARK(SubdivideSphere)
    ->DenseRange(1, 3)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Minimum)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
