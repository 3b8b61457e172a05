/*
 * Walks the records once for each kind of work and adds up its cost without painting, building or
 * drawing. Painting and mesh costs are running totals over the whole production, while drawing
 * keeps the peak of a sweep through time. The same walk serves both entry points: without a budget
 * it only counts, with one it also reports the record at which a total first goes over. Counting
 * continues after that report, so the costs are complete either way.
 */
#include "authoring/work_budget.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/format_message.h"

namespace vantoris {

namespace {

// Costs add up without overflowing: anything past this is far over every budget anyway.
constexpr int64_t kCostCap = int64_t{1} << 60;
// Both operands are at most the cap, so the plain sum still fits in 64 bits before it is cut down.
int64_t Add(int64_t a, int64_t b) { return std::min(kCostCap, a + b); }
// Dividing the cap first detects an overlarge product without computing it. The operands must not
// be negative.
int64_t Times(int64_t a, int64_t b) { return b != 0 && a > kCostCap / b ? kCostCap : a * b; }

// A comma goes in wherever the digits left are a multiple of three: 40000 has three left after
// "40", giving "40,000".
std::string Thousands(int64_t value) {
  std::string digits = std::to_string(value), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The size of one object's mesh, as far as its parameters tell it (an upper estimate).
struct MeshSize {
  int64_t vertices = 0;
  int64_t faces = 0;
};

// Budget and output list are given together or are both null. It holds references to the caller's
// records and accumulates into costs_, so an instance is good for one Run.
class Estimator {
 public:
  Estimator(const ProductionRecords& records, const WorkBudget* budget, std::vector<ProductionDiagnostic>* out)
      : records_(records), budget_(budget), out_(out) {}

  // This order is also the order of the diagnostics. Meshes adds to one total across scenes, so a
  // later scene can cross a budget that earlier ones nearly used up.
  WorkCosts Run() {
    Painting();
    for (size_t i = 0; i < records_.scenes.size(); ++i) Meshes(i);
    Drawing();
    return costs_;
  }

 private:
  void Over(uint32_t offset, const std::string& message) {
    if (out_) out_->push_back({ProductionDiagnostic::kError, offset, message});
  }

  void Painting() {
    bool reported = false;
    for (size_t i = 0; i < records_.pages.size(); ++i) {
      const TexturePageRecord& page = records_.pages[i];
      for (size_t k = 0; k < page.ops.size(); ++k) {
        const TextureOpRecord& op = page.ops[k];
        // A cells operation with zero points still counts as one pass.
        const int64_t passes = op.bytes[0] == kOpCells ? std::max(1, static_cast<int>(op.bytes[3])) : 1;
        costs_.paintingPasses = Add(costs_.paintingPasses, passes);
        // Only the first crossing is reported; the loops run on to reach the full total for the
        // end of the message.
        if (budget_ && !reported && costs_.paintingPasses > budget_->paintingPasses) {
          reported = true;
          Over(op.offset, FormatMessage("texture page[%zu] (id %d), operation[%zu]: painting the texture pages up to "
                                        "here takes %s layer passes (%zu pages; each operation one pass over a layer, "
                                        "a cells operation one per point); a production may take at most %s",
                                        i, page.id, k, Thousands(costs_.paintingPasses).c_str(), records_.pages.size(),
                                        Thousands(budget_->paintingPasses).c_str()));
        }
      }
    }
    if (reported) {
      // The message names where the budget ran out; the whole cost is told as well.
      ProductionDiagnostic& d = out_->back();
      d.message += FormatMessage(" (%s in all)", Thousands(costs_.paintingPasses).c_str());
    }
  }

  // Sizes of source objects come from those already read in the scene; an id not yet in the map
  // counts as an empty mesh.
  MeshSize Generated(const ObjectRecord& r, const std::map<int, MeshSize>& sizes) const {
    // Negative parameters count as zero, so a size never becomes negative.
    const auto count = [](int value) { return static_cast<int64_t>(std::max(value, 0)); };
    const int64_t a = count(r.params[0]), b = count(r.params[1]);
    const auto sizeOf = [&](int id) {
      const auto found = sizes.find(id);
      return found == sizes.end() ? MeshSize{} : found->second;
    };
    switch (r.type()) {
      case kTypeCube:
      case kTypeDodecahedron:
      // One fixed figure for the solids whose size no parameter changes here.
      case kTypeIcosahedron: return {64, 64};
      case kTypeSphere:
      case kTypeCylinder:
      // For parameters 10 and 8 this gives 11 * 10 = 110 vertices and 2 * 11 * 9 = 198 faces.
      case kTypeGrid: return {(a + 1) * (b + 2), 2 * (a + 1) * (b + 1)};
      case kTypeCone: return {2 * a + 3, 2 * a + 2};
      case kTypeArc:
      // Without faces these cost nothing themselves, but their vertices set the size of a sweep
      // that uses them.
      case kTypeLine: return {a + 3, 0};
      case kTypeSweep: {
        // For a sweep the two parameters are object ids, not counts, so they are looked up
        // unclamped. Vertex counts of 10 and 20 give 200 vertices and 400 faces.
        const int64_t rings = sizeOf(r.params[0]).vertices, points = sizeOf(r.params[1]).vertices;
        return {Times(rings, points), Times(2, Times(rings, points))};
      }
      case kTypeMerge: {
        MeshSize sum;
        for (int16_t id : r.ids) {
          sum.vertices = Add(sum.vertices, sizeOf(id).vertices);
          sum.faces = Add(sum.faces, sizeOf(id).faces);
        }
        return sum;
      }
      default: return {};
    }
  }

  // Objects are taken in list order because modifiers change the sizes that later objects see.
  void Meshes(size_t sceneIndex) {
    const SceneRecord& scene = records_.scenes[sceneIndex];
    std::map<int, MeshSize> sizes;  // by object id: the record read last wins, as when building
    for (size_t i = 0; i < scene.objects.size(); ++i) {
      const ObjectRecord& r = scene.objects[i];
      const int type = r.type();
      int64_t work = 0;
      if (type == kTypeSubdivide || type == kTypeSubdivideLinear || type == kTypeSmooth) {
        // The count is read as a signed byte, so a stored value above 127 is negative and runs no
        // pass.
        const int passes = static_cast<int8_t>(r.repeatCount);
        for (int16_t id : r.ids) {
          auto found = sizes.find(id);
          if (found == sizes.end()) continue;
          // A reference, so the growth stays in the map and later modifiers, merges and sweeps
          // start from the enlarged mesh.
          MeshSize& target = found->second;
          // Each subdivide pass multiplies the faces by four, and the pass is charged for the
          // result: 64 faces become 256, then 1024, so two passes cost 1280. Once the work reaches
          // the cap further passes cannot change it.
          for (int pass = 0; pass < passes && work < kCostCap; ++pass) {
            // Smoothing leaves the size alone and pays for the same faces in every pass.
            if (type != kTypeSmooth) {
              target.vertices = Add(target.vertices, Times(3, target.faces));
              target.faces = Times(4, target.faces);
            }
            work = Add(work, target.faces);
          }
        }
      } else if (type < kTypeSubdivide) {
        // Types numbered from kTypeSubdivide up that are not handled above make no mesh and add no
        // work.
        const MeshSize made = Generated(r, sizes);
        sizes[r.id] = made;
        work = made.faces;
      }
      // Compared before and after adding, so only the object that crosses the budget is reported;
      // the total never falls, so this happens once for all scenes.
      const bool wasInside = !budget_ || costs_.meshFaceOperations <= budget_->meshFaceOperations;
      costs_.meshFaceOperations = Add(costs_.meshFaceOperations, work);
      if (wasInside && budget_ && costs_.meshFaceOperations > budget_->meshFaceOperations)
        Over(r.offset, FormatMessage("scene[%zu] (id %d), object[%zu] (id %d): building the meshes up to here takes "
                                     "%s face operations (this object %s: faces made, and the faces of every "
                                     "subdivide or smooth pass); a production may take at most %s",
                                     sceneIndex, scene.id, i, r.id, Thousands(costs_.meshFaceOperations).c_str(),
                                     Thousands(work).c_str(), Thousands(budget_->meshFaceOperations).c_str()));
    }
  }

  // The most layers drawn at one moment: a sweep over the entries' windows in time order.
  void Drawing() {
    struct Change {
      int32_t timeMs;
      int64_t layers;  // added at the start, taken away after the end
      size_t entry;
    };
    std::vector<Change> changes;
    changes.reserve(records_.timeline.size() * 2);
    for (size_t i = 0; i < records_.timeline.size(); ++i) {
      const TimelineRecord& e = records_.timeline[i];
      // Times are stored in steps of 10 ms and the end step is included whole: an entry from 5 to
      // 7 is drawn from 50 to 79 ms.
      const int32_t start = 10 * e.start, end = 10 * e.end + 9;
      if (end < start) continue;  // never drawn
      // Kind 5 is the echo, which draws its layer once per echo and is counted at least once.
      const int64_t layers = e.kind == 5 ? std::max(1, static_cast<int>(e.echoCount)) : 1;
      changes.push_back({start, layers, i});
      // The layers go away one millisecond after the last one drawn, 80 in the example above.
      changes.push_back({end + 1, -layers, i});
    }
    // At one moment the ends come first: an entry ending at t - 1 is not drawn with one starting at t.
    std::sort(changes.begin(), changes.end(), [](const Change& x, const Change& y) {
      // Ends carry negative layers, so the smaller value sorts them first. The other way round,
      // two entries that merely follow each other would count as two at once.
      return x.timeMs != y.timeMs ? x.timeMs < y.timeMs : x.layers < y.layers;
    });
    int64_t active = 0;
    bool reported = false;
    for (const Change& c : changes) {
      active += c.layers;
      // Only a new peak matters, and the first one over the budget is reported with the entry that
      // caused it. Later, higher peaks still raise the cost but add no message.
      if (active <= costs_.layersPerFrame) continue;
      costs_.layersPerFrame = active;
      if (budget_ && !reported && active > budget_->layersPerFrame) {
        reported = true;
        Over(records_.timeline[c.entry].offset,
             FormatMessage("timeline entry[%zu]: from %d ms, %s layers are drawn in every frame (timeline entries "
                           "active together, a zoom echo once per echo); a frame may draw at most %s",
                           c.entry, c.timeMs, Thousands(active).c_str(), Thousands(budget_->layersPerFrame).c_str()));
      }
    }
  }

  const ProductionRecords& records_;
  const WorkBudget* budget_;
  std::vector<ProductionDiagnostic>* out_;
  WorkCosts costs_;
};

}  // namespace

// Without a budget or a list nothing is compared or reported.
WorkCosts EstimateWorkCosts(const ProductionRecords& records) { return Estimator(records, nullptr, nullptr).Run(); }

// At most three errors come back, one per kind of work; an empty list means that the estimates are
// within the budget.
std::vector<ProductionDiagnostic> CheckWorkBudget(const ProductionRecords& records, const WorkBudget& budget) {
  std::vector<ProductionDiagnostic> out;
  Estimator(records, &budget, &out).Run();
  return out;
}

}  // namespace vantoris
