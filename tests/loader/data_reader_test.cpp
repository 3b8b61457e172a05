/*
 * Checks the byte reader and its helpers, mostly on small hand-written arrays, by comparing the
 * value read, the offset afterwards and the failure state. The reader is a forward cursor: each
 * successful read moves the offset by the bytes it took, so the order of calls within a test
 * matters. A fault sticks, so later reads give zero and the first error offset stays. The writer
 * checks the shortened float form from the other side and supplies the matrix data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "loader/data_reader.h"
#include "authoring/data_writer.h"

namespace vantoris {
namespace {

// The bytes are the realSize highest bytes of the float, lowest first, and the ones left out count
// as zero. With realSize 2, {0x80, 0xBF} stands for 0xBF800000, which is -1.0f.
struct RealCase {
  int realSize;
  std::vector<uint8_t> bytes;
  float expected;
};

TEST(DataReaderTest, RealsKeepTheTopBytesOfTheFloat) {
  const RealCase cases[] = {
      {2, {0x00, 0x00}, 0.0f}, {2, {0x80, 0xBF}, -1.0f},         {2, {0x40, 0x40}, 3.0f},
      {2, {0x80, 0x3F}, 1.0f}, {1, {0x3F}, 0.5f},                {1, {0x40}, 2.0f},
      {3, {0x00, 0xC0, 0x3F}, 1.5f}, {4, {0x00, 0x00, 0x20, 0xC1}, -10.0f},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "realSize " << c.realSize << " first byte " << int(c.bytes[0]));
    DataReader reader(c.bytes.data(), c.bytes.size(), c.realSize);
    EXPECT_EQ(reader.ReadReal(), c.expected);
    EXPECT_EQ(reader.offset(), c.bytes.size());
    EXPECT_FALSE(reader.failed());

    DataWriter writer(c.realSize);
    writer.WriteReal(c.expected);
    EXPECT_EQ(writer.bytes(), c.bytes);
  }
}

TEST(DataReaderTest, WriterDropsTheLowBytesOfReals) {
  // 1.1f is 0x3F8CCCCD: with realSize 2 only 0x3F8C survives.
  DataWriter writer(2);
  writer.WriteReal(1.1f);
  ASSERT_EQ(writer.bytes(), (std::vector<uint8_t>{0x8C, 0x3F}));
  DataReader reader(writer.bytes().data(), 2, 2);
  // This is 1.09375f, what remains of 1.1f once its two low bytes are zero.
  uint32_t bits = 0x3F8C0000;
  float expected;
  std::memcpy(&expected, &bits, 4);
  EXPECT_EQ(reader.ReadReal(), expected);
}

TEST(DataReaderTest, IntegersAreLittleEndianSignedAndUnsigned) {
  const uint8_t bytes[] = {0xFF, 0x80, 0x34, 0x12, 0xFE, 0xFF, 0x40, 0x9C, 0x78, 0x56, 0x34, 0x12};
  DataReader reader(bytes, sizeof bytes);
  EXPECT_EQ(reader.ReadU8(), 255);
  EXPECT_EQ(reader.ReadI8(), -128);
  EXPECT_EQ(reader.ReadU16(), 0x1234);
  EXPECT_EQ(reader.ReadI16(), -2);
  EXPECT_EQ(reader.offset(), 6u);
  // The same two bytes are 40000 unsigned and -25536 signed.
  DataReader again(bytes + 6, 2);
  EXPECT_EQ(again.ReadU16(), 40000);
  DataReader signedly(bytes + 6, 2);
  EXPECT_EQ(signedly.ReadI16(), -25536);
  DataReader word(bytes + 8, 4);
  EXPECT_EQ(word.ReadU32(), 0x12345678u);
}

TEST(DataReaderTest, FractionsRunFromZeroToExactlyOne) {
  EXPECT_EQ(Fraction(0), 0.0f);
  // The top byte value has to reach 1.0f exactly, although the factor is a rounded 1 / 255.
  EXPECT_EQ(Fraction(255), 1.0f);
  EXPECT_EQ(Fraction(1), 0.003921569f);
  EXPECT_EQ(Fraction(128), 128 * 0.003921569f);
}

TEST(DataReaderTest, IdListsKeepStoredOrderAndSkipNonPositiveCounts) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::vector<int16_t> ids;
    // Two bytes for the count plus two for each id: a count of 2 takes 2 + 2 * 2 = 6, leaving the
    // trailing 0x09 unread. A count of zero or less takes only its own two bytes.
    size_t consumed;
  } cases[] = {
      {{0x00, 0x00, 0x07, 0x00}, {}, 2},
      {{0xFF, 0xFF, 0x07, 0x00}, {}, 2},  // -1
      {{0x00, 0x80, 0x07, 0x00}, {}, 2},  // -32768
      {{0x02, 0x00, 0x05, 0x00, 0xFD, 0xFF, 0x09}, {5, -3}, 6},
  };
  for (const Case& c : cases) {
    DataReader reader(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(reader.ReadIdList(), c.ids);
    EXPECT_EQ(reader.offset(), c.consumed);
    EXPECT_FALSE(reader.failed());
  }
}

TEST(DataReaderTest, MatrixFillsThreeRowsOverIdentity) {
  DataWriter writer(4);
  for (int i = 0; i < 12; ++i) writer.WriteReal(static_cast<float>(i + 1));
  DataReader reader(writer.bytes().data(), writer.bytes().size(), 4);
  Matrix4 m = reader.ReadMatrix3x4();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m.m[i], i + 1.0f);
  EXPECT_EQ(m.m[12], 0.0f);
  EXPECT_EQ(m.m[13], 0.0f);
  EXPECT_EQ(m.m[14], 0.0f);
  EXPECT_EQ(m.m[15], 1.0f);
}

TEST(DataReaderTest, ReadingPastTheEndGivesZerosAndRecordsTheFirstOffset) {
  const uint8_t bytes[] = {0x11, 0x22, 0x33};
  DataReader reader(bytes, sizeof bytes, 2);
  EXPECT_EQ(reader.ReadU16(), 0x2211);
  EXPECT_EQ(reader.ReadU16(), 0);  // one byte left: nothing is read
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.errorOffset(), 2u);
  EXPECT_EQ(reader.ReadU8(), 0);  // the byte that is there is not handed out after a fault
  EXPECT_EQ(reader.ReadReal(), 0.0f);
  EXPECT_EQ(reader.errorOffset(), 2u);
  // A huge id list count on short data stops at the end.
  const uint8_t list[] = {0xFF, 0x7F, 0x01, 0x00};
  DataReader lists(list, sizeof list);
  // The count is 32767 but one id follows. The read that fails at offset 4 ends the list without
  // adding its zero.
  EXPECT_EQ(lists.ReadIdList().size(), 1u);
  EXPECT_TRUE(lists.failed());
  EXPECT_EQ(lists.errorOffset(), 4u);
}

TEST(DataReaderTest, RealSizeOutsideOneToFourIsAFault) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  // Five bytes are enough for either size, so the fault comes from the size and not from short
  // data.
  for (int realSize : {0, 5}) {
    DataReader reader(bytes, sizeof bytes, realSize);
    EXPECT_EQ(reader.ReadReal(), 0.0f);
    EXPECT_TRUE(reader.failed());
  }
}

}  // namespace
}  // namespace vantoris
