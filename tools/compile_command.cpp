// vantoris-tool compile SHOW.yaml [--module MUSIC.xm] -o SHOW.bin: production source to blob.
#include <cstdio>
#include <cstring>
#include <string>

#include "authoring/production_compiler.h"
#include "data/embedded.h"
#include "module_file.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

int RunCompile(int argc, char** argv) {
  std::string source, output, module;
  bool strict = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc) {
      module = argv[++i];
    } else if (std::strcmp(argv[i], "--strict") == 0) {
      strict = true;
    } else if (argv[i][0] == '-' && argv[i][1] != 0) {
      std::fprintf(stderr, "compile: unknown option '%s'\n", argv[i]);
      return 2;
    } else if (source.empty()) {
      source = argv[i];
    } else {
      std::fprintf(stderr, "compile: more than one source given\n");
      return 2;
    }
  }
  if (source.empty() || output.empty()) {
    std::fprintf(stderr, "usage: vantoris-tool compile SHOW.yaml [--module MUSIC.xm] [--strict] -o SHOW.bin\n");
    return 2;
  }
  std::vector<uint8_t> text;
  std::string why;
  if (!ReadWholeFile(source, &text, &why)) {
    std::fprintf(stderr, "compile: %s\n", why.c_str());
    return 1;
  }
  MusicClock music;
  CompileOptions options;
  if (!module.empty()) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(module, &bytes, &why)) {
      std::fprintf(stderr, "compile: %s\n", why.c_str());
      return 1;
    }
    if (!music.Build(bytes.data(), bytes.size(), &why)) {
      std::fprintf(stderr, "%s: %s\n", module.c_str(), why.c_str());
      return 1;
    }
    options.music = &music;
  } else if (musicModule.size > 0 && music.Build(musicModule.data, musicModule.size, &why)) {
    // Without --module, musical positions are timed by the show's own music built into the tool.
    options.music = &music;
  }
  CompiledProduction result;
  bool ok = CompileProductionSource(std::string(text.begin(), text.end()), options, result);
  if (module.empty() && options.music && result.usesMusicalPositions)
    std::fprintf(stderr, "vantoris-tool compile: no --module given: musical positions are timed by the show's own music\n");
  int warnings = 0;
  for (const SourceDiagnostic& d : result.diagnostics) {
    std::fprintf(stderr, "%s\n", d.ToString(source).c_str());
    warnings += d.severity == SourceDiagnostic::kWarning;
  }
  if (ok && strict && warnings > 0) {
    std::fprintf(stderr, "compile: %d warnings and --strict; nothing written\n", warnings);
    return 1;
  }
  if (!ok) return 1;
  if (!WriteFileAtomically(output, result.blob, &why)) {
    std::fprintf(stderr, "compile: %s\n", why.c_str());
    return 1;
  }
  return 0;
}

const CommandRegistration registration({"compile", "compile a production source (YAML) into a production blob",
                                        RunCompile});

}  // namespace
}  // namespace vantoris::tool
