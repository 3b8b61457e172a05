/*
 * Builds production records in memory, writes them to a blob and decodes the blob again, then
 * compares the result with expected bytes, sizes, field values or error messages. Most comparisons
 * go through Blob, so two sets of records count as equal when they encode to the same bytes. The
 * size tests write a production with and without one record and check the difference. The fault
 * tests feed cut or malformed blobs to both readers and unstorable records to the writer, and
 * expect a refusal with a telling message. Each test builds its own records, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include "loader/production_format.h"
#include "authoring/production_writer.h"
#include "support/production_fixtures.h"

namespace vantoris {
namespace {

using test::Blob;
using test::Entry;
using test::Object;
using test::Op;

// The checks here are EXPECT, not ASSERT, because a fatal assertion cannot be used in a function
// that returns a value. After a failed decode the caller therefore goes on with whatever records
// were filled.
ProductionRecords Decode(const std::vector<uint8_t>& bytes) {
  ProductionRecords records;
  ProductionError error;
  EXPECT_TRUE(DecodeProduction(bytes.data(), bytes.size(), records, &error)) << error.ToString();
  return records;
}

TEST(ProductionFormatTest, WriterAndDecoderRoundTripEveryRecordKind) {
  for (uint8_t realSize : {1, 2, 3, 4}) {
    // The cast makes the width print as a number; a uint8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message() << "realSize " << int(realSize));
    ProductionRecords rich = test::RichProduction(realSize);
    std::vector<uint8_t> bytes = Blob(rich);
    ProductionRecords decoded = Decode(bytes);
    // Encoding the decoded records again must give the same bytes, which covers every stored field
    // without comparing the records one by one.
    EXPECT_EQ(Blob(decoded), bytes);

    // A few fields that only survive when every conditional agrees.
    ASSERT_EQ(decoded.scenes.size(), 2u);
    // The indexes below are positions in the lists that RichProduction builds, so reordering that
    // fixture means changing them here as well.
    const SceneRecord& s = decoded.scenes[0];
    ASSERT_EQ(s.objects.size(), rich.scenes[0].objects.size());
    EXPECT_EQ(s.objects[0].color, (std::array<uint8_t, 4>{128, 255, 255, 200}));
    EXPECT_EQ(s.objects[0].texture2Id, 4);
    EXPECT_EQ(s.objects[2].skippedByte, 0x5A);
    EXPECT_EQ(s.objects[1].texOffset1, 5);
    EXPECT_EQ(s.objects[10].ids, (std::vector<int16_t>{1, 6}));
    EXPECT_EQ(s.objects[16].discardedWords[1], 65535);
    // Stored reals lose precision when realSize is below 4, so the expected value goes through
    // TruncateReal with the same width. Comparing with 0.5f directly would tie the check to values
    // that survive every width.
    EXPECT_EQ(s.objects[20].modeReals[3], TruncateReal(0.5f, realSize));
    // A negative count means the page has no ops, yet the number itself must survive, or the page
    // would not encode to the same bytes.
    EXPECT_EQ(decoded.pages[1].opsEmptyCount, -3);
    EXPECT_EQ(decoded.pages[0].ops[2].text, "VANTORIS");
    EXPECT_EQ(decoded.timeline.back().kind, 255);
    EXPECT_EQ(s.lights[2].spot[4], TruncateReal(45.0f, realSize));
    EXPECT_EQ(s.cameraPaths[0].keys[2].values.roll, 255);
    EXPECT_EQ(s.animSets[0].tracks.size(), rich.scenes[0].animSets[0].tracks.size());
  }
}

TEST(ProductionFormatTest, HeaderAndFirstPageBytesAsTheShowStoresThem) {
  ProductionRecords p;
  p.realSize = 2;
  TexturePageRecord page;
  page.id = 0;
  page.ops = {Op({3, 0, 1, 0x0E, 0x64, 0, 0, 0, 0}), Op({6, 0}), Op({6, 1}), Op({6, 2}), Op({6, 3}), Op({6, 0}),
              Op({6, 1})};
  p.pages = {page, TexturePageRecord{}, TexturePageRecord{}, TexturePageRecord{}};
  std::vector<uint8_t> bytes = Blob(p);
  // In order: realSize 2, four pages, page id 0, seven ops, the nine bytes of the first op, then
  // the first byte of the second op. The ops follow each other with no length or separator between
  // them.
  const std::vector<uint8_t> start = {0x02, 0x04, 0x00, 0x07, 0x03, 0x00, 0x01, 0x0E, 0x64, 0x00, 0x00, 0x00, 0x00, 0x06};
  ASSERT_GE(bytes.size(), start.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + start.size()), start);
}

TEST(ProductionFormatTest, NegativeCountsMeanNoneAndRoundTrip) {
  ProductionRecords p;
  p.pagesEmptyCount = -128;
  p.texturesEmptyCount = -1;
  // -300 does not fit a signed byte; the timeline count can hold it because it is two bytes wide,
  // unlike the page and texture counts.
  p.timelineEmptyCount = -300;
  SceneRecord scene;
  scene.objectsEmptyCount = -5;
  p.scenes = {scene};
  std::vector<uint8_t> bytes = Blob(p);
  // realSize, page count, texture count, scene count, scene (7 bytes), timeline count
  ASSERT_EQ(bytes.size(), 1u + 1 + 1 + 1 + 7 + 2);
  // The counts are stored in two's complement: -128 becomes 0x80 and -1 becomes 0xFF.
  EXPECT_EQ(bytes[1], 0x80);
  EXPECT_EQ(bytes[2], 0xFF);
  ProductionRecords decoded = Decode(bytes);
  EXPECT_TRUE(decoded.pages.empty());
  EXPECT_EQ(decoded.pagesEmptyCount, -128);
  EXPECT_EQ(decoded.scenes[0].objectsEmptyCount, -5);
  EXPECT_EQ(Blob(decoded), bytes);
}

// The bytes one record adds to an otherwise fixed production.
size_t TimelineEntryBytes(const TimelineRecord& entry, uint8_t realSize) {
  ProductionRecords p;
  p.realSize = realSize;
  // The timeline count takes the same two bytes for no entries and for one, so it cancels out in
  // the subtraction and only the entry remains.
  size_t base = Blob(p).size();
  p.timeline = {entry};
  return Blob(p).size() - base;
}

TEST(ProductionFormatTest, TimelineEntrySizesPerKind) {
  const struct {
    int kind;
    size_t bytes;
  } cases[] = {{0, 6}, {1, 34}, {2, 33}, {3, 8}, {4, 23}, {5, 36}, {6, 38}, {7, 6}, {255, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    TimelineRecord entry = Entry(static_cast<uint8_t>(c.kind));
    // The table holds for realSize 2 only, since an entry with reals grows with their width.
    EXPECT_EQ(TimelineEntryBytes(entry, 2), c.bytes);
    // The decoder consumes exactly as much (it refuses trailing bytes).
    ProductionRecords p;
    p.timeline = {entry};
    Decode(Blob(p));
  }
}

// A scene view ends with its track times as stored: camera from, camera to, animation from,
// animation to, each a little-endian 16-bit signed value.
TEST(ProductionFormatTest, SceneViewTrackTimesInStoredOrder) {
  TimelineRecord view = Entry(2);
  // The eight bytes of these four values all differ, so a swapped pair of fields or a swapped byte
  // order changes the tail.
  view.cameraTimeFrom = 0x0102;
  view.cameraTimeTo = 0x0304;
  view.animTimeFrom = -2;
  view.animTimeTo = 0x0708;
  ProductionRecords p;
  p.timeline = {view};
  const std::vector<uint8_t> bytes = Blob(p);
  ASSERT_GE(bytes.size(), 8u);
  // The timeline is the last thing in a blob without a show record, so the final eight bytes
  // belong to this one view.
  const std::vector<uint8_t> tail(bytes.end() - 8, bytes.end());
  EXPECT_EQ(tail, (std::vector<uint8_t>{0x02, 0x01, 0x04, 0x03, 0xFE, 0xFF, 0x08, 0x07}));
  const TimelineRecord back = Decode(bytes).timeline.at(0);
  EXPECT_EQ(back.cameraTimeFrom, 0x0102);
  EXPECT_EQ(back.animTimeFrom, -2);
}

size_t ObjectBytes(const ObjectRecord& object, uint8_t realSize) {
  ProductionRecords p;
  p.realSize = realSize;
  // The empty scene is part of the base size as well, so the difference is the object alone and
  // not the scene around it.
  p.scenes = {SceneRecord{}};
  size_t base = Blob(p).size();
  p.scenes[0].objects = {object};
  return Blob(p).size() - base;
}

TEST(ProductionFormatTest, ObjectRecordSizesFollowFlagsAndType) {
  const int header = 8;
  ObjectRecord alphaOnly = Object(kTypeCube, 1, kFlagColorA);
  // Type 0 adds no shape data, so all bytes past the header come from the flags. Fifteen bits are
  // set but only eleven bytes are expected: 8 + 1 + 4 + 1 + 1 + 4 = 19 in total.
  ObjectRecord everyOption = Object(0, 1, 0x7FFF00u);  // bits 8..22
  ObjectRecord sweep = Object(kTypeSweep, 1);
  ObjectRecord merge = Object(kTypeMerge, 1);
  merge.ids = {1, 2, 3};
  ObjectRecord smooth = test::Modifier(kTypeSmooth, 1, {4, 5});
  // Each size is the header, then the bytes of the type, then its reals times realSize. Type 102
  // shows the dependence: 8 + 5 + 12 * 2 = 37 bytes at realSize 2, but 8 + 5 + 12 * 3 = 49 at
  // realSize 3. A merge of three ids adds a two-byte count and 3 * 2 bytes of ids. The deformer
  // mode decides how many reals follow: three in mode 0, four in mode 2 and none in mode 3.
  const struct {
    const char* name;
    ObjectRecord object;
    uint8_t realSize;
    size_t bytes;
  } cases[] = {
      {"type 0", Object(0, 1), 2, header},
      {"type 2", Object(2, 1), 2, header},
      {"type 5", Object(5, 1), 2, header},
      {"type 16", Object(16, 1), 2, header},
      {"cube, alpha only", alphaOnly, 2, header + 1 + 12 * 2},
      {"every optional field", everyOption, 2, header + 1 + 4 + 1 + 1 + 4},
      {"sphere", Object(kTypeSphere, 1), 2, header + 2 + 24},
      {"cylinder", Object(kTypeCylinder, 1), 2, header + 3 + 24},
      {"arc", Object(kTypeArc, 1), 2, header + 3 + 24},
      {"sweep", sweep, 2, header + 4 + 24},
      {"line", Object(kTypeLine, 1), 2, header + 1 + 24},
      {"merge", merge, 2, header + 24 + 2 + 6},
      {"type 102", Object(kTypeDiscarded, 1), 2, header + 1 + 2 + 2 + 12 * 2},
      {"type 102, realSize 3", Object(kTypeDiscarded, 1), 3, header + 1 + 2 + 2 + 12 * 3},
      {"smooth", smooth, 2, header + 1 + 2 + 4},
      {"deformer mode 0, no flags", test::Deformer(1, 0, 0, {}, {}), 2, header + 5 + 1 + 3 * 2 + 2},
      {"deformer mode 2", test::Deformer(1, 0, 2, {}, {}), 2, header + 5 + 1 + 4 * 2 + 2},
      {"deformer mode 3", test::Deformer(1, 0, 3, {}, {}), 2, header + 5 + 1 + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ObjectBytes(c.object, c.realSize), c.bytes);
  }
}

TEST(ProductionFormatTest, DeformerReadsTextureAndRepeatOffsetBytesWhateverItsFlags) {
  ObjectRecord d = test::Deformer(9, 17, 1, {2, 3, 4}, {7});
  // The test sets no flag for these four bytes, and they must come back all the same. A reader
  // that skipped them would also misplace everything after them, which the mode, real and id
  // checks below would show.
  d.texRepeat0 = 5;
  d.texRepeat1 = 6;
  d.texOffset0 = 7;
  d.texOffset1 = 8;
  ProductionRecords p;
  p.scenes = {SceneRecord{}};
  p.scenes[0].objects = {d};
  ProductionRecords decoded = Decode(Blob(p));
  const ObjectRecord& o = decoded.scenes[0].objects[0];
  EXPECT_EQ(o.textureId, 17);
  EXPECT_EQ(o.texRepeat0, 5);
  EXPECT_EQ(o.texRepeat1, 6);
  EXPECT_EQ(o.texOffset0, 7);
  EXPECT_EQ(o.texOffset1, 8);
  EXPECT_EQ(o.mode, 1);
  // 4.0 comes back exactly from the short form, so it needs no TruncateReal.
  EXPECT_EQ(o.modeReals[2], 4.0f);
  EXPECT_EQ(o.ids, std::vector<int16_t>{7});
}

TEST(ProductionFormatTest, ChangeMasksRepeatUnchangedValues) {
  ProductionRecords p;
  p.scenes = {SceneRecord{}};
  CameraPathRecord path;
  path.keys = {test::CameraKey(0, 60, 3, {1, 2, 3}, {4, 5, 6}), test::CameraKey(100, 60, 3, {1, 2, 3}, {4, 5, 6}),
               test::CameraKey(200, 70, 3, {1, 2, 9}, {4, 5, 6})};
  // FillMasks sets a bit for each value that differs from the key before. Key 1 repeats key 0, so
  // its mask is 0; key 2 changes the field of view from 60 to 70 and eye z from 3 to 9, hence two
  // bits.
  test::FillMasks(path.keys, 2);
  EXPECT_EQ(path.keys[1].mask, 0);
  EXPECT_EQ(path.keys[2].mask, kCameraFov | 0x10);
  p.scenes[0].cameraPaths = {path};
  std::vector<uint8_t> bytes = Blob(p);
  const size_t header = 4, scene = 5 + 1 + 1, timeline = 2;
  // Key 1 stores everything in 17 bytes, key 2 only its time and mask in 3, and key 3 adds one
  // byte and one real for 6. With the 15 bytes around them the blob is 41 bytes long.
  const size_t pathHeader = 2, key1 = 2 + 1 + 2 + 6 * 2, key2 = 2 + 1, key3 = 2 + 1 + 1 + 2;  // key 3: fov, eye z
  EXPECT_EQ(bytes.size(), header + scene + pathHeader + key1 + key2 + key3 + timeline);
  ProductionRecords decoded = Decode(bytes);
  const CameraPathRecord& d = decoded.scenes[0].cameraPaths[0];
  // Key 1 stored no values, so the decoder must have carried over those of key 0.
  EXPECT_EQ(d.keys[1].values, path.keys[0].values);
  EXPECT_EQ(d.keys[2].values, path.keys[2].values);

  // A changed value whose bit is clear cannot be stored.
  p.scenes[0].cameraPaths[0].keys[2].mask = kCameraFov;
  std::vector<uint8_t> out;
  ProductionError error;
  EXPECT_FALSE(WriteProduction(p, out, &error));
  EXPECT_NE(error.message.find("eye z changes but its change-mask bit is clear"), std::string::npos) << error.message;
  EXPECT_NE(error.message.find("key[2]"), std::string::npos) << error.message;
}

TEST(ProductionFormatTest, ObjectKeyTimesFirstUnsignedThenSigned) {
  ProductionRecords p;
  p.scenes = {SceneRecord{}};
  p.scenes[0].objects = {Object(kTypeCube, 1)};
  AnimSetRecord set;
  ObjectTrackRecord track;
  // The first key's time is read as unsigned 16-bit and later ones as signed. 40000 is 0x9C40, and
  // the same bits read as signed are 40000 - 65536 = -25536. A later key can therefore go no
  // higher than 32767.
  track.keys = {test::ObjectKey(40000, {0, 0, 0}), test::ObjectKey(-25536, {1, 0, 0})};
  test::FillMasks(track.keys, 2);
  // The cube is the scene's one animated object, and the writer demands one track for each of
  // these in every set.
  set.tracks = {track};
  p.scenes[0].animSets = {set};
  std::vector<uint8_t> bytes = Blob(p);
  ProductionRecords decoded = Decode(bytes);
  const ObjectTrackRecord& t = decoded.scenes[0].animSets[0].tracks[0];
  EXPECT_EQ(t.keys[0].time, 40000);
  EXPECT_EQ(t.keys[1].time, -25536);
  // Both keys store the bytes 0x40 0x9C.
  EXPECT_EQ(bytes[t.keys[0].offset], 0x40);
  // The decoder records in offset where a key starts in the blob, and a key starts with its time,
  // low byte first.
  EXPECT_EQ(bytes[t.keys[0].offset + 1], 0x9C);
  EXPECT_EQ(bytes[t.keys[1].offset], 0x40);
  EXPECT_EQ(bytes[t.keys[1].offset + 1], 0x9C);

  // Out of range for the stored width: refused by the writer.
  p.scenes[0].animSets[0].tracks[0].keys[1].time = 40000;
  std::vector<uint8_t> out;
  ProductionError error;
  EXPECT_FALSE(WriteProduction(p, out, &error));
  EXPECT_NE(error.message.find("key time 40000 does not fit"), std::string::npos) << error.message;
}

// The show's reader (no record names) must read what the named reader reads and refuse what it
// refuses, at the same offset with the same fault: every prefix of a rich blob ends inside some
// record, and a few blobs break the framing otherwise.
TEST(ProductionFormatTest, UnnamedReaderAgreesWithTheNamedOneOnEveryFault) {
  const std::vector<uint8_t> good = Blob(test::RichProduction());
  ProductionRecords unnamed;
  ProductionError error;
  ASSERT_TRUE(DecodeProductionUnnamed(good.data(), good.size(), unnamed, &error)) << error.ToString();
  EXPECT_EQ(Blob(unnamed), good);

  std::vector<std::vector<uint8_t>> faulty;
  // The full length is left out because it decodes. This also relies on the rich fixture having no
  // show record: the prefix ending right after the timeline would then be a complete blob and
  // decode without error.
  for (size_t n = 0; n < good.size(); ++n) faulty.emplace_back(good.begin(), good.begin() + n);
  faulty.push_back(good);
  faulty.back().push_back(0);                  // a byte after the timeline
  // Both six-byte blobs are otherwise complete: realSize, three one-byte counts of 0 and a
  // two-byte timeline count. 0xFF 0x7F reads as 32767 entries, with no bytes left to hold them.
  faulty.push_back({5, 0, 0, 0, 0, 0});        // realSize 5
  faulty.push_back({2, 0, 0, 0, 0xFF, 0x7F});  // a timeline count past the end
  for (const std::vector<uint8_t>& bytes : faulty) {
    SCOPED_TRACE(testing::Message() << bytes.size() << " bytes");
    ProductionRecords a, b;
    ProductionError named, plain;
    ASSERT_FALSE(DecodeProduction(bytes.data(), bytes.size(), a, &named));
    ASSERT_FALSE(DecodeProductionUnnamed(bytes.data(), bytes.size(), b, &plain));
    EXPECT_EQ(plain.offset, named.offset);
    // The named message is "<record>: <fault>".
    const std::string tail = ": " + plain.message;
    // A shorter named message would make the unsigned subtraction below wrap around, and substr
    // would throw instead of reporting a failed check.
    ASSERT_GE(named.message.size(), tail.size()) << named.message;
    EXPECT_EQ(named.message.substr(named.message.size() - tail.size()), tail) << named.message;
  }
}

TEST(ProductionFormatTest, WriterRefusesRecordsThatCannotBeStored) {
  // The base can be stored as it is, and each case changes a copy of it, so a refusal comes from
  // that one change.
  ProductionRecords base;
  base.scenes = {SceneRecord{}};
  base.scenes[0].objects = {Object(kTypeCube, 1)};
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(ProductionRecords&);
    const char* message;
  } cases[] = {
      {"realSize", [](ProductionRecords& p) { p.realSize = 5; }, "realSize 5 is not 1 to 4"},
      {"text", [](ProductionRecords& p) {
         TexturePageRecord page;
         page.ops = {Op({kOpText}, "")};
         // 256 is the first length that no longer fits the one-byte length field; the parameter
         // and light cases also go just one past their limit.
         page.ops[0].text.assign(256, 'x');
         p.pages = {page};
       },
       "a text of 256 bytes is longer than 255"},
      {"parameter", [](ProductionRecords& p) {
         p.scenes[0].objects[0] = Object(kTypeSphere, 1);
         p.scenes[0].objects[0].params[0] = 256;
       },
       "parameter a 256 does not fit its 8-bit field"},
      {"track count", [](ProductionRecords& p) { p.scenes[0].animSets = {AnimSetRecord{}}; },
       "has 0 object tracks but the scene has 1 animated objects"},
      {"light count", [](ProductionRecords& p) { p.scenes[0].lights.resize(256); }, "256 lights do not fit"},
      {"empty count", [](ProductionRecords& p) { p.pagesEmptyCount = 3; }, "cannot be stored with the count 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProductionRecords p = base;
    c.change(p);
    std::vector<uint8_t> out;
    ProductionError error;
    EXPECT_FALSE(WriteProduction(p, out, &error));
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    // A refused write must not leave a partly written blob that a caller could take for a complete
    // one.
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
}  // namespace vantoris
