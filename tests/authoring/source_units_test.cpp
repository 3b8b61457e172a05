// What the source's names, defaults and natural units become in the records.
#include <gtest/gtest.h>

#include "authoring/production_compiler.h"
#include "loader/scene.h"

namespace vantoris {
namespace {

ProductionRecords Compile(const char* source) {
  CompiledProduction out;
  bool ok = CompileProductionSource(source, {}, out);
  for (const SourceDiagnostic& d : out.diagnostics) ADD_FAILURE() << d.ToString("source");
  EXPECT_TRUE(ok);
  return out.records;
}

TEST(SourceUnits, NamesBecomeIdsAroundTheExplicitOnes) {
  const ProductionRecords p = Compile(R"(
pages: [{name: a}, {name: b, id: 0}, {name: c}]
textures: [{name: t, page: c, layer: 2}, {name: u, page: 0, id: 9}]
scenes:
  - objects: [{name: x, type: cube, id: 1}, {name: y, type: cube, parent: x}, {type: merge, members: [y, x, 1]}]
)");
  EXPECT_EQ(p.pages[0].id, 1);
  EXPECT_EQ(p.pages[1].id, 0);
  EXPECT_EQ(p.pages[2].id, 2);
  EXPECT_EQ(p.textures[0].bytes, (std::array<uint8_t, 6>{2, 2, 0, 0, 0, 0}));
  EXPECT_EQ(p.textures[1].bytes, (std::array<uint8_t, 6>{0, 0, 0, 0, 0, 9}));
  const SceneRecord& s = p.scenes[0];
  EXPECT_EQ(s.objects[1].id, 0);
  EXPECT_EQ(s.objects[1].parentId, 1);
  EXPECT_EQ(s.objects[2].id, 2);
  EXPECT_EQ(s.objects[2].ids, (std::vector<int16_t>{0, 1, 1}));
}

TEST(SourceUnits, ColoursAnglesAndFlags) {
  const ProductionRecords p = Compile(R"(
scenes:
  - objects:
      - {type: cube, color: [1, 2, 3]}
      - {type: cube, color: [1.0, 0.5, 0], alpha: 0.25}
      - {type: cube, color: "#ff8000"}
      - {type: cube, color: {a: 0.5}}
      - {type: cube, rotate: [0, 0, 90], position: [1, 2, 3], scale: 2}
      - {type: sphere, texRepeat0: 3, texNoSwap: true, texMirror: [false, true], flipNormals: true}
    cameras:
      - keys: [{time: 0, roll: 90}]
)");
  const std::vector<ObjectRecord>& o = p.scenes[0].objects;
  EXPECT_EQ(o[0].color, (std::array<uint8_t, 4>{1, 2, 3, 255}));
  EXPECT_EQ(o[0].typeFlags, kTypeCube | kFlagColorR | kFlagColorG | kFlagColorB);
  EXPECT_EQ(o[1].color, (std::array<uint8_t, 4>{255, 128, 0, 64}));
  EXPECT_EQ(o[1].typeFlags & 0x7800u, 0x7800u);
  EXPECT_EQ(o[2].color, (std::array<uint8_t, 4>{255, 128, 0, 255}));
  EXPECT_EQ(o[3].typeFlags, kTypeCube | kFlagColorA);
  EXPECT_EQ(o[3].color[3], 128);
  // Rotation by 90 degrees about z, then a uniform scale of 2, then the translation.
  EXPECT_EQ(o[4].matrix, (std::array<float, 12>{0, -2, 0, 1, 2, 0, 0, 2, 0, 0, 2, 3}));
  EXPECT_EQ(o[5].typeFlags,
            kTypeSphere | kFlagRepeat0 | kFlagTexNoSwap | kFlagTexMirror1 | kFlagFlipNormals);
  EXPECT_EQ(o[5].texRepeat0, 3);
  EXPECT_EQ(o[5].params[0], 12);
  EXPECT_EQ(p.scenes[0].cameraPaths[0].keys[0].values.roll, 64);  // a quarter of 255 units, rounded
}

TEST(SourceUnits, RealsRoundToTheStoredPrecision) {
  const ProductionRecords p = Compile(R"(
realSize: 2
scenes:
  - objects: [{type: cube, position: [0.3, -0.3, 1000.9]}]
)");
  // 0.3 lies between 0.298828125 and 0.30078125 at two bytes; the nearer is kept.
  EXPECT_EQ(p.scenes[0].objects[0].matrix[3], 0.30078125f);
  EXPECT_EQ(p.scenes[0].objects[0].matrix[7], -0.30078125f);
  EXPECT_EQ(p.scenes[0].objects[0].matrix[11], 1000.0f);
}

TEST(SourceUnits, LaterKeysRepeatWhatTheyLeaveOutAndDeriveTheirMasks) {
  const ProductionRecords p = Compile(R"(
scenes:
  - objects:
      - {type: cube, color: [10, 20, 30],
         anim: {0: [{time: 0, position: [1, 0, 0]}, {time: 10, angle: 90}, {time: 20, alpha: 1.0, position: [1, 0, 2]}]}}
    animSets: [{id: 0}]
)");
  const std::vector<ObjectKeyRecord>& keys = p.scenes[0].animSets[0].tracks[0].keys;
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].values.color, (std::array<uint8_t, 4>{10, 20, 30, 255}));  // the object's colour
  EXPECT_EQ(keys[0].values.scale, (std::array<float, 3>{1, 1, 1}));
  EXPECT_EQ(keys[1].mask, 1u << 6);
  EXPECT_EQ(keys[1].values.position, (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(keys[2].mask, 1u << 2);  // alpha was already 255
  EXPECT_EQ(keys[2].values.angle, 90);
}

TEST(SourceUnits, TextIsStoredInTheEightBitSet) {
  const ProductionRecords p = Compile("pages:\n  - ops:\n      - text: {text: \"caf\xc3\xa9 \\x01\", font: Courier New}\n");
  EXPECT_EQ(p.pages[0].ops[0].text, "caf\xe9 \x01");
  EXPECT_EQ(p.pages[0].ops[0].bytes[2], 1);
}

}  // namespace
}  // namespace vantoris
