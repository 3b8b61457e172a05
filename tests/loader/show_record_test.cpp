// The show record after the timeline: a blob without it plays the default length with the show's
// own caption; with it, its loop length, end and title; a record cut short, one of an unknown tag,
// a length of 0 ms or bytes after it are refused at their offset by both readers.
#include <gtest/gtest.h>

#include <vector>

#include "authoring/production_writer.h"
#include "loader/load_production.h"
#include "loader/production_format.h"

namespace vantoris {
namespace {

// Only the timeline is filled, so everything a test finds past the end of this blob comes from the
// show record it adds.
ProductionRecords OneClearEntry() {
  ProductionRecords records;
  TimelineRecord clear;
  clear.kind = 3;
  clear.end = 100;
  records.timeline.push_back(clear);
  return records;
}

std::vector<uint8_t> Written(const ProductionRecords& records) {
  std::vector<uint8_t> blob;
  ProductionError error;
  EXPECT_TRUE(WriteProduction(records, blob, &error)) << error.ToString();
  return blob;
}

// The length the built production plays, and the title the blob holds.
ShowLength Loaded(const std::vector<uint8_t>& blob, std::string* title) {
  Production production;
  LoadOptions options;
  // The test sets up no graphics context, so the load has to do without texture upload.
  options.uploadTextures = false;
  std::string error;
  EXPECT_TRUE(LoadProductionData(production, blob.data(), blob.size(), options, &error)) << error;
  // The length comes from the loaded production, but the title is taken from a second decode of
  // the same blob.
  ProductionRecords records;
  EXPECT_TRUE(DecodeProductionUnnamed(blob.data(), blob.size(), records, nullptr));
  *title = records.title;
  return production.length;
}

TEST(ShowRecordTest, ABlobWithoutItPlaysTheDefaultLength) {
  const std::vector<uint8_t> blob = Written(OneClearEntry());
  ProductionRecords decoded;
  ASSERT_TRUE(DecodeProduction(blob.data(), blob.size(), decoded, nullptr));
  EXPECT_FALSE(decoded.hasShowRecord);
  // The placeholder makes the last check meaningful: an empty string here would pass even if
  // Loaded never assigned the title.
  std::string title = "?";
  const ShowLength length = Loaded(blob, &title);
  // The default loop and end are spelled out in milliseconds, so changing them in the loader means
  // changing them here.
  EXPECT_EQ(length.loopMs, 60210);
  EXPECT_EQ(length.endMs, 89290);
  EXPECT_TRUE(title.empty());
}

TEST(ShowRecordTest, ItsLengthAndTitleAreWrittenAfterTheTimelineAndLoaded) {
  ProductionRecords records = OneClearEntry();
  const size_t plain = Written(records).size();
  records.hasShowRecord = true;
  records.loopMs = 20000;
  records.endMs = 20500;
  records.title = "A show";
  const std::vector<uint8_t> blob = Written(records);
  // Tag 1, the two lengths, the title's length and its bytes.
  const std::vector<uint8_t> tail(blob.begin() + static_cast<long>(plain), blob.end());
  // The lengths are little-endian 32-bit values: 20000 is 0x4E20 and 20500 is 0x5014. The title
  // has a length byte of 6 and no terminator.
  EXPECT_EQ(tail, (std::vector<uint8_t>{1, 0x20, 0x4E, 0, 0, 0x14, 0x50, 0, 0, 6, 'A', ' ', 's', 'h', 'o', 'w'}));
  std::string title;
  const ShowLength length = Loaded(blob, &title);
  EXPECT_EQ(length.loopMs, 20000);
  EXPECT_EQ(length.endMs, 20500);
  EXPECT_EQ(title, "A show");
}

TEST(ShowRecordTest, AFaultyRecordIsRefusedAtItsOffsetByBothReaders) {
  ProductionRecords records = OneClearEntry();
  const std::vector<uint8_t> plain = Written(records);
  records.hasShowRecord = true;
  records.loopMs = 8000;
  records.endMs = 12000;
  // With an empty title the record is ten bytes: the tag at 0, the loop at 1, the end at 5 and the
  // title length at 9. The cuts below are counted back from this end.
  const std::vector<uint8_t> whole = Written(records);
  auto with = [&](std::vector<uint8_t> tail) {
    std::vector<uint8_t> blob = plain;
    blob.insert(blob.end(), tail.begin(), tail.end());
    return blob;
  };
  std::vector<uint8_t> extra = whole;
  extra.push_back(0);
  const size_t at = plain.size();
  // A cut is reported at the start of the field that could not be read: dropping three bytes
  // leaves two of the end's four, so the offset is at + 5, not at + 7. A bad length is reported at
  // the tag instead, and surplus bytes where they begin. In the case past 2^31 - 1 the loop is a
  // valid 1, so only the end is at fault.
  const struct {
    const char* what;
    std::vector<uint8_t> blob;
    size_t offset;
    const char* says;
  } cases[] = {
      {"cut inside the end", std::vector<uint8_t>(whole.begin(), whole.end() - 3), at + 5, "ends inside"},
      {"no title length", std::vector<uint8_t>(whole.begin(), whole.end() - 1), at + 9, "ends inside"},
      {"an unknown tag", with({2, 0, 0}), at, "3 bytes follow the timeline"},
      {"a loop of 0 ms", with({1, 0, 0, 0, 0, 0x10, 0, 0, 0, 0}), at, "not 1 to 2^31-1"},
      {"an end past 2^31 - 1", with({1, 1, 0, 0, 0, 0, 0, 0, 0x80, 0}), at, "not 1 to 2^31-1"},
      {"a title cut short", with({1, 1, 0, 0, 0, 1, 0, 0, 0, 5, 'a'}), at + 10, "ends inside"},
      {"bytes after it", extra, whole.size(), "1 bytes follow the timeline"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProductionRecords out;
    ProductionError named, unnamed;
    EXPECT_FALSE(DecodeProduction(c.blob.data(), c.blob.size(), out, &named));
    EXPECT_FALSE(DecodeProductionUnnamed(c.blob.data(), c.blob.size(), out, &unnamed));
    EXPECT_EQ(named.offset, c.offset) << named.ToString();
    EXPECT_EQ(unnamed.offset, c.offset) << unnamed.ToString();
    // The wording is checked for the named reader only; the unnamed one is held to the offset.
    EXPECT_NE(named.message.find(c.says), std::string::npos) << named.message;
  }
}

}  // namespace
}  // namespace vantoris
