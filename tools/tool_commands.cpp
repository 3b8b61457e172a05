/*
 * Keeps the one table of commands that the CommandRegistration objects fill during static
 * initialisation, and searches and prints from it; the two message helpers return the exit status,
 * so a command can print and return in one statement.
 */
#include "tool_commands.h"

#include <algorithm>
#include <cstring>

namespace vantoris::tool {

std::vector<Command>& Commands() {
  // Created on the first call, so registrations in other files work in whatever order their static
  // objects are initialised.
  static std::vector<Command> commands;
  return commands;
}

const Command* FindCommand(const std::string& name) {
  for (const Command& command : Commands())
    if (name == command.name) return &command;
  return nullptr;
}

void PrintHelp(FILE* out) {
  std::fprintf(out, "usage: vantoris-tool COMMAND [ARGS...]\n       vantoris-tool COMMAND --help\n\ncommands:\n");
  // Sorts a copy, because FindCommand hands out pointers into the table itself.
  std::vector<Command> sorted = Commands();
  std::sort(sorted.begin(), sorted.end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
  std::fprintf(out, "  %-10s %s\n", "help", "show this list, or a command's usage");
  for (const Command& command : sorted) std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
  std::fprintf(out, "\noptions: --help, --version\n");
}

void PrintCommandHelp(const Command& command, FILE* out) {
  if (command.usage) std::fprintf(out, "usage: %s\n", command.usage);
  std::fprintf(out, "%s%s\n", command.usage ? "\n" : "", command.summary);
}

int Fail(const char* command, const std::string& message) {
  std::fprintf(stderr, "vantoris-tool %s: %s\n", command, message.c_str());
  return kExitFailure;
}

int UsageError(const char* command, const std::string& message) {
  std::fprintf(stderr, "vantoris-tool %s: %s (see 'vantoris-tool %s --help')\n", command, message.c_str(), command);
  return kExitUsage;
}

}  // namespace vantoris::tool
