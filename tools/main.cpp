// vantoris-tool: authoring, inspection and offline rendering beside the show.
#include <cstdio>
#include <cstring>

#include "tool_commands.h"

int main(int argc, char** argv) {
  using namespace vantoris::tool;
  if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
    PrintHelp(stdout);
    return 0;
  }
  for (const Command& command : Commands()) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "vantoris-tool: unknown command '%s' (try 'vantoris-tool help')\n", argv[1]);
  return 2;
}
