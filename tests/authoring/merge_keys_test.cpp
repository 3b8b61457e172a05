// YAML merge keys in the source: a map takes the merged maps' keys it does not give itself, so a
// merged entry compiles exactly as the same entry written out in full.
#include <gtest/gtest.h>

#include "authoring/production_compiler.h"

namespace vantoris {
namespace {

std::vector<uint8_t> Blob(const std::string& source) {
  CompiledProduction out;
  EXPECT_TRUE(CompileProductionSource(source, {}, out)) << (out.diagnostics.empty() ? "" : out.diagnostics[0].message);
  return out.blob;
}

TEST(MergeKeys, AMergedEntryIsTheEntryWrittenOut) {
  const std::string head = "scenes:\n  - objects:\n";
  const std::string merged =
      head +
      "      - &tree {name: t1, type: cone, segments: 6, texRepeat: [2, 3], position: [0, 0, 0]}\n"
      "      - {<<: *tree, name: t2, position: [1, 0, 0]}\n";
  const std::string written =
      head +
      "      - {name: t1, type: cone, segments: 6, texRepeat: [2, 3], position: [0, 0, 0]}\n"
      "      - {name: t2, type: cone, segments: 6, texRepeat: [2, 3], position: [1, 0, 0]}\n";
  EXPECT_EQ(Blob(merged), Blob(written));

  // Several maps: the entry's own keys first, then the earlier map's, then the later one's.
  const std::string layered =
      "timeline:\n"
      "  - &flash {kind: rect, color: [255, 0, 0], start: 0, duration: 100}\n"
      "  - &late {kind: rect, start: 500, layer: 3, duration: 20}\n"
      "  - {<<: [*late, *flash], duration: 50}\n";
  const std::string layeredOut =
      "timeline:\n"
      "  - {kind: rect, color: [255, 0, 0], start: 0, duration: 100}\n"
      "  - {kind: rect, start: 500, layer: 3, duration: 20}\n"
      "  - {kind: rect, start: 500, layer: 3, duration: 50, color: [255, 0, 0]}\n";
  EXPECT_EQ(Blob(layered), Blob(layeredOut));
}

TEST(MergeKeys, MergingWhatIsNotAMapIsAnError) {
  CompiledProduction out;
  EXPECT_FALSE(CompileProductionSource("timeline:\n  - {<<: 5, kind: clear, start: 0, duration: 10}\n", {}, out));
  ASSERT_FALSE(out.diagnostics.empty());
  EXPECT_EQ(out.diagnostics[0].message, "<<: merges a map (an alias such as *base) or a list of maps");
  EXPECT_EQ(out.diagnostics[0].line, 2);
}

// Aliases that lead back into the map holding them are walked once: compiling ends, with faults.
TEST(MergeKeys, AliasesThatLeadBackAreWalkedOnce) {
  CompiledProduction out;
  EXPECT_FALSE(CompileProductionSource(
      "scenes:\n  - &a {name: s, objects: [{<<: *a, type: cube}, *a, *a], animSets: [*a, *a]}\n", {}, out));
  EXPECT_FALSE(out.diagnostics.empty());
}

}  // namespace
}  // namespace vantoris
