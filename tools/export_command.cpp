// vantoris-tool export SHOW.yaml [--score MUSIC.score | --module MUSIC.xm] -o PROGRAM: a standalone
// show program. The production is compiled (or a blob checked) and the music composed (or a module
// read) exactly as `compile` and `compose` make them; both are appended to a copy of the show's
// player, `vantoris-player` beside the tool, which finds them at start-up (data/appended_content.h)
// and plays them as `vantoris` plays its own: full screen or windowed, the size options, Escape,
// the production's title in its caption and its own length. The target machine needs neither a
// compiler nor the source tree.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/appended_content.h"
#include "io/input_file.h"
#include "io/output_file.h"
#include "show_inputs.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

constexpr const char* kName = "export";
constexpr const char* kPlayerName = "vantoris-player";

// The player program beside this tool.
std::string PlayerPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(kPlayerName) : (self.parent_path() / kPlayerName).string();
}

void PutU32(std::vector<uint8_t>& out, size_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

int RunExport(int argc, char** argv) {
  std::string showPath, musicPath, outPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if ((arg == "-o" || arg == "--out") && hasValue) outPath = argv[++i];
    else if ((arg == "--score" || arg == "--module") && hasValue) musicPath = argv[++i];
    else if (arg.size() > 1 && arg[0] == '-') return UsageError(kName, "unknown or incomplete option '" + arg + "'");
    else if (showPath.empty()) showPath = arg;
    else return UsageError(kName, "more than one production given");
  }
  if (showPath.empty() || outPath.empty()) return UsageError(kName, "a production and -o PROGRAM are required");
  if (outPath == "-") return UsageError(kName, "-o: a program is written to a file, not to standard output");

  MusicInput music;
  if (!LoadMusicInput(kName, musicPath, &music)) return kExitFailure;
  ProductionSource production;
  if (!LoadProductionInput(kName, showPath, music, &production)) return kExitFailure;

  std::vector<uint8_t> program;
  std::string error;
  const std::string player = PlayerPath();
  if (!ReadInputFile(player, kModuleInput, &program, &error))
    return Fail(kName, error + " (the show's player, built with vantoris-tool, is needed beside it)");
  const size_t mark = sizeof kAppendedMark - 1;
  if (program.size() >= kAppendedTrailerSize &&
      std::memcmp(program.data() + program.size() - mark, kAppendedMark, mark) == 0)
    return Fail(kName, player + ": already carries a show; the player itself is needed");
  program.insert(program.end(), production.blob, production.blob + production.size);
  program.insert(program.end(), music.module.begin(), music.module.end());
  PutU32(program, production.size);
  PutU32(program, music.module.size());
  program.insert(program.end(), kAppendedMark, kAppendedMark + mark);
  if (!WriteOutputFile(outPath, program, &error)) return Fail(kName, error);
  struct stat status {};
  if (stat(outPath.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    const mode_t mask = umask(0);
    umask(mask);
    if (chmod(outPath.c_str(), 0777 & ~mask) != 0) return Fail(kName, outPath + ": cannot make it executable");
  }
  const ShowLength length = LengthOf(production);
  std::fprintf(stderr, "vantoris-tool export: %s: %zu bytes (production %zu, music %zu), plays %d ms, loop %d ms\n",
               outPath.c_str(), program.size(), production.size, music.module.size(), length.endMs, length.loopMs);
  return 0;
}

const CommandRegistration registration(
    {kName, "write a standalone show program for a production and its music", RunExport,
     "vantoris-tool export SHOW.yaml|SHOW.bin [--score MUSIC.score | --module MUSIC.xm] -o PROGRAM\n"
     "  the show's player with the production and music appended: it plays them as vantoris plays\n"
     "  its own (options -m0, -m2, -m3, -windowed), without the tools or the sources;\n"
     "  without --score or --module, the show's own music"});

}  // namespace
}  // namespace vantoris::tool
