// vANTORIS: the show program.
#include <cstdio>
#include <string>

#include "shell/command_line.h"
#ifdef VANTORIS_PLAYER
#include "data/embedded.h"
#include "loader/production_format.h"
#endif
#include "shell/show.h"

int main(int argc, char** argv) {
  using namespace vantoris;
  switch (FindInfoRequest(argc, argv)) {
    case InfoRequest::kHelp:
      std::fputs(UsageText(), stdout);
      return 0;
    case InfoRequest::kVersion: {
#ifdef VANTORIS_PLAYER
      // An exported show names its production's title first (the show with its content built in
      // keeps these bytes for the show itself).
      ProductionRecords records;
      if (DecodeProductionUnnamed(productionData.data, productionData.size, records, nullptr) && !records.title.empty()) {
        std::printf("%s (vantoris " VANTORIS_VERSION ")\n", records.title.c_str());
        return 0;
      }
#endif
      std::fputs("vantoris " VANTORIS_VERSION "\n", stdout);
      return 0;
    }
    case InfoRequest::kNone:
      break;
  }
  Show show;
  std::string error;
  if (!StartUp(show, argc, argv, &error)) {
    std::fprintf(stderr, "vantoris: %s\n", error.c_str());
    return 1;
  }
  RunShow(show);
  ShutDown(show);
  return 0;
}
