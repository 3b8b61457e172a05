// Running vantoris-tool from a test: exit status, standard output and standard error apart.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/test_paths.h"

namespace vantoris::test {

struct ToolRun {
  int status = -1;
  std::string out, err;
};

inline std::string ReadWhole(const std::string& path) { return ReadText(path); }

inline int Lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// `arguments` go to the shell as written; the outputs are kept in `dir` while it runs.
// `stdoutTo` replaces the capture of standard output (e.g. a device in the test's folder);
// `program` runs another program than vantoris-tool the same way.
inline ToolRun RunTool(const std::string& dir, const std::string& arguments, const std::string& stdoutTo = "",
                       const std::string& program = "") {
  const std::string outPath = dir + "/.stdout", errPath = dir + "/.stderr";
  const std::string command = "cd '" + dir + "' && " + (program.empty() ? ToolPath() : program) + " " + arguments + " >" +
                              (stdoutTo.empty() ? outPath : stdoutTo) + " 2>" + errPath + " </dev/null";
  const int raw = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadWhole(outPath);
  run.err = ReadWhole(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}

inline bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace vantoris::test
