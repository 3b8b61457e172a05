// Which saves the preview reloads as a timeline alone: a new version whose pages, textures and
// scenes are the records of the version playing.
#include <gtest/gtest.h>

#include "authoring/production_compiler.h"
#include "preview/reload_plan.h"

namespace vantoris::preview {
namespace {

// The edits below search this text, so each fragment must first occur where it is meant: "layer:
// 0}]" matches the texture and not the page's cells, and "end: 1000, scene" matches the scene
// entry, since the rectangle's end is followed by ", texture".
constexpr const char* kSource = R"(pages: [{name: p, ops: [{cells: {layer: 0, channel: 0, points: 4, scale: 9, seed: 7}}]}]
textures: [{name: t, page: p, layer: 0}]
scenes:
  - name: s
    objects: [{name: o, type: cube, scale: 1.5}]
    cameras: [{name: c, keys: [{time: 0, eye: [0, 0, -5]}]}]
timeline:
  - {kind: rect, start: 0, end: 1000, texture: t, color: [255, 0, 0]}
  - {kind: scene, start: 0, end: 1000, scene: s}
)";

// A value-returning helper can't use the ASSERT macros, so a failed compile is recorded with its
// diagnostics and whatever blob there is still goes back to the caller.
std::vector<uint8_t> Blob(const std::string& source) {
  CompiledProduction out;
  EXPECT_TRUE(CompileProductionSource(source, {}, out));
  for (const SourceDiagnostic& d : out.diagnostics)
    if (d.severity == SourceDiagnostic::kError) ADD_FAILURE() << d.ToString("source");
  return out.blob;
}

// Replaces the first match alone. When the fragment is absent, the test fails here by name and
// gets the source unchanged, instead of an exception from replace.
std::string Edited(const std::string& from, const std::string& to) {
  std::string text = kSource;
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ReloadPlanTest, OnlyTimelineEditsKeepTexturesAndScenes) {
  const std::vector<uint8_t> playing = Blob(kSource);
  struct Case {
    const char* what;
    std::string source;
    bool timelineOnly;
  };
  const Case cases[] = {
      {"the same source", kSource, true},
      {"a colour", Edited("color: [255, 0, 0]", "color: [0, 255, 0]"), true},
      {"a window", Edited("end: 1000, scene", "end: 700, scene"), true},
      {"an entry more", std::string(kSource) + "  - {kind: clear, start: 0, end: 10}\n", true},
      {"a page's operation", Edited("seed: 7", "seed: 8"), false},
      {"a texture's layer", Edited("layer: 0}]", "layer: 1}]"), false},
      {"an object", Edited("scale: 1.5", "scale: 1.25"), false},
      {"a camera key", Edited("eye: [0, 0, -5]", "eye: [0, 1, -5]"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(OnlyTimelineDiffers(playing, Blob(c.source)), c.timelineOnly) << c.what;
  // Bytes that can't be decoded give no ground for keeping anything, so the answer has to be
  // false.
  EXPECT_FALSE(OnlyTimelineDiffers(playing, {1, 2, 3})) << "a blob that does not decode";
}

TEST(ReloadPlanTest, PageEditsPaintThePagesThatChangedUnlessADeformerReadsThem) {
  const std::vector<uint8_t> playing = Blob(kSource);
  const std::string seed = Edited("seed: 7", "seed: 8");
  // The result is an optional list of page indices: page 0 is the one whose seed went from 7 to 8.
  EXPECT_EQ(ChangedPagesAlone(playing, Blob(seed)), (std::vector<int>{0}));
  std::string withTimeline = seed;
  // 18 is the length of "color: [255, 0, 0]". The search runs on the source that already has the
  // new seed, so both edits are present.
  withTimeline.replace(withTimeline.find("color: [255, 0, 0]"), 18, "color: [0, 0, 255]");
  EXPECT_EQ(ChangedPagesAlone(playing, Blob(withTimeline)), (std::vector<int>{0})) << "and the timeline";
  EXPECT_FALSE(ChangedPagesAlone(playing, Blob(kSource))) << "no page changed";
  std::string withObject = seed;
  // 10 is the length of "scale: 1.5". The page's own "scale: 9" comes earlier in the text but
  // doesn't match.
  withObject.replace(withObject.find("scale: 1.5"), 10, "scale: 1.2");
  EXPECT_FALSE(ChangedPagesAlone(playing, Blob(withObject))) << "and a scene";
  // A deformer whose map is cut from the page: the meshes change with it.
  const std::string deformer = "    objects: [{name: o, type: cube, scale: 1.5}, "
                               "{type: deform, map: t, mode: move, vector: [0, 1, 0], targets: [o]}]\n";
  const std::string objects = "    objects: [{name: o, type: cube, scale: 1.5}]\n";
  std::string deformed = kSource;
  // The searched text includes the indentation and the line end, so it must stay identical to that
  // line of kSource; if it isn't found, replace throws out_of_range.
  deformed.replace(deformed.find(objects), objects.size(), deformer);
  std::string deformedSeed = deformed;
  deformedSeed.replace(deformedSeed.find("seed: 7"), 7, "seed: 8");
  // Both sides have the deformer and differ in the seed only, the edit that gave page 0 above. The
  // refusal therefore comes from the deformer reading texture t, which is cut from that page.
  EXPECT_FALSE(ChangedPagesAlone(Blob(deformed), Blob(deformedSeed)));
}

}  // namespace
}  // namespace vantoris::preview
