// vantoris-tool: authoring, inspection and offline rendering beside the show.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "io/printable_text.h"
#include "tool_commands.h"

namespace {

// Output that could not be written (a full disk, /dev/full) is a failure, not a success.
int CheckedExit(const char* command, int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "vantoris-tool%s%s: cannot write the standard output (%s)\n", command ? " " : "",
                 command ? command : "", std::strerror(errno ? errno : EIO));
    return status == 0 ? vantoris::tool::kExitFailure : status;
  }
  return status;
}

bool AsksForHelp(int argc, char** argv) {
  for (int i = 2; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantoris::tool;
  // A reader that goes away (a closed pipe) is a write error with its message and exit status 1,
  // not a silent death by SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  vantoris::MakeStandardErrorPrintable();
  const std::string first = argc >= 2 ? argv[1] : "";
  if (argc < 2) {
    PrintHelp(stderr);
    return kExitUsage;
  }
  if (first == "--version") {
    std::printf("vantoris-tool %s\n", VANTORIS_VERSION);
    return CheckedExit(nullptr, 0);
  }
  if (first == "help" || first == "--help" || first == "-h") {
    if (argc >= 3) {
      const Command* command = FindCommand(argv[2]);
      if (!command) {
        std::fprintf(stderr, "vantoris-tool: unknown command '%s' (try 'vantoris-tool help')\n", argv[2]);
        return kExitUsage;
      }
      PrintCommandHelp(*command, stdout);
    } else {
      PrintHelp(stdout);
    }
    return CheckedExit(nullptr, 0);
  }
  const Command* command = FindCommand(first);
  if (!command) {
    std::fprintf(stderr, "vantoris-tool: unknown command '%s' (try 'vantoris-tool help')\n", argv[1]);
    return kExitUsage;
  }
  if (AsksForHelp(argc, argv)) {
    PrintCommandHelp(*command, stdout);
    return CheckedExit(command->name, 0);
  }
  return CheckedExit(command->name, command->run(argc - 1, argv + 1));
}
