// vantoris-tool compose SCORE -o MUSIC.xm: builds an XM module from a text score.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "music/score_reader.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

// Writes beside the destination and renames over it, so a failed run never leaves a partial file.
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::string temp = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      error = "cannot write " + path;
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    error = "cannot replace " + path;
    return false;
  }
  return true;
}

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
  if (!WriteWhole(output, xm, why)) {
    std::fprintf(stderr, "compose: %s\n", why.c_str());
    return 1;
  }
  return 0;
}

const CommandRegistration registration({"compose", "build an XM module from a music score", RunCompose});

}  // namespace
}  // namespace vantoris::tool
