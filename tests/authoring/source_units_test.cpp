// What the source's names, defaults and natural units become in the records.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "authoring/production_compiler.h"
#include "authoring/production_dump.h"
#include "loader/production_format.h"
#include "model/scene.h"

namespace vantoris {
namespace {

// Each diagnostic becomes a test failure, warnings included, so a source passed here has to
// compile silently. The checks are non-fatal: the caller gets back whatever records were filled
// in, and its own expectations still run.
ProductionRecords Compile(const char* source) {
  CompiledProduction out;
  bool ok = CompileProductionSource(source, {}, out);
  for (const SourceDiagnostic& d : out.diagnostics) ADD_FAILURE() << d.ToString("source");
  EXPECT_TRUE(ok);
  return out.records;
}

// An id written in the source is reserved before the unnamed numbers are dealt out, even when it
// stands later in the list. Page b claims 0, so a, which comes first, gets 1 and c gets 2. Objects
// follow the same rule within their scene: x claims 1, y gets 0 and the merge gets 2.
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
  // Page c resolves to 2 and the layer is 2, which gives the two leading bytes. The last byte is
  // the id: 0 for t, the lowest free number, and 9 for u as written.
  EXPECT_EQ(p.textures[0].bytes, (std::array<uint8_t, 6>{2, 2, 0, 0, 0, 0}));
  EXPECT_EQ(p.textures[1].bytes, (std::array<uint8_t, 6>{0, 0, 0, 0, 0, 9}));
  const SceneRecord& s = p.scenes[0];
  EXPECT_EQ(s.objects[1].id, 0);
  EXPECT_EQ(s.objects[1].parentId, 1);
  EXPECT_EQ(s.objects[2].id, 2);
  // Members may mix names and plain ids. They keep the order of the source, and a repeated object
  // stays repeated: y, x, 1 becomes 0, 1, 1.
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
  // Whole numbers are taken as bytes. Alpha falls back to 255 here, and since the source never set
  // it, only the three colour flags appear in typeFlags.
  EXPECT_EQ(o[0].color, (std::array<uint8_t, 4>{1, 2, 3, 255}));
  EXPECT_EQ(o[0].typeFlags, kTypeCube | kFlagColorR | kFlagColorG | kFlagColorB);
  // Fractions are scaled by 255 and rounded: 0.5 gives 127.5, stored as 128, and 0.25 gives 63.75,
  // stored as 64.
  EXPECT_EQ(o[1].color, (std::array<uint8_t, 4>{255, 128, 0, 64}));
  EXPECT_EQ(o[1].typeFlags & 0x7800u, 0x7800u);
  EXPECT_EQ(o[2].color, (std::array<uint8_t, 4>{255, 128, 0, 255}));
  // The map form sets a single channel, so only the alpha flag may appear; red, green and blue
  // were not written.
  EXPECT_EQ(o[3].typeFlags, kTypeCube | kFlagColorA);
  EXPECT_EQ(o[3].color[3], 128);
  // Rotation by 90 degrees about z, then a uniform scale of 2, then the translation.
  EXPECT_EQ(o[4].matrix, (std::array<float, 12>{0, -2, 0, 1, 2, 0, 0, 2, 0, 0, 2, 3}));
  // The flags follow from what the source wrote: texRepeat0 raises its own flag beside its value,
  // and texMirror: [false, true] raises only the flag of the second texture.
  EXPECT_EQ(o[5].typeFlags,
            kTypeSphere | kFlagRepeat0 | kFlagTexNoSwap | kFlagTexMirror1 | kFlagFlipNormals);
  EXPECT_EQ(o[5].texRepeat0, 3);
  // The source gives the sphere no such parameter, so 12 is a value the compiler fills in.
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
  // Rounding is symmetric about zero, so the negative value mirrors the positive one. The step
  // grows with the magnitude: it is 1/512 near 0.3 but 4 between 512 and 1024, so 1000.9 lands on
  // 1000 because the next value up is 1004.
  EXPECT_EQ(p.scenes[0].objects[0].matrix[7], -0.30078125f);
  EXPECT_EQ(p.scenes[0].objects[0].matrix[11], 1000.0f);
}

// A key is stored with a full set of values, and its mask tells which of them differ from the key
// before. The first key starts from the object's own values, and each later key starts from its
// predecessor.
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
  // Only the angle changes at time 10, which is bit 6. The position is carried over from the first
  // key without being marked.
  EXPECT_EQ(keys[1].mask, 1u << 6);
  EXPECT_EQ(keys[1].values.position, (std::array<float, 3>{1, 0, 0}));
  // Position is masked by component: going from [1, 0, 0] to [1, 0, 2] changes z alone, hence bit
  // 2 and not bits 0 to 2.
  EXPECT_EQ(keys[2].mask, 1u << 2);  // alpha was already 255
  EXPECT_EQ(keys[2].values.angle, 90);
}

