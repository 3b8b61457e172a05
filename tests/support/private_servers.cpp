/*
 * Looks up a server program through the shell, runs it as a child and reports success once its
 * socket file exists. Both Start methods write the reason to *why before they return false. The
 * object holds the child, so a started server lives as long as the object does.
 */
#include "support/private_servers.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/test_paths.h"

namespace vantoris::test {

namespace {

using Clock = std::chrono::steady_clock;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Waits up to 10 s for `path` to appear while `server` runs.
bool AwaitFile(ChildProcess& server, const std::string& path) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // A server that exits early ends the wait at once, so a failed start need not cost the full 10
  // s.
  while (server.Running() && Clock::now() < deadline) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace

bool PrivateXServer::Start(const std::string& screen, std::string* why) {
  const std::string program = FirstLine(RunCommand("command -v Xvfb"));
  if (program.empty()) {
    *why = "Xvfb is not installed";
    return false;
  }
  // The pid spreads tests that run at once over the displays: pid 1234 begins at 334 and goes on
  // with 341, 348 and so on while numbers are taken or starts fail.
  for (int n = 300 + getpid() % 400; n < 1100 && !server_; n += 7) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
    display_ = ":" + std::to_string(n);
    server_ = ChildProcess::Start({program, display_, "-screen", "0", screen + "x24", "-nolisten", "tcp", "-noreset"});
    if (server_ && AwaitFile(*server_, socket)) return true;
    server_.reset();
  }
  *why = "no X server could be started";
  return false;
}

PrivatePulseServer::~PrivatePulseServer() {
  // The server goes first, since it could still write into the folder while that is being removed.
  server_.reset();  // kills the server
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

bool PrivatePulseServer::Start(std::string* why) {
  const std::string program = FirstLine(RunCommand("command -v pulseaudio"));
  if (program.empty()) {
    *why = "pulseaudio is not installed";
    return false;
  }
  dir_ = MakeTempDir("pulse");
  socket_ = dir_ + "/native";
  ChildOptions options;
  // Home and runtime folders inside dir_ keep the user's own PulseAudio settings and running
  // server out of the test.
  options.setEnvironment = {{"HOME", dir_}, {"XDG_RUNTIME_DIR", dir_}, {"PULSE_RUNTIME_PATH", dir_ + "/run"}};
  options.unsetEnvironment = {"PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS"};
  server_ = ChildProcess::Start({program, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                 "--disable-shm=yes", "--load=module-null-sink sink_name=vantoris_null rate=44100",
                                 "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_},
                                options);
  if (server_ && AwaitFile(*server_, socket_)) return true;
  *why = server_ ? "pulseaudio did not start: " + server_->Wait(std::chrono::seconds(1)).errors : "cannot run pulseaudio";
  return false;
}

}  // namespace vantoris::test
