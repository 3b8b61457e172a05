/*
 * Starts a program with fork and exec, its standard output and error sent to two temporary files,
 * so the child can print without waiting for a reader and its text can be read while it runs.
 * Start fills in the object, Running polls the child, and Wait and the destructor build on
 * Running. They share reaped_: once the child's status has been collected its pid may be reused,
 * so no later call may signal or wait for it.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vantoris::test {

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pid keeps processes running at once apart, the counter the calls within one. This only makes
// a name; the child creates the file.
std::string TempPath(const char* what) {
  static int counter = 0;
  return (std::filesystem::temp_directory_path() /
          ("vantoris-child-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" + what))
      .string();
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv, const ChildOptions& options) {
  std::unique_ptr<ChildProcess> child(new ChildProcess());
  child->outputPath_ = TempPath("out");
  child->errorPath_ = TempPath("err");
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int inputPipe[2] = {-1, -1};
  // Close-on-exec keeps the child from holding its own copy of the write end, which would stop it
  // from ever seeing end of input. The dup2 copy on descriptor 0 does not inherit the flag.
  if (options.pipeInput && pipe2(inputPipe, O_CLOEXEC) != 0) return nullptr;
  const pid_t pid = fork();
  if (pid < 0) return nullptr;
  if (pid == 0) {
    for (const std::string& name : options.unsetEnvironment) unsetenv(name.c_str());
    for (const auto& [name, value] : options.setEnvironment) setenv(name.c_str(), value.c_str(), 1);
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
    const int out = open(child->outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(child->errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = options.pipeInput ? inputPipe[0] : open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // execv does not search PATH, so argv[0] must be a path. If it fails, the parent sees exit
    // status 127, not a null from Start.
    execv(args[0], args.data());
    _exit(127);
  }
  child->pid_ = pid;
  if (options.pipeInput) {
    // With the parent's read end closed, a write after the child has gone fails instead of filling
    // the pipe.
    close(inputPipe[0]);
    child->input_ = inputPipe[1];
  }
  return child;
}

bool ChildProcess::WriteInput(const std::string& text) {
  if (input_ < 0) return false;
  // A child that has gone must not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(input_, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

std::string ChildProcess::OutputSoFar() const { return ReadFile(outputPath_); }
std::string ChildProcess::ErrorsSoFar() const { return ReadFile(errorPath_); }

bool ChildProcess::Running() {
  if (reaped_) return false;
  // A status can be collected just once, so it is kept in rawStatus_ for Wait.
  if (waitpid(pid_, &rawStatus_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

ChildResult ChildProcess::Wait(std::chrono::milliseconds timeout) {
  ChildResult result;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Asks again, so that a child that ended during the last sleep does not count as timed out.
  if (Running()) {
    result.timedOut = true;
    kill(pid_, SIGKILL);
    waitpid(pid_, &rawStatus_, 0);
    reaped_ = true;
  }
  if (WIFEXITED(rawStatus_) && !result.timedOut) result.exitStatus = WEXITSTATUS(rawStatus_);
  if (WIFSIGNALED(rawStatus_) && !result.timedOut) result.signal = WTERMSIG(rawStatus_);
  result.output = ReadFile(outputPath_);
  result.errors = ReadFile(errorPath_);
  return result;
}

ChildProcess::~ChildProcess() {
  CloseInput();
  // Without the pid_ check, an object whose fork failed would wait for pid -1, which means any
  // child of the test.
  if (pid_ > 0 && Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove(outputPath_, ignored);
  std::filesystem::remove(errorPath_, ignored);
}

std::string RunCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  pclose(pipe);
  return text;
}

}  // namespace vantoris::test
