// What the work budgets allow, in time: productions built (without an OpenGL context) at the edge
// of the painting and mesh budgets, so the figures in the README can be checked on any machine.
//   Painting:      cells operations of 255 points, just inside the painting budget
//   Smoothing:     the largest sphere smoothed as often as the mesh budget allows
//   Subdividing:   a 70 x 70 sphere subdivided three times (most of the mesh budget)
// Each row prints the estimated cost beside the budget ("cost", "budget").
#include <benchmark/benchmark.h>

#include "authoring/work_budget.h"
#include "loader/load_production.h"
#include "support/production_fixtures.h"

namespace {

using namespace vantoris;

ProductionRecords Painting() {
  const WorkBudget budget;
  ProductionRecords p;
  int64_t passes = 0;
  for (int page = 0; passes + 255 <= budget.paintingPasses; ++page) {
    TexturePageRecord record;
    record.id = static_cast<uint8_t>(page);
    for (int k = 0; k < 100 && passes + 255 <= budget.paintingPasses; ++k, passes += 255)
      record.ops.push_back(test::Op({kOpCells, static_cast<uint8_t>(k % 4), 0, 255, 9, 0, 0, 0, static_cast<uint8_t>(k)}));
    p.pages.push_back(record);
  }
  return p;
}

ProductionRecords Sphere(int size, int modifier, uint8_t passes) {
  ProductionRecords p;
  SceneRecord scene;
  ObjectRecord sphere = test::Object(kTypeSphere, 1);
  sphere.params = {size, size, 0};
  scene.objects = {sphere, test::Modifier(modifier, 2, {1}, passes)};
  p.scenes = {scene};
  return p;
}

ProductionRecords Smoothing() {
  const WorkBudget budget;
  const int64_t faces = EstimateWorkCosts(Sphere(255, kTypeSmooth, 0)).meshFaceOperations;
  return Sphere(255, kTypeSmooth, static_cast<uint8_t>((budget.meshFaceOperations - faces) / faces));
}

void Build(benchmark::State& state, const ProductionRecords& records) {
  const WorkCosts costs = EstimateWorkCosts(records);
  const WorkBudget budget;
  LoadOptions options;
  options.uploadTextures = false;
  for (auto _ : state) {
    Production production;
    std::string error;
    if (!BuildProduction(production, records, options, &error)) state.SkipWithError(error.c_str());
    ReleaseProduction(production);
  }
  const bool painting = costs.paintingPasses > 0;
  state.counters["cost"] = static_cast<double>(painting ? costs.paintingPasses : costs.meshFaceOperations);
  state.counters["budget"] = static_cast<double>(painting ? budget.paintingPasses : budget.meshFaceOperations);
}

void BM_Painting(benchmark::State& state) { Build(state, Painting()); }
void BM_Smoothing(benchmark::State& state) { Build(state, Smoothing()); }
void BM_Subdividing(benchmark::State& state) { Build(state, Sphere(70, kTypeSubdivide, 3)); }

BENCHMARK(BM_Painting)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Smoothing)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Subdividing)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
