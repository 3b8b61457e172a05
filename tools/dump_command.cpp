// vantoris-tool dump SHOW.bin [-o SHOW.yaml]: the production source of a blob.
#include <cstdio>
#include <cstring>
#include <string>

#include "authoring/production_dump.h"
#include "authoring/production_check.h"
#include "loader/production_format.h"
#include "io/input_file.h"
#include "io/output_file.h"
#include "repeat_limiter.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

constexpr const char* kName = "dump";

int RunDump(int argc, char** argv) {
  // Standard output is the default target, so messages must go to stderr or they would mix with
  // the dumped source.
  std::string input, output = "-";
  for (int i = 1; i < argc; ++i) {
    // An -o without a value fails this test and falls to the next branch, which reports it as
    // incomplete. A lone "-" is not taken for an option there and becomes the input path.
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (argv[i][0] == '-' && argv[i][1] != 0) {
      return UsageError(kName, std::string("unknown or incomplete option '") + argv[i] + "'");
    } else if (input.empty()) {
      input = argv[i];
    } else {
      return UsageError(kName, "more than one blob given");
    }
  }
  if (input.empty()) return UsageError(kName, "a production blob is required");
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadInputFile(input, kProductionInput, &bytes, &why)) return Fail(kName, why);
  ProductionRecords records;
  ProductionError error;
  // A blob that does not decode ends the run before the output is opened for writing.
  if (!DecodeProduction(bytes.data(), bytes.size(), records, &error)) {
    std::fprintf(stderr, "%s: %s\n", input.c_str(), error.ToString().c_str());
    return kExitFailure;
  }
  RepeatLimiter limiter;
  // Diagnostics are printed but do not stop the dump, whatever their severity: a blob that decodes
  // but fails the check can still be turned into source and corrected there.
  for (const ProductionDiagnostic& d : CheckProductionRecords(records)) {
    const std::string line = input + ": " + d.ToString();
    if (limiter.Admit(line)) std::fprintf(stderr, "%s\n", line.c_str());
  }
  limiter.PrintSummary(kName, stderr);
  const std::string source = DumpProductionSource(records);
  if (!WriteOutputFile(output, source.data(), source.size(), &why)) return Fail(kName, why);
  return 0;
}

const CommandRegistration registration({kName, "print the production source of a production blob", RunDump,
                                        "vantoris-tool dump SHOW.bin [-o SHOW.yaml|-]   (standard output by default)"});

}  // namespace
}  // namespace vantoris::tool
