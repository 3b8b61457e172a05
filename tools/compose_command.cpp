// vantoris-tool compose SCORE -o MUSIC.xm: builds an XM module from a text score.
#include <cstdio>
#include <cstring>
#include <string>

#include "music/score_reader.h"
#include "module_file.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

int RunCompose(int argc, char** argv) {
  std::string score, output;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (argv[i][0] == '-' && argv[i][1] != 0) {
      std::fprintf(stderr, "compose: unknown option '%s'\n", argv[i]);
      return 2;
    } else if (score.empty()) {
      score = argv[i];
    } else {
      std::fprintf(stderr, "compose: more than one score given\n");
      return 2;
    }
  }
  if (score.empty() || output.empty()) {
    std::fprintf(stderr, "usage: vantoris-tool compose SCORE -o MUSIC.xm\n");
    return 2;
  }
  std::vector<uint8_t> xm;
  vantoris::ScoreError error;
  if (!vantoris::ComposeScoreFile(score, xm, error)) {
    std::fprintf(stderr, "%s\n", error.Text().c_str());
    return 1;
  }
  std::string why;
  if (!WriteFileAtomically(output, xm, &why)) {
    std::fprintf(stderr, "compose: %s\n", why.c_str());
    return 1;
  }
  return 0;
}

const CommandRegistration registration({"compose", "build an XM module from a music score", RunCompose});

}  // namespace
}  // namespace vantoris::tool
