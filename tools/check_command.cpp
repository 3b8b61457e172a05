// vantoris-tool check FILE: validates a production blob and prints every fault with its byte offset.
#include <cstdio>
#include <cstring>
#include <string>

#include "loader/production_check.h"
#include "output_file.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

int RunCheck(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: vantoris-tool check SHOW.bin\n");
    return 2;
  }
  const std::string input = argv[1];
  std::string bytes, why;
  if (!ReadWholeFile(input, bytes, why)) {
    std::fprintf(stderr, "check: %s\n", why.c_str());
    return 1;
  }
  std::vector<ProductionDiagnostic> diagnostics;
  ProductionRecords records;
  const bool ok = CheckProduction(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), diagnostics, &records);
  for (const ProductionDiagnostic& d : diagnostics) std::printf("%s: %s\n", input.c_str(), d.ToString().c_str());
  if (!ok) return 1;
  size_t objects = 0;
  for (const SceneRecord& s : records.scenes) objects += s.objects.size();
  std::printf("%s: production blob of %zu bytes: %zu pages, %zu textures, %zu scenes, %zu objects, %zu timeline entries%s\n",
              input.c_str(), bytes.size(), records.pages.size(), records.textures.size(), records.scenes.size(),
              objects, records.timeline.size(), diagnostics.empty() ? "" : " (with warnings)");
  return 0;
}

const CommandRegistration registration({"check", "validate a production blob and name every fault", RunCheck});

}  // namespace
}  // namespace vantoris::tool
