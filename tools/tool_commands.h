// The subcommands of vantoris-tool. Each lives in its own file and registers itself here with a
// static CommandRegistration, so adding a command touches no shared list.
#pragma once

#include <cstdio>
#include <vector>

namespace vantoris::tool {

struct Command {
  const char* name;
  const char* summary;  // one line for 'help'
  int (*run)(int argc, char** argv);  // argv[0] is the command name; returns the exit status
};

std::vector<Command>& Commands();
void PrintHelp(FILE* out);

struct CommandRegistration {
  explicit CommandRegistration(Command command) { Commands().push_back(command); }
};

}  // namespace vantoris::tool
