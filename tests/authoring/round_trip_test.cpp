// compile(dump(blob)) must give the blob back byte for byte, for every valid blob.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "authoring/production_compiler.h"
#include "authoring/production_dump.h"
#include "data/embedded.h"
#include "authoring/production_check.h"
#include "loader/production_format.h"
#include "support/production_fixtures.h"

namespace vantoris {
namespace {

using test::Blob;

// Dumps the blob, compiles the dump and expects the same bytes.
void ExpectRoundTrip(const std::vector<uint8_t>& blob) {
  ProductionRecords records;
  ProductionError error;
  ASSERT_TRUE(DecodeProduction(blob.data(), blob.size(), records, &error)) << error.ToString();
  const std::string source = DumpProductionSource(records);
  CompiledProduction compiled;
  const bool ok = CompileProductionSource(source, {}, compiled);
  std::string messages;
  for (const SourceDiagnostic& d : compiled.diagnostics)
    if (d.severity == SourceDiagnostic::kError) messages += d.ToString("dump") + "\n";
  ASSERT_TRUE(ok) << messages << source;
  ASSERT_EQ(compiled.blob.size(), blob.size()) << source;
  for (size_t i = 0; i < blob.size(); ++i)
    ASSERT_EQ(compiled.blob[i], blob[i]) << "first difference at byte " << i << "\n" << source;
}

class RoundTripRealSize : public testing::TestWithParam<int> {};

TEST_P(RoundTripRealSize, RichProductionComesBackByteForByte) {
  ExpectRoundTrip(Blob(test::RichProduction(static_cast<uint8_t>(GetParam()))));
}

INSTANTIATE_TEST_SUITE_P(AllRealSizes, RoundTripRealSize, testing::Values(1, 2, 3, 4));

// Odd but valid blobs: what no field explains must still come back.
TEST(RoundTrip, RawBytesNegativeCountsAndRedundantMasks) {
  ProductionRecords p = test::RichProduction(4);
  p.textures[0].bytes[2] = 0x11;  // reserved bytes
  p.textures[0].bytes[4] = 0xFE;
  p.pages[0].ops.push_back(test::Op({kOpClear, 2, 9, 9, 9, 9, 9, 9, 9}));  // a clear with unused bytes set
  p.pages[0].ops.push_back(test::Op({kOpText, 0, 6, 20, 1, 2, 3, 200, 7}, "\x01\xe9\"\\ a\xff"));
  SceneRecord& s = p.scenes[0];
  s.fogEnabled = 7;
  s.lights[0].number = 9;
  s.lights.push_back(s.lights[1]);
  s.lights.back().type = 5;  // behaves as a point light
  s.objects[0].typeFlags |= (1u << 9) | (1u << 23) | (1u << 31) | (2u << kFlagChannelShift);
  s.objects[1].typeFlags &= ~kFlagRepeat1;  // one of a pair
  s.objects[2].typeFlags |= kFlagColorB;   // a lone component
  s.objects[2].color[2] = 3;
  // Reals that no short decimal gives, negative zero, NaN and infinities.
  s.objects[0].matrix[0] = std::nextafter(1.0f, 2.0f);
  s.objects[0].matrix[1] = -0.0f;
  s.objects[0].matrix[2] = std::numeric_limits<float>::quiet_NaN();
  s.objects[0].matrix[5] = -std::numeric_limits<float>::infinity();
  s.objects[0].matrix[6] = 1e-40f;  // subnormal
  // A later camera key that stores a value it does not change.
  s.cameraPaths[0].keys[1].mask |= kCameraTargetX;
  s.animSets[0].tracks[0].keys[1].mask |= 1u << 12;
  s.animSets[0].tracks[0].keys[0].time = 40000;  // the first key's time is unsigned
  s.animSets[0].tracks[0].keys[1].time = -5;     // later ones are signed
  ObjectRecord merge = test::Object(kTypeMerge, 40);
  merge.idsEmptyCount = -2;
  s.objects.insert(s.objects.begin() + 11, merge);
  s.animSets[0] = test::AnimSetFor(s, 0, 4);
  s.animSets.push_back(test::AnimSetFor(s, 0, 4));  // two sets with one id
  s.animSets[1].tracks[2].keys.clear();
  p.scenes[1].objectsEmptyCount = -7;
  p.timeline[0].textured = 5;
  p.timeline[2].clearColor = 2;
  p.timeline[5].effect = 5;
  p.timeline[1].layer = 0;
  p.timeline.push_back(test::Entry(1));
  p.timeline.back().textured = 0;
  p.timeline.back().textureId = 4;
  p.timeline.back().blendSrc = 200;
  ExpectRoundTrip(Blob(p));
}

TEST(RoundTrip, EmptyListsKeepTheirStoredCounts) {
  ProductionRecords p;
  p.realSize = 3;
  p.pagesEmptyCount = -1;
  p.texturesEmptyCount = -128;
  p.timelineEmptyCount = -32768;
  ExpectRoundTrip(Blob(p));
  p = ProductionRecords{};
  ExpectRoundTrip(Blob(p));
}

TEST(RoundTrip, EmbeddedShow) {
  std::vector<uint8_t> blob(productionData.data, productionData.data + productionData.size);
  std::vector<ProductionDiagnostic> diagnostics;
  ASSERT_TRUE(CheckProduction(blob.data(), blob.size(), diagnostics));
  ExpectRoundTrip(blob);
}

TEST(FormatReal, ShortestExactDecimal) {
  EXPECT_EQ(FormatReal(0.5f), "0.5");
  EXPECT_EQ(FormatReal(-3.0f), "-3");
  EXPECT_EQ(FormatReal(0.1f), "0.1");
  EXPECT_EQ(FormatReal(std::numeric_limits<float>::infinity()), "!f32 0x7f800000");
}

}  // namespace
}  // namespace vantoris
