// The subcommands of vantoris-tool. Each lives in its own file and registers itself here with a
// static CommandRegistration, so adding a command touches no shared list.
//
// The conventions every command follows, handled here once:
//   - `vantoris-tool COMMAND --help` (or -h) prints the command's usage and summary on standard
//     output and exits 0; main does this before the command runs;
//   - messages go to standard error as one line "vantoris-tool COMMAND: ..." (Fail, UsageError),
//     except diagnostics that name a place in an input file, which start with that place;
//   - exit status 2 for a usage error (UsageError points at --help), 1 for a runtime
//     failure, 0 for success; a failed write to standard output is a failure (main checks it).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vantoris::tool {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct Command {
  const char* name;
  const char* summary;  // one line for 'help'
  int (*run)(int argc, char** argv);  // argv[0] is the command name; returns the exit status
  const char* usage = nullptr;        // "vantoris-tool NAME ARGS..." for --help and usage errors
};

std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);
void PrintHelp(FILE* out);
void PrintCommandHelp(const Command& command, FILE* out);

// "vantoris-tool COMMAND: MESSAGE" on stderr; returns kExitFailure.
int Fail(const char* command, const std::string& message);
// The same, pointing at the command's --help; returns kExitUsage.
int UsageError(const char* command, const std::string& message);

struct CommandRegistration {
  explicit CommandRegistration(Command command) { Commands().push_back(command); }
};

}  // namespace vantoris::tool
