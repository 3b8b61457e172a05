// vANTORIS: the show program.
#include <cstdio>
#include <string>

#include "data/embedded.h"
#include "platform/startup_failure.h"
#include "shell/command_line.h"
#include "shell/show.h"

// Answers --help and --version before any window is opened, so both work without a display.
// Returns 1 only when start-up fails.
int main(int argc, char** argv) {
  using namespace vantoris;
  switch (FindInfoRequest(argc, argv)) {
    case InfoRequest::kHelp:
      std::fputs(UsageText(), stdout);
      return 0;
    // The title is filled during static initialisation, before main runs, so it is ready here
    // without StartUp.
    case InfoRequest::kVersion:
      // A production with a title of its own names it first.
      if (productionTitle[0]) std::printf("%s (vantoris " VANTORIS_VERSION ")\n", productionTitle);
      else std::fputs("vantoris " VANTORIS_VERSION "\n", stdout);
      return 0;
    case InfoRequest::kNone:
      break;
  }
  Show show;
  std::string error;
  if (!StartUp(show, argc, argv, &error)) {
    ReportStartupFailure(error.c_str());
    return 1;
  }
  RunShow(show);
  ShutDown(show);
  return 0;
}
