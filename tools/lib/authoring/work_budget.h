// What a production costs to build and to draw, estimated from its own records before any work
// starts, and held to a budget per kind of work. A blob can be valid in every field and still ask
// for minutes of painting, millions of faces or thousands of layers a frame; such a production is
// refused (by the checker, so by every tool) with what costs and how much, instead of freezing the
// tool that loads it. The show's own production uses a small share of each budget.
//
//   painting   layer passes: every texture operation is one pass over a 256 x 256 layer, and a
//              `cells` operation one per point it scatters (its time grows with the points);
//   meshes     face operations: faces made by the generators, then for every pass of a subdivide
//              or smooth modifier the faces it works over (estimates from the parameters, as the
//              meshes are not built);
//   drawing    layers a frame: the timeline entries active at the same moment, a zoom echo counted
//              once per echo it draws.
#pragma once

#include <cstdint>
#include <vector>

#include "authoring/production_check.h"
#include "loader/production_records.h"

namespace vantoris {

struct WorkBudget {
  int64_t paintingPasses = 40'000;
  int64_t meshFaceOperations = 2'000'000;
  int64_t layersPerFrame = 400;
};

struct WorkCosts {
  int64_t paintingPasses = 0;
  int64_t meshFaceOperations = 0;
  int64_t layersPerFrame = 0;  // the most at any moment
};

WorkCosts EstimateWorkCosts(const ProductionRecords& records);

// One error for each kind of work over its budget, at the record where the cost crosses it.
std::vector<ProductionDiagnostic> CheckWorkBudget(const ProductionRecords& records, const WorkBudget& budget = {});

}  // namespace vantoris
