/*
 * Checks PNG writing and reading through real files, each test in a temporary directory of its
 * own. A written image has to read back with the same size and bytes. Failures have to return
 * false with the path in the error text, and the directory is then listed to show that a failed
 * write adds nothing to it.
 */
#include "io/png_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_paths.h"

namespace vantoris {
namespace {

TEST(PngFileTest, WrittenPixelsReadBackExactly) {
  const std::string dir = test::MakeTempDir("png");
  std::vector<uint8_t> rgba(7 * 3 * 4);
  // 37 is odd, so the 84 bytes all differ modulo 256 (byte 7 is 259 - 256 = 3), and a swapped
  // channel, row or pixel shows.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37);
  std::string error;
  ASSERT_TRUE(WritePng(dir + "/a.png", 7, 3, rgba.data(), &error)) << error;
  PngImage image;
  ASSERT_TRUE(ReadPng(dir + "/a.png", &image, &error)) << error;
  EXPECT_EQ(image.width, 7);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.rgba, rgba);
  // Nothing but the final file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
            1);
}

TEST(PngFileTest, FailedWriteSaysWhereAndLeavesNoFile) {
  const std::string dir = test::MakeTempDir("png-fail");
  const uint8_t pixel[4] = {1, 2, 3, 4};
  std::string error;
  EXPECT_FALSE(WritePng(dir + "/missing/a.png", 1, 1, pixel, &error));
  EXPECT_NE(error.find("missing/a.png"), std::string::npos) << error;
  EXPECT_FALSE(WritePng(dir + "/empty.png", 0, 0, pixel, &error));
  // Covers both refusals above: neither the missing folder nor a file for the 0 x 0 image may have
  // been created.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // A directory in the way of the final name: the temporary file is removed again.
  std::filesystem::create_directories(dir + "/taken.png/inside");
  EXPECT_FALSE(WritePng(dir + "/taken.png", 1, 1, pixel, &error));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
            1);
}

TEST(PngFileTest, ReadingSomethingElseFailsWithItsName) {
  const std::string dir = test::MakeTempDir("png-read");
  std::FILE* file = std::fopen((dir + "/not.png").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("hello", file);
  std::fclose(file);
  PngImage image;
  std::string error;
  EXPECT_FALSE(ReadPng(dir + "/not.png", &image, &error));
  EXPECT_NE(error.find("not.png"), std::string::npos);
  EXPECT_FALSE(ReadPng(dir + "/absent.png", &image, &error));
}

}  // namespace
}  // namespace vantoris
