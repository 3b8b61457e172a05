// vantoris-tool compose SCORE -o MUSIC.xm: builds an XM module from a text score.
#include <cstdio>
#include <cstring>
#include <string>

#include "compose/score_reader.h"
#include "io/output_file.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

constexpr const char* kName = "compose";

int RunCompose(int argc, char** argv) {
  std::string score, output;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (argv[i][0] == '-' && argv[i][1] != 0) {
      return UsageError(kName, std::string("unknown or incomplete option '") + argv[i] + "'");
    } else if (score.empty()) {
      score = argv[i];
    } else {
      return UsageError(kName, "more than one score given");
    }
  }
  if (score.empty() || output.empty()) return UsageError(kName, "a score and -o MUSIC.xm are required");
  std::vector<uint8_t> xm;
  vantoris::ScoreError error;
  if (!vantoris::ComposeScoreFile(score, xm, error)) {
    // A fault at a line of the score starts with its place; one about the file as a whole is ours.
    if (error.line <= 0) return Fail(kName, error.Text());
    std::fprintf(stderr, "%s\n", error.Text().c_str());
    return kExitFailure;
  }
  std::string why;
  if (!WriteOutputFile(output, xm, &why)) return Fail(kName, why);
  return 0;
}

const CommandRegistration registration({kName, "build an XM module from a music score", RunCompose,
                                        "vantoris-tool compose SCORE -o MUSIC.xm|-"});

}  // namespace
}  // namespace vantoris::tool
