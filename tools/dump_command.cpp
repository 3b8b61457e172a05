// vantoris-tool dump SHOW.bin [-o SHOW.yaml]: the production source of a blob.
#include <cstdio>
#include <cstring>
#include <string>

#include "authoring/production_dump.h"
#include "loader/production_check.h"
#include "loader/production_format.h"
#include "module_file.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

int RunDump(int argc, char** argv) {
  std::string input, output;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (argv[i][0] == '-' && argv[i][1] != 0) {
      std::fprintf(stderr, "dump: unknown option '%s'\n", argv[i]);
      return 2;
    } else if (input.empty()) {
      input = argv[i];
    } else {
      std::fprintf(stderr, "dump: more than one blob given\n");
      return 2;
    }
  }
  if (input.empty()) {
    std::fprintf(stderr, "usage: vantoris-tool dump SHOW.bin [-o SHOW.yaml]\n");
    return 2;
  }
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadWholeFile(input, &bytes, &why)) {
    std::fprintf(stderr, "dump: %s\n", why.c_str());
    return 1;
  }
  ProductionRecords records;
  ProductionError error;
  if (!DecodeProduction(bytes.data(), bytes.size(), records, &error)) {
    std::fprintf(stderr, "%s: %s\n", input.c_str(), error.ToString().c_str());
    return 1;
  }
  for (const ProductionDiagnostic& d : CheckProductionRecords(records))
    std::fprintf(stderr, "%s: %s\n", input.c_str(), d.ToString().c_str());
  const std::string source = DumpProductionSource(records);
  if (output.empty()) {
    std::fwrite(source.data(), 1, source.size(), stdout);
    return 0;
  }
  if (!WriteFileAtomically(output, std::vector<uint8_t>(source.begin(), source.end()), &why)) {
    std::fprintf(stderr, "dump: %s\n", why.c_str());
    return 1;
  }
  return 0;
}

const CommandRegistration registration({"dump", "print the production source of a production blob", RunDump});

}  // namespace
}  // namespace vantoris::tool
