// Runs a program as a child process for end-to-end tests: its environment adjusted, its output
// collected in files, and a bounded wait that kills it when it overstays.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantoris::test {

struct ChildOptions {
  std::vector<std::string> unsetEnvironment;
  std::vector<std::pair<std::string, std::string>> setEnvironment;
  bool pipeInput = false;  // standard input from WriteInput instead of /dev/null
  std::string workingDirectory;  // empty: the test's own
};

struct ChildResult {
  bool timedOut = false;  // killed after the wait ran out
  int exitStatus = -1;    // the exit code, or -1 when it ended by a signal
  int signal = 0;         // the signal that ended it, if one did
  std::string output;     // standard output
  std::string errors;     // standard error
};

class ChildProcess {
 public:
  // Null when the program cannot be started.
  static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv, const ChildOptions& options = {});
  ~ChildProcess();  // kills the child if it still runs

  pid_t pid() const { return pid_; }
  bool Running();
  // Waits up to `timeout`; a child still running then is killed.
  ChildResult Wait(std::chrono::milliseconds timeout);

  // With pipeInput: writes to the child's standard input; CloseInput ends it.
  bool WriteInput(const std::string& text);
  void CloseInput();
  // What the child has written to standard output so far.
  std::string OutputSoFar() const;
  std::string ErrorsSoFar() const;

 private:
  ChildProcess() = default;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int rawStatus_ = 0;
  std::string outputPath_, errorPath_;
  int input_ = -1;
};

// Runs a shell command and returns its standard output (empty on failure).
std::string RunCommand(const std::string& command);

}  // namespace vantoris::test
