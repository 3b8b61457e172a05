// Servers of a test's own, started as child processes and stopped with the object: an Xvfb X
// server (so no other test's window lies on its screen) and a PulseAudio server with one null
// sink in a temporary runtime folder (so a test hears sound without a sound card).
#pragma once

#include <memory>
#include <string>

#include "support/child_process.h"

namespace vantoris::test {

class PrivateXServer {
 public:
  // `screen` is WIDTHxHEIGHT; 24-bit colour. False, with the reason, when none can be started.
  bool Start(const std::string& screen, std::string* why);
  const std::string& display() const { return display_; }

 private:
  std::string display_;
  std::unique_ptr<ChildProcess> server_;
};

class PrivatePulseServer {
 public:
  ~PrivatePulseServer();
  // False, with the reason, when the server cannot be started.
  bool Start(std::string* why);
  // The server's address as PULSE_SERVER takes it.
  std::string address() const { return "unix:" + socket_; }

 private:
  std::string dir_, socket_;
  std::unique_ptr<ChildProcess> server_;
};

}  // namespace vantoris::test
