// The live preview run as its user meets it, for the workbench's end-to-end tests: a child
// process with --status --keys, its window found under the X server, status lines waited for,
// keys written to its standard input, the mouse moved and clicked with xdotool, and the window's
// pictures read back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/test_paths.h"
#include "support/x_window.h"

namespace vantoris::test {

class PreviewWindowTest : public testing::Test {
 protected:
  using milliseconds = std::chrono::milliseconds;
  using seconds = std::chrono::seconds;

  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (./test runs these under Xvfb)";
    if (RunCommand("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    dir = MakeTempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    if (preview) {
      preview->WriteInput("escape\n");
      const ChildResult result = preview->Wait(seconds(5));
      EXPECT_FALSE(result.timedOut) << "escape did not end the preview";
      EXPECT_EQ(result.exitStatus, 0) << result.errors;
    }
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Starts the preview and waits for its window; false when none appeared.
  bool Start(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {ToolPath(), "preview", "--status", "--keys"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildOptions options;
    options.pipeInput = true;
    options.workingDirectory = dir;
    preview = ChildProcess::Start(argv, options);
    if (!preview) return false;
    const std::string search = "timeout 5 xdotool search --all --onlyvisible --pid " +
                               std::to_string(preview->pid()) + " --name '^vANTORIS preview$' 2>/dev/null";
    const auto deadline = std::chrono::steady_clock::now() + seconds(20);
    while (std::chrono::steady_clock::now() < deadline && preview->Running()) {
      const std::string found = RunCommand(search);
      if (!found.empty()) {
        window = std::stoul(found);
        // Modifier keys pressed with xdotool go to the window with the keyboard focus.
        Mouse("windowfocus --sync " + std::to_string(window));
        return ReadStrip();
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
  }

  std::string WhyNot() {
    if (!preview) return "the preview could not be started";
    return "output:\n" + preview->OutputSoFar() + "errors:\n" + preview->ErrorsSoFar();
  }

  // Waits for the next status line (after those already taken) that starts with `prefix`.
  std::optional<std::string> NextStatus(const std::string& prefix, seconds timeout = seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<std::string> lines = Lines(preview->OutputSoFar());
      while (taken < lines.size()) {
        const std::string& line = lines[taken++];
        if (line.rfind(prefix, 0) == 0) return line;
      }
      if (!preview->Running()) return std::nullopt;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return std::nullopt;
  }

  // Status lines since those taken, after a quiet spell in which more could have come.
  std::vector<std::string> StatusAfterQuiet(milliseconds quiet) {
    std::this_thread::sleep_for(quiet);
    const std::vector<std::string> lines = Lines(preview->OutputSoFar());
    std::vector<std::string> rest(lines.begin() + static_cast<long>(std::min(taken, lines.size())), lines.end());
    taken = lines.size();
    return rest;
  }

  void Key(const std::string& name) { ASSERT_TRUE(preview->WriteInput(name + "\n")); }

  // xdotool words run against the window ("mousemove --window W 10 20 click 1" and the like).
  void Mouse(const std::string& words) {
    RunCommand("xdotool " + words + " 2>&1");
  }
  // Presses and holds modifier keys, and gives the window time to take them in before the mouse
  // acts (the window reads the modifiers held when a button goes down).
  // The keys go both through the server's keyboard and straight to the window, which reads either.
  void HoldKeys(const std::string& keys) {
    std::istringstream in(keys);
    for (std::string key; in >> key;) {
      Mouse("keydown " + key);
      Mouse("keydown --window " + std::to_string(window) + " " + key);
    }
    std::this_thread::sleep_for(milliseconds(300));
  }
  void ReleaseKeys(const std::string& keys) {
    std::istringstream in(keys);
    for (std::string key; in >> key;) {
      Mouse("keyup " + key);
      Mouse("keyup --window " + std::to_string(window) + " " + key);
    }
  }
  void MoveTo(int x, int y) { Mouse("mousemove --sync --window " + std::to_string(window) + " " + Xy(x, y)); }
  static std::string Xy(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

  WindowPicture Screenshot() {
    WindowPicture picture;
    std::string error;
    EXPECT_TRUE(CaptureWindow(window, &picture, &error)) << error;
    return picture;
  }

  // The strip's place from the status line the preview prints for its window.
  bool ReadStrip() {
    const std::optional<std::string> line = NextStatus("window ");
    if (!line) return false;
    return std::sscanf(line->c_str(), "window %dx%d, strip at y %d..%d for %d..%d ms over x 0..%d", &windowWidth,
                       &windowHeight, &stripTop, &stripBottom, &stripFromMs, &stripToMs, &stripRight) == 7;
  }
  // The strip's view from its status line ("strip view 24126..30158 ms").
  bool ReadView() {
    const std::optional<std::string> line = NextStatus("strip view ");
    return line && std::sscanf(line->c_str(), "strip view %d..%d ms", &stripFromMs, &stripToMs) == 2;
  }
  // The column of the strip that holds clock value `ms`.
  int StripX(int ms) const {
    return static_cast<int>(static_cast<long long>(ms - stripFromMs) * (stripRight + 1) / (stripToMs - stripFromMs));
  }

  std::string dir;
  std::unique_ptr<ChildProcess> preview;
  unsigned long window = 0;
  size_t taken = 0;
  int windowWidth = 0, windowHeight = 0, stripTop = 0, stripBottom = 0, stripFromMs = 0, stripToMs = 1, stripRight = 0;
};

}  // namespace vantoris::test