// The two UTF-8 bytes of the accented letter become the single byte 0xE9. The doubled backslash
// leaves \x01 for the source's own parser to turn into one control byte.
TEST(SourceUnits, TextIsStoredInTheEightBitSet) {
  const ProductionRecords p = Compile("pages:\n  - ops:\n      - text: {text: \"caf\xc3\xa9 \\x01\", font: Courier New}\n");
  EXPECT_EQ(p.pages[0].ops[0].text, "caf\xe9 \x01");
  EXPECT_EQ(p.pages[0].ops[0].bytes[2], 1);
}

// Each natural unit of the source, compiled into a blob, decoded again and dumped: the stored value
// is the one worked out by hand, and the dump writes it back in the unit it stores.
TEST(SourceUnits, EveryUnitReachesTheBlobAndTheDump) {
  // The check runs on records decoded from the blob, not on those the compiler returned, so a
  // value lost in encoding fails here too.
  struct Case {
    const char* name;
    const char* source;
    std::function<void(const ProductionRecords&)> check;
    const char* dumped;  // a line the dump of the blob holds
  };
  // The %s takes the angle in either unit. Four-byte reals let the radians come back as exactly
  // the float compared below.
  const char* deformScene = R"(
realSize: 4
pages: [{name: p}]
textures: [{name: t, page: p}]
scenes:
  - objects:
      - {name: c, type: cube}
      - {type: deform, map: t, mode: rotate, vector: [0, 1, 0], %s, targets: [c]}
)";
  auto deform = [&](const char* angle) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, deformScene, angle);
    return std::string(buffer);
  };
  // These strings have to outlive the table, which keeps only their c_str() pointers.
  const std::string degrees = deform("degrees: 90");
  const std::string radians = deform("radians: 0.5");
  const Case cases[] = {
      {"deformer degrees become radians", degrees.c_str(),
       [](const ProductionRecords& p) { EXPECT_EQ(p.scenes[0].objects[1].modeReals[3], 1.57079637f); },
       "radians: 1.5707964"},
      {"deformer radians are kept", radians.c_str(),
       [](const ProductionRecords& p) { EXPECT_EQ(p.scenes[0].objects[1].modeReals[3], 0.5f); }, "radians: 0.5"},
      {"arc angle in whole degrees", "scenes:\n  - objects: [{type: arc, segments: 6, angle: 270}]\n",
       [](const ProductionRecords& p) { EXPECT_EQ(p.scenes[0].objects[0].params[1], 270); }, "angle: 270"},
      {"camera roll in degrees becomes 1/255 turns, fov stays degrees",
       "scenes:\n  - cameras: [{keys: [{time: 0, fov: 55, roll: -90}]}]\n",
       [](const ProductionRecords& p) {
         // A quarter turn back is -63.75 units of 1/255 turn, rounded away from zero to -64.
         EXPECT_EQ(p.scenes[0].cameraPaths[0].keys[0].values.roll, -64);
         EXPECT_EQ(p.scenes[0].cameraPaths[0].keys[0].values.fov, 55);
       },
       "fov: 55"},
      {"timeline milliseconds become 10 ms steps, end exclusive",
       "timeline:\n  - {kind: clear, start: 1234, end: 2000}\n  - {kind: clear, start: 1000, duration: 505}\n",
       [](const ProductionRecords& p) {
         // The start drops its remainder, so 1234 ms is step 123 and is dumped as 1230. The stored
         // end is the last step shown, so an exclusive end of 2000 ms becomes 199.
         EXPECT_EQ(p.timeline[0].start, 123);
         EXPECT_EQ(p.timeline[0].end, 199);
         EXPECT_EQ(p.timeline[1].start, 100);
         EXPECT_EQ(p.timeline[1].end, 149);  // ends before the step holding 1505 ms
       },
       "start: 1230"},
      {"timeline colour fractions become bytes",
       "timeline:\n  - {kind: rect, start: 0, end: 100, color: [1.0, 0.5, 0, 0.25], toColor: [0, 0, 255, 128]}\n",
       [](const ProductionRecords& p) {
         EXPECT_EQ(p.timeline[0].startColor, (std::array<uint8_t, 4>{255, 128, 0, 64}));
         EXPECT_EQ(p.timeline[0].endColor, (std::array<uint8_t, 4>{0, 0, 255, 128}));
       },
       "color: [255, 128, 0, 64]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompiledProduction compiled;
    const bool ok = CompileProductionSource(c.source, {}, compiled);
    for (const SourceDiagnostic& d : compiled.diagnostics) ADD_FAILURE() << d.ToString("source");
    // A fatal check ends the whole test, so the cases after a source that does not compile are not
    // run.
    ASSERT_TRUE(ok);
    ProductionRecords decoded;
    ProductionError error;
    ASSERT_TRUE(DecodeProduction(compiled.blob.data(), compiled.blob.size(), decoded, &error)) << error.ToString();
    c.check(decoded);
    const std::string dump = DumpProductionSource(decoded);
    EXPECT_NE(dump.find(c.dumped), std::string::npos) << dump;
  }
}

}  // namespace
}  // namespace vantoris
