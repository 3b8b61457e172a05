/*
 * Checks CheckProduction by building records in memory, turning them into bytes with Blob and
 * comparing the diagnostics that come back. The content error and warning tables start each case
 * from a new RichProduction, apply a change, and look for a message fragment; the errors must also
 * carry the byte offset of the record at fault. The outcomes differ by group: bad content is
 * refused but still decoded, broken framing gives a single error, and a harmless reference gives a
 * warning while the result stays true. The warning counts rest on the unchanged fixture giving no
 * diagnostics at all, which the first test establishes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "authoring/production_check.h"
#include "support/production_fixtures.h"

namespace vantoris {
namespace {

using test::Blob;
using test::Entry;
using test::Object;
using test::Op;

// The rich fixture, decoded, so that changed records keep their offsets.
ProductionRecords Decoded(const ProductionRecords& p) {
  // Offsets exist only relative to encoded bytes, so the records make a round trip: encode, then
  // let the checker decode them and fill in each offset.
  std::vector<uint8_t> bytes = Blob(p);
  ProductionRecords records;
  std::vector<ProductionDiagnostic> diagnostics;
  // The result and the diagnostics are dropped, so a caller has to pass records that decode;
  // otherwise the returned records may be incomplete and indexing into them fails.
  CheckProduction(bytes.data(), bytes.size(), diagnostics, &records);
  return records;
}

// Skips warnings, so a case may give some before its error. The pointer refers into the caller's
// vector and holds only while that vector is unchanged; null means that no error was found.
const ProductionDiagnostic* FirstError(const std::vector<ProductionDiagnostic>& diagnostics) {
  for (const ProductionDiagnostic& d : diagnostics)
    if (d.severity == ProductionDiagnostic::kError) return &d;
  return nullptr;
}

// The true result alone would still allow warnings, so the loop turns each diagnostic of any
// severity into a failure that prints its text.
TEST(ProductionCheckTest, TheRichFixtureIsCleanExceptItsDeliberateOddities) {
  std::vector<uint8_t> bytes = Blob(test::RichProduction());
  std::vector<ProductionDiagnostic> diagnostics;
  EXPECT_TRUE(CheckProduction(bytes.data(), bytes.size(), diagnostics));
  for (const ProductionDiagnostic& d : diagnostics) ADD_FAILURE() << d.ToString();
}

// One row of the error table. The change runs on the in-memory records before encoding, while the
// offset function runs on the records decoded afterwards, since a change that adds or removes
// records moves those behind it.
struct BadCase {
  const char* name;
  std::function<void(ProductionRecords&)> change;
  // A fragment to be found in the message, not the whole of it, so a row may leave out the leading
  // scene or page prefix.
  const char* message;
  // The record whose offset the error must give.
  std::function<uint32_t(const ProductionRecords&)> offset;
};

TEST(ProductionCheckTest, EachBadRecordGivesOneClearErrorAtItsOffset) {
  const BadCase cases[] = {
      {"texture of a missing page", [](ProductionRecords& p) { p.textures[1].bytes[0] = 9; },
       "texture[1] (id 4): names texture page 9, which does not exist",
       [](const ProductionRecords& p) { return p.textures[1].offset; }},
      {"texture layer", [](ProductionRecords& p) { p.textures[2].bytes[1] = 4; }, "texture[2] (id 5): layer 4 is above 3",
       [](const ProductionRecords& p) { return p.textures[2].offset; }},
      {"operation layer", [](ProductionRecords& p) { p.pages[0].ops[1].bytes[1] = 4; },
       "texture page[0] (id 0), operation[1]: layer 4 is above 3",
       [](const ProductionRecords& p) { return p.pages[0].ops[1].offset; }},
      {"cells channel", [](ProductionRecords& p) { p.pages[0].ops[0].bytes[2] = 4; },
       "operation[0]: channel 4 is above 3", [](const ProductionRecords& p) { return p.pages[0].ops[0].offset; }},
      {"ramp channel", [](ProductionRecords& p) { p.pages[0].ops[3].bytes[2] = 200; },
       "operation[3]: channel 200 is above 3", [](const ProductionRecords& p) { return p.pages[0].ops[3].offset; }},
      {"font", [](ProductionRecords& p) { p.pages[0].ops[2].bytes[2] = 8; }, "operation[2]: font index 8 is above 7",
       [](const ProductionRecords& p) { return p.pages[0].ops[2].offset; }},
      {"text slot byte", [](ProductionRecords& p) { p.pages[0].ops[2].bytes[8] = 100; },
       "operation[2]: text slot 100 is beyond slot 99", [](const ProductionRecords& p) { return p.pages[0].ops[2].offset; }},
      {"text operation past the slots",
       [](ProductionRecords& p) {
         // The clears take positions 0 to 99, which pushes the text operation to position 100. Its
         // own slot byte, 99, is still in range, so the position alone causes the error.
         p.pages[1].ops.assign(100, Op({kOpClear, 0}));
         p.pages[1].ops.push_back(Op({kOpText, 0, 0, 10, 0, 0, 0, 0, 99}, "late"));
       },
       "texture page[1] (id 1), operation[100]: a text operation at position 100 has no text slot",
       [](const ProductionRecords& p) { return p.pages[1].ops[100].offset; }},
      {"ninth light", [](ProductionRecords& p) { p.scenes[0].lights.resize(9, p.scenes[0].lights[0]); },
       "scene[0] (id 0), light[8]: a scene holds at most 8 lights",
       [](const ProductionRecords& p) { return p.scenes[0].lights[8].offset; }},
      {"scene id", [](ProductionRecords& p) { p.scenes[1].id = 50; }, "scene[1] (id 50): scene id 50 is not below 50",
       [](const ProductionRecords& p) { return p.scenes[1].offset; }},
      {"an object that is its own parent",
       [](ProductionRecords& p) {
         // The first object is a root with id 5, which lets the walk reach the second. That one
         // also has id 5 and names 5 as its parent, so visiting it leads back to itself. A loop
         // that no root leads to would be a different case, like the orphan among the warnings.
         p.scenes[1].objects = {Object(kTypeCube, 5), Object(kTypeCube, 5, 0, 5)};
         // Animation tracks belong to objects by index, so the fixture's set would no longer match
         // the replaced object list.
         p.scenes[1].animSets.clear();
       },
       "scene[1] (id 1), object[1] (id 5): the transform hierarchy runs in a cycle through parent id 5",
       [](const ProductionRecords& p) { return p.scenes[1].objects[1].offset; }},
      {"a cycle of two ids below a root",
       [](ProductionRecords& p) {
         // The walk goes from root 5 to object 6, then to the second object with id 5, whose
         // children are again those of id 5. The error therefore falls on object[2], reached
         // through parent id 6.
         p.scenes[1].objects = {Object(kTypeCube, 5), Object(kTypeCube, 6, 0, 5), Object(kTypeCube, 5, 0, 6)};
         p.scenes[1].animSets.clear();
       },
       "scene[1] (id 1), object[2] (id 5): the transform hierarchy runs in a cycle through parent id 6",
       [](const ProductionRecords& p) { return p.scenes[1].objects[2].offset; }},
      {"duplicate ids that multiply the walk",
       [](ProductionRecords& p) {
         // Two roots with id 0, two children of 0 with id 1, ...: 2^18 visits of the last pair.
         p.scenes[1].objects.clear();
         // Level 0 gets parent -1, which makes its twins roots. Each level doubles the visits: 2,
         // 4, 8 and so on up to 2^18, in total 524286 from just 36 objects. There is no cycle
         // here, so only the limit of 65536 visits can refuse it.
         for (int level = 0; level < 18; ++level)
           for (int twin = 0; twin < 2; ++twin)
             p.scenes[1].objects.push_back(Object(kTypeCube, static_cast<int16_t>(level), 0,
                                                  static_cast<int16_t>(level - 1)));
         p.scenes[1].animSets.clear();
       },
       "scene[1] (id 1): duplicate ids make the transform hierarchy walk visit more than 65536 objects a frame",
       [](const ProductionRecords& p) { return p.scenes[1].offset; }},
      {"camera key time backwards", [](ProductionRecords& p) { p.scenes[0].cameraPaths[0].keys[2].time = 400; },
       "camera path[0] (id 0), key[2]: key time 400 goes back before the previous key's time 500",
       [](const ProductionRecords& p) { return p.scenes[0].cameraPaths[0].keys[2].offset; }},
      {"object key time backwards",
       [](ProductionRecords& p) {
         auto& keys = p.scenes[0].animSets[0].tracks[1].keys;
         // Raising the first key to 2000 leaves the second at 1000, so the error is expected at
         // key[1], the one that goes back, and not at the key that was changed.
         keys[0].time = 2000;
       },
       "animation set[0] (id 0), track of object[1] (id 2), key[1]: key time 1000 goes back",
       [](const ProductionRecords& p) { return p.scenes[0].animSets[0].tracks[1].keys[1].offset; }},
      {"capture slot", [](ProductionRecords& p) { p.timeline[3].textureId = 20; },
       "timeline entry[3] (kind 4): capture slot 20 is not below 20",
       [](const ProductionRecords& p) { return p.timeline[3].offset; }},
      {"echo slot", [](ProductionRecords& p) { p.timeline[4].textureId = 255; }, "timeline entry[4] (kind 5): capture slot 255",
       [](const ProductionRecords& p) { return p.timeline[4].offset; }},
      {"distortion slot", [](ProductionRecords& p) { p.timeline[5].textureId = 20; }, "timeline entry[5] (kind 6): capture slot 20",
       [](const ProductionRecords& p) { return p.timeline[5].offset; }},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each row keeps one row's change from leaking into the next.
    ProductionRecords p = test::RichProduction();
    c.change(p);
    std::vector<uint8_t> bytes = Blob(p);
    std::vector<ProductionDiagnostic> diagnostics;
    ProductionRecords decoded;
    // The check must fail and still fill in the decoded records, because the expected offset is
    // read from them below. A row whose record was never decoded would index past the end there.
    EXPECT_FALSE(CheckProduction(bytes.data(), bytes.size(), diagnostics, &decoded));
    const ProductionDiagnostic* error = FirstError(diagnostics);
    // An ASSERT leaves the whole test, which prevents the null dereference below but also skips
    // the remaining rows.
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->message.find(c.message), std::string::npos) << error->ToString();
    EXPECT_EQ(error->offset, c.offset(decoded)) << error->ToString();
  }
}

// These cases break the byte layout itself, so most are cut or patched after encoding, and the
// expected offsets are plain numbers instead of lookups in decoded records.
TEST(ProductionCheckTest, FramingFaultsNameThePlace) {
  const std::vector<uint8_t> good = Blob(test::RichProduction());
  ProductionRecords layout = Decoded(test::RichProduction());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
    size_t offset;
  };
  std::vector<Case> cases;
  // An empty vector may return a null data pointer, so this row also covers a null pointer with
  // size zero.
  cases.push_back({"empty", {}, "header: the data ends inside this record", 0});
  cases.push_back({"realSize 0", {0, 0, 0, 0, 0, 0}, "header: realSize 0 is not 1 to 4", 0});
  cases.push_back({"realSize 5", {5, 0, 0, 0, 0, 0}, "realSize 5 is not 1 to 4", 0});
  // The offset names where the failed read begins, which here equals the length of the shortened
  // data.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  cases.push_back({"last byte missing", truncated, "timeline entry[8]: the data ends inside this record",
                   good.size() - 1});
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  // The expected offset is that of the first surplus byte, right behind the last timeline entry.
  cases.push_back({"trailing byte", trailing, "1 bytes follow the timeline", good.size()});
  // An object cut short in its matrix: the read of its third real fails.
  ProductionRecords one;
  one.scenes = {SceneRecord{}};
  one.scenes[0].objects = {Object(kTypeCube, 1)};
  std::vector<uint8_t> whole = Blob(one);
  // The cube starts at byte 9, and its matrix 8 bytes later at byte 17. With reals of 2 bytes the
  // third would take bytes 21 and 22, but the cut keeps only bytes 0 to 21, so the read fails at
  // 21, which is cube + 8 + 4.
  const size_t cube = 4 + 5;
  std::vector<uint8_t> cut(whole.begin(), whole.begin() + cube + 8 + 5);
  cases.push_back({"object cut short", cut, "scene[0] (id 0), object[0] (id 1): the data ends inside this record",
                   cube + 8 + 4});
  // A count that cannot fit: 22 objects need at least 176 bytes.
  const uint32_t objects = layout.scenes[0].objects[0].offset - 2;
  // The object count sits in the 2 bytes before the first object. Keeping 100 bytes from there
  // leaves 98 for objects, fewer than the 176 needed, so the count is refused at its own offset
  // before any object is read.
  std::vector<uint8_t> short_(good.begin(), good.begin() + objects + 100);
  cases.push_back({"object count", short_, "scene[0] (id 0): object count 22 runs past the end of the data", objects});
  // A timeline count far beyond the data.
  std::vector<uint8_t> count = Blob(ProductionRecords{});
  // With no timeline entries the count is the last two bytes, low byte first: FF 7F reads as
  // 0x7FFF, or 32767.
  count[count.size() - 2] = 0xFF;
  count[count.size() - 1] = 0x7F;
  cases.push_back({"timeline count", count, "timeline entry count 32767 runs past the end of the data", count.size() - 2});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ProductionDiagnostic> diagnostics;
    EXPECT_FALSE(CheckProduction(c.bytes.data(), c.bytes.size(), diagnostics));
    std::string all;
    for (const ProductionDiagnostic& d : diagnostics) all += d.ToString() + "\n";
    // A framing fault must not set off follow-up errors, hence exactly one diagnostic. The ASSERT
    // also guards the indexing below, and the joined text shows what else was reported.
    ASSERT_EQ(diagnostics.size(), 1u) << all;
    EXPECT_NE(diagnostics[0].message.find(c.message), std::string::npos) << diagnostics[0].ToString();
    EXPECT_EQ(diagnostics[0].offset, c.offset) << diagnostics[0].ToString();
  }
}

TEST(ProductionCheckTest, EveryTruncationIsRefusedWithoutACrash) {
  const std::vector<uint8_t> good = Blob(test::RichProduction());
  // Tries each proper prefix, from no bytes to all but the last, so a cut falls inside every field
  // of more than one byte and between all neighbouring fields.
  for (size_t size = 0; size < good.size(); ++size) {
    // A copy of the exact size, not a shorter length over the full data, means that a read past
    // the cut leaves the allocation, where a memory checker can notice it.
    std::vector<uint8_t> bytes(good.begin(), good.begin() + size);
    std::vector<ProductionDiagnostic> diagnostics;
    ASSERT_FALSE(CheckProduction(bytes.data(), bytes.size(), diagnostics)) << size;
    std::string all;
    for (const ProductionDiagnostic& d : diagnostics) all += d.ToString() + "\n";
    ASSERT_EQ(diagnostics.size(), 1u) << all;
    // The offset may lie before the cut, since a count that cannot fit is reported at the count
    // itself, but it must not point beyond the data.
    EXPECT_LE(diagnostics[0].offset, size);
  }
}

// Each change leaves the production acceptable, so the check returns true and gives one warning.
// Some rows sit right beside an error: an eighth light only warns, while the ninth is refused.
TEST(ProductionCheckTest, SkippedOrHarmlessReferencesAreWarnings) {
  const struct {
    const char* name;
    std::function<void(ProductionRecords&)> change;
    const char* message;
  } cases[] = {
      {"deformer map", [](ProductionRecords& p) { p.scenes[0].objects[18].textureId = 99; },
       "object[18] (id 34): its map texture 99 does not exist; the deformer is skipped"},
      {"deformer target", [](ProductionRecords& p) { p.scenes[0].objects[20].ids = {5, 77}; },
       "object[20] (id 36): target object 77 is not among the objects before it; the deformer is skipped"},
      {"deformer target read later", [](ProductionRecords& p) { p.scenes[0].objects[19].ids = {37}; },
       "target object 37 is not among the objects before it"},
      {"subdivision target", [](ProductionRecords& p) { p.scenes[0].objects[14].ids = {6, 400}; },
       "object[14] (id 30): names object 400, which is not among the objects before it"},
      {"merge member", [](ProductionRecords& p) { p.scenes[0].objects[10].ids = {1, -7}; },
       "object[10] (id 11): names object -7"},
      {"sweep profile", [](ProductionRecords& p) { p.scenes[0].objects[7].params[1] = 9999; },
       "names profile object 9999"},
      {"object texture", [](ProductionRecords& p) { p.scenes[0].objects[0].textureId = 50; },
       "object[0] (id 1): names texture 50, which does not exist"},
      {"timeline texture", [](ProductionRecords& p) { p.timeline[0].textureId = 50; },
       "timeline entry[0] (kind 1): names texture 50, which does not exist; it draws nothing"},
      {"timeline scene", [](ProductionRecords& p) { p.timeline[1].sceneId = 7; },
       "timeline entry[1] (kind 2): names scene 7, which does not exist; it draws nothing"},
      {"timeline camera", [](ProductionRecords& p) { p.timeline[1].cameraId = 3; },
       "names camera path 3, which scene 0 does not have"},
      {"timeline animation set", [](ProductionRecords& p) { p.timeline[1].animSetId = 3; },
       "names animation set 3, which scene 0 does not have"},
      {"eighth light", [](ProductionRecords& p) { p.scenes[0].lights.resize(8, p.scenes[0].lights[0]); },
       "light[7]: the eighth light fills slot 7, which never takes effect"},
      {"orphan", [](ProductionRecords& p) { p.scenes[0].objects[3].parentId = 1234; },
       "object[3] (id 4): its parent chain (parent id 1234) does not reach a root"},
      {"two roots with one id",
       [](ProductionRecords& p) {
         // A second root with the cube's id makes the walk reach the cube's child twice; the walk
         // still ends, so the show draws it.
         p.scenes[0].objects.push_back(Object(kTypeCube, 1));
         // Rebuilt after the push_back so that the helper sees the added object; the fixture's old
         // set was made for a shorter object list.
         p.scenes[0].animSets = {test::AnimSetFor(p.scenes[0], 0, p.realSize)};
       },
       "object[2] (id 3): duplicate ids make the transform hierarchy reach this object 2 times through parent id 1"},
      {"timeline end before start",
       [](ProductionRecords& p) {
         // Timeline times count in units of 10 ms, so 300 and 200 appear in the message as 3000 ms
         // and 2000 ms.
         p.timeline[0].start = 300;
         p.timeline[0].end = 200;
       },
       "timeline entry[0] (kind 1): its end (2000 ms) is before its start (3000 ms); it never draws"},
      {"text past the page's right edge",
       [](ProductionRecords& p) { p.pages[0].ops[2] = Op({kOpText, 0, 0, 40, 200, 10, 0, 0, 2}, "far too wide"); },
       "texture page[0] (id 0), operation[2]: its text runs off the 256-pixel page layer"},
      {"text past the page's bottom edge",
       [](ProductionRecords& p) { p.pages[0].ops[2] = Op({kOpText, 0, 0, 60, 0, 230, 0, 0, 2}, "low"); },
       "operation[2]: its text runs off the 256-pixel page layer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProductionRecords p = test::RichProduction();
    c.change(p);
    std::vector<uint8_t> bytes = Blob(p);
    std::vector<ProductionDiagnostic> diagnostics;
    EXPECT_TRUE(CheckProduction(bytes.data(), bytes.size(), diagnostics));
    std::string all;
    for (const ProductionDiagnostic& d : diagnostics) all += d.ToString() + "\n";
    // Exactly one diagnostic shows that the change has no side effects on other checks. A row that
    // breaks two references at once would fail here.
    ASSERT_EQ(diagnostics.size(), 1u) << all;
    EXPECT_EQ(diagnostics[0].severity, ProductionDiagnostic::kWarning);
    EXPECT_NE(diagnostics[0].message.find(c.message), std::string::npos) << diagnostics[0].ToString();
  }
}

// The tables compare only fragments, so this test pins the full ToString form: severity, record,
// message and byte offset, with no line break.
TEST(ProductionCheckTest, MessagesReadAsOneLine) {
  ProductionRecords p = test::RichProduction();
  p.textures[0].bytes[0] = 77;
  std::vector<uint8_t> bytes = Blob(p);
  std::vector<ProductionDiagnostic> diagnostics;
  CheckProduction(bytes.data(), bytes.size(), diagnostics);
  ASSERT_FALSE(diagnostics.empty());
  // The offset can come from the unchanged fixture because overwriting one byte of a texture moves
  // no record.
  EXPECT_EQ(diagnostics[0].ToString(),
            "error: texture[0] (id 3): names texture page 77, which does not exist, at byte offset " +
                std::to_string(Decoded(test::RichProduction()).textures[0].offset));
}

}  // namespace
}  // namespace vantoris
