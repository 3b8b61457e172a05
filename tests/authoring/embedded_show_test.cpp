// The show the build embeds: it loads without a warning, stays within its size, uses every part of
// the format it is meant to show off, and its cuts sit on the music's pattern starts.
#include <gtest/gtest.h>

#include <set>

#include "authoring/music_clock.h"
#include "data/embedded.h"
#include "loader/production_check.h"
#include "loader/scene.h"

namespace vantoris {
namespace {

ProductionRecords EmbeddedRecords(std::vector<ProductionDiagnostic>& diagnostics) {
  ProductionRecords records;
  EXPECT_TRUE(CheckProduction(productionData.data, productionData.size, diagnostics, &records));
  return records;
}

bool HasTimeline(const ProductionRecords& p) { return !p.timeline.empty(); }

TEST(EmbeddedShow, PassesTheCheckerWithoutWarnings) {
  std::vector<ProductionDiagnostic> diagnostics;
  EmbeddedRecords(diagnostics);
  for (const ProductionDiagnostic& d : diagnostics) ADD_FAILURE() << d.ToString();
  EXPECT_LE(productionData.size, 16u * 1024u);
}

TEST(EmbeddedShow, UsesEveryGeneratorKindEffectAndLight) {
  std::vector<ProductionDiagnostic> diagnostics;
  const ProductionRecords p = EmbeddedRecords(diagnostics);
  if (!HasTimeline(p)) GTEST_SKIP() << "the build embeds a production without a timeline";
  std::set<int> types, kinds, effects, lights, ops, fonts;
  bool fog = false, sphereMap = false, additive = false, child = false;
  for (const TexturePageRecord& page : p.pages)
    for (const TextureOpRecord& op : page.ops) {
      ops.insert(op.bytes[0]);
      if (op.bytes[0] == kOpText) fonts.insert(op.bytes[2]);
    }
  for (const SceneRecord& s : p.scenes) {
    fog |= s.fogEnabled != 0;
    for (const LightRecord& l : s.lights) lights.insert(l.type);
    for (const ObjectRecord& o : s.objects) {
      types.insert(o.type());
      sphereMap |= (o.typeFlags & kFlagTexture2) != 0;
      additive |= o.type() < 100 && (o.typeFlags & kFlagColorA) && o.color[3] > 0 && o.color[3] < 255;
      child |= o.parentId != -1;
    }
  }
  for (const TimelineRecord& e : p.timeline) {
    kinds.insert(e.kind);
    if (e.kind == 6) effects.insert(e.effect);
  }
  for (int t : {1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 15, 100, 101, 103, 104}) EXPECT_TRUE(types.count(t)) << "object type " << t;
  for (int k = 1; k <= 6; ++k) EXPECT_TRUE(kinds.count(k)) << "timeline kind " << k;
  for (int e : {0, 1, 2, 3, 4, 6, 7}) EXPECT_TRUE(effects.count(e)) << "effect " << e;
  for (int l : {0, 1, 2}) EXPECT_TRUE(lights.count(l)) << "light type " << l;
  for (int op : {kOpCells, kOpClear, kOpText, kOpColorize}) EXPECT_TRUE(ops.count(op)) << "operation " << op;
  EXPECT_GE(fonts.size(), 4u);
  EXPECT_GE(p.scenes.size(), 5u);
  EXPECT_TRUE(fog);
  EXPECT_TRUE(sphereMap);
  EXPECT_TRUE(additive);
  EXPECT_TRUE(child);
  // The timeline fills its 60210 ms loop.
  int last = 0;
  for (const TimelineRecord& e : p.timeline) last = std::max(last, 10 * e.end + 9);
  EXPECT_EQ(last, 60209);
}

// Every pattern start of the music's first pass begins a scene view, in the 10 ms step holding it.
TEST(EmbeddedShow, ScenesCutOnPatternStarts) {
  std::vector<ProductionDiagnostic> diagnostics;
  const ProductionRecords p = EmbeddedRecords(diagnostics);
  if (!HasTimeline(p)) GTEST_SKIP() << "the build embeds a production without a timeline";
  MusicClock clock;
  std::string error;
  ASSERT_TRUE(clock.Build(musicModule.data, musicModule.size, &error)) << error;
  std::set<int> viewStarts;
  for (const TimelineRecord& e : p.timeline)
    if (e.kind == 2) viewStarts.insert(e.start);
  // One pass of the order list lasts the timeline's 60210 ms within two rows (about 190 ms).
  EXPECT_NEAR(clock.passEndMs(), 60210, 190);
  for (int order = 0;; ++order) {
    std::optional<int> ms = clock.TimeAt({order, 0, 0}, nullptr);
    if (!ms) break;
    EXPECT_TRUE(viewStarts.count(*ms / 10)) << "order " << order << " starts at " << *ms << " ms";
  }
}

}  // namespace
}  // namespace vantoris
