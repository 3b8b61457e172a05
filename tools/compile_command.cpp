// vantoris-tool compile SHOW.yaml [--module MUSIC.xm] -o SHOW.bin: production source to blob.
#include <cstdio>
#include <cstring>
#include <string>

#include "authoring/production_compiler.h"
#include "io/input_file.h"
#include "io/output_file.h"
#include "show_inputs.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

// Turns one production source into a blob in a single pass: arguments are parsed, the source and
// the music are loaded, a clock is taken from the music, the text is compiled against that clock,
// and the blob is written last. Each failure returns before the write, so a failed compile never
// touches the output path. The registration object at the end hands the entry point to the tool's
// command table.
constexpr const char* kName = "compile";

int RunCompile(int argc, char** argv) {
  std::string source, output, module;
  bool strict = false;
  for (int i = 1; i < argc; ++i) {
    // A trailing -o has no value, so it fails this test and ends up reported below as an
    // incomplete option; when -o is repeated, the last value wins.
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if ((std::strcmp(argv[i], "--module") == 0 || std::strcmp(argv[i], "--score") == 0) && i + 1 < argc) {
      module = argv[++i];
    } else if (std::strcmp(argv[i], "--strict") == 0) {
      strict = true;
    } else if (argv[i][0] == '-' && argv[i][1] != 0) {
      // A lone "-" has no second character, so it skips this branch and counts as the source name.
      return UsageError(kName, std::string("unknown or incomplete option '") + argv[i] + "'");
    } else if (source.empty()) {
      source = argv[i];
    } else {
      return UsageError(kName, "more than one source given");
    }
  }
  if (source.empty() || output.empty()) return UsageError(kName, "a source and -o SHOW.bin are required");
  std::vector<uint8_t> text;
  std::string why;
  if (!ReadInputFile(source, kSourceInput, &text, &why)) return Fail(kName, why);
  // Without --module, musical positions are timed by the show's own music built into the tool.
  MusicInput music;
  if (!LoadMusicInput(kName, module, &music)) return kExitFailure;
  const MusicClock* clock = nullptr;
  if (music.given || !music.module.empty()) {
    clock = ClockOf(kName, music);
    // Only music the user named must yield a clock; otherwise the compile goes on with a null one.
    if (!clock && music.given) return kExitFailure;
  }
  CompiledProduction result;
  int warnings = 0;
  const bool ok = CompileSourceText(kName, source, text, clock, !module.empty(), &result, &warnings);
  // Tested before the write, so under --strict a single warning leaves the output as it was.
  if (ok && strict && warnings > 0)
    return Fail(kName, std::to_string(warnings) + " warning" + (warnings == 1 ? "" : "s") + " and --strict; nothing written");
  if (!ok) return kExitFailure;
  if (!WriteOutputFile(output, result.blob, &why)) return Fail(kName, why);
  return 0;
}

const CommandRegistration registration(
    {kName, "compile a production source (YAML) into a production blob", RunCompile,
     "vantoris-tool compile SHOW.yaml [--module MUSIC.xm|MUSIC.score] [--strict] -o SHOW.bin|-\n"
     "  without --module, musical positions (order:row) are timed by the show's own music"});

}  // namespace
}  // namespace vantoris::tool
