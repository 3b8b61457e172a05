// A flood of alike faults is shown ten at a time per kind and summarised, so one mistake repeated
// a thousand times does not bury the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/production_fixtures.h"
#include "support/tool_run.h"

namespace vantoris {
namespace {

namespace fs = std::filesystem;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(MessageFlood, AlikeFaultsAreShownTenTimesThenCounted) {
  const std::string dir = test::MakeTempDir("message-flood");
  ProductionRecords p = test::RichProduction();
  for (int i = 0; i < 100; ++i) p.textures.push_back(test::TextureOf(77, 0, static_cast<uint8_t>(i)));
  const std::vector<uint8_t> blob = test::Blob(p);
  std::ofstream(dir + "/flood.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));

  const test::ToolRun check = test::RunTool(dir, "check flood.bin");
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(Count(check.out, "names texture page 77, which does not exist"), 11u) << check.out;  // ten and the summary
  EXPECT_NE(check.out.find("vantoris-tool check: 90 more like \"flood.bin: error: texture["), std::string::npos)
      << check.out;
  EXPECT_LT(test::Lines(check.out), 20) << check.out;  // not 100

  const test::ToolRun dump = test::RunTool(dir, "dump flood.bin -o flood.yaml");
  EXPECT_LT(test::Lines(dump.err), 20) << dump.err;
  EXPECT_NE(dump.err.find("vantoris-tool dump: 90 more like"), std::string::npos) << dump.err;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantoris
