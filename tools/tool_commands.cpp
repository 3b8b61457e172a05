#include "tool_commands.h"

#include <algorithm>
#include <cstring>

namespace vantoris::tool {

std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

void PrintHelp(FILE* out) {
  std::fprintf(out, "usage: vantoris-tool COMMAND [ARGS...]\n\ncommands:\n");
  std::vector<Command> sorted = Commands();
  std::sort(sorted.begin(), sorted.end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
  std::fprintf(out, "  %-10s %s\n", "help", "show this list");
  for (const Command& command : sorted) std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
}

}  // namespace vantoris::tool
