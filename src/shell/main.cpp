// vANTORIS: the show program.
#include <cstdio>
#include <string>

#include "platform/startup_failure.h"
#include "shell/command_line.h"
#include "shell/show.h"

int main(int argc, char** argv) {
  using namespace vantoris;
  switch (FindInfoRequest(argc, argv)) {
    case InfoRequest::kHelp:
      std::fputs(UsageText(), stdout);
      return 0;
    case InfoRequest::kVersion:
      std::fputs("vantoris " VANTORIS_VERSION "\n", stdout);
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
