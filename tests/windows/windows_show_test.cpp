// The Windows program (the cross-built vantoris.exe and its test-only twin vantoris-frames.exe)
// under Wine, each on an X server of the test's own (1024 x 768 unless said otherwise, so a 640 x 480
// full screen is drawn off screen and scaled: Xvfb has one mode). The tests need the Windows build: they skip unless
// VANTORIS_WINDOWS_BUILD names its folder (scripts/build-windows writes build-windows/; .ci/run
// sets the variable). Wine runs through windows/wine-run (a private prefix, no debug output); the
// programs of one prefix share one Windows desktop, so these tests take turns (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "io/png_file.h"
#include "support/child_process.h"
#include "support/private_servers.h"
#include "support/test_paths.h"
#include "support/x_window.h"

namespace vantoris::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

constexpr const char* kScreen = "1024x768";
constexpr const char* kNoSoundLine = "vantoris: no sound device; playing on without sound";

std::string WindowsBuild() {
  const char* dir = std::getenv("VANTORIS_WINDOWS_BUILD");
  return dir && *dir ? dir : "";
}

#define REQUIRE_WINDOWS_BUILD(program)                                                                    \
  if (WindowsBuild().empty()) GTEST_SKIP() << "VANTORIS_WINDOWS_BUILD is not set (scripts/build-windows)"; \
  if (!std::filesystem::exists(WindowsBuild() + "/" + (program)))                                         \
    GTEST_SKIP() << WindowsBuild() << "/" << (program) << " is not built";                                \
  if (RunCommand("command -v xwininfo").empty()) GTEST_SKIP() << "xwininfo is not installed"

std::vector<std::string> UnderWine(const std::string& program, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {SourceDir() + "/windows/wine-run", WindowsBuild() + "/" + program});
  return arguments;
}

// Wine on `display`; without a sound server address its sound drivers are off, so the program
// finds no wave-out device.
ChildOptions WineOptions(const std::string& display, const std::string& pulseServer = "") {
  ChildOptions options;
  options.setEnvironment = {{"DISPLAY", display}};
  if (pulseServer.empty())
    options.setEnvironment.push_back({"VANTORIS_WINE_DLLOVERRIDES", "winepulse.drv,winealsa.drv,wineoss.drv="});
  else
    options.setEnvironment.push_back({"PULSE_SERVER", pulseServer});
  return options;
}

struct Geometry {
  int width = 0, height = 0, x = 0, y = 0;
  unsigned long id = 0;  // the X window
};

// The show's top-level window as the X server has it, once it is mapped (up to `timeout`).
bool AwaitShowWindow(const std::string& display, ChildProcess& show, Geometry* geometry, seconds timeout) {
  const std::regex line(R"re((0x[0-9a-f]+) "vANTORIS": \("vantoris[^"]*" "[^"]*"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))re");
  const auto deadline = Clock::now() + timeout;
  while (show.Running() && Clock::now() < deadline) {
    const std::string tree = RunCommand("xwininfo -display " + display + " -root -tree 2>/dev/null");
    std::smatch match;
    if (std::regex_search(tree, match, line)) {
      *geometry = {std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4]), std::stoi(match[5]),
                   std::stoul(match[1], nullptr, 16)};
      if (geometry->width > 1) return true;
    }
    std::this_thread::sleep_for(milliseconds(200));
  }
  return false;
}

// True while the show's window is on the X server.
bool WindowStillShown(const std::string& display) {
  return RunCommand("xwininfo -display " + display + " -root -tree 2>/dev/null").find("\"vANTORIS\"") != std::string::npos;
}

// Escape, pressed after a click into the window, as a user would: without a window manager the X
// server's focus follows the pointer, and the click makes the window Wine's active one (programs
// under one Wine server share one desktop, where another test's window may be active).
void PressEscape(const std::string& display, const Geometry& window) {
  RunCommand("DISPLAY=" + display + " xdotool mousemove " + std::to_string(window.x + window.width / 2) + " " +
             std::to_string(window.y + window.height / 2) + " click 1 sleep 0.3 key Escape");
}

// The screen's pixels, as raw RGB bytes ("" when they cannot be read).
std::string ScreenContents(const std::string& display) {
  return RunCommand("DISPLAY=" + display + " import -silent -window root -depth 8 rgb:- 2>/dev/null");
}

struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // 3 bytes a pixel, rows top first
  const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool ReadPpm(const std::string& path, Rgb* image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  if (!(in >> magic >> image->width >> image->height >> maximum) || magic != "P6" || maximum != 255) return false;
  in.get();
  image->pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return image->pixels.size() == static_cast<size_t>(image->width) * image->height * 3;
}

bool ReadPngRgb(const std::string& path, Rgb* image) {
  PngImage png;
  std::string error;
  if (!ReadPng(path, &png, &error)) return false;
  image->width = png.width;
  image->height = png.height;
  image->pixels.clear();
  for (size_t i = 0; i < png.rgba.size(); i += 4) image->pixels.insert(image->pixels.end(), &png.rgba[i], &png.rgba[i + 3]);
  return true;
}

int Difference(const uint8_t* a, const uint8_t* b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// The embedded production with every text operation drawing an empty text: its frames are the
// show's without glyphs, which tells where the text lies.
bool CompileWithoutText(const std::string& dir, std::string* blob) {
  const std::string source = RunCommand(ToolPath() + " dump " + BinaryDir() + "/data/show.bin");
  if (source.empty()) return false;
  const std::regex text(R"re((- text: \{.*\btext: )"(?:[^"\\]|\\.)*")re");
  WriteText(dir + "/no_text.yaml", std::regex_replace(source, text, "$1\"\""));
  *blob = dir + "/no_text.bin";
  return RunCommand(ToolPath() + " compile " + dir + "/no_text.yaml --module " + BinaryDir() + "/data/music.xm -o " +
                    *blob + " >/dev/null 2>&1 && echo ok") == "ok\n";
}

bool RenderLinuxFrames(const std::string& times, const std::string& production, const std::string& out) {
  const std::string extra = production.empty() ? "" : " --production " + production;
  return RunCommand(ToolPath() + " frames --at " + times + extra + " --out " + out + " >/dev/null 2>&1 && echo ok") ==
         "ok\n";
}

// Compares each Windows picture in `windowsDir` with Linux's (in `dir`/linux, and without text in
// `dir`/linux_no_text); see the test below.
void ExpectSameOutsideTheText(const std::vector<int>& times, const std::string& dir, const std::string& windowsDir) {
  constexpr int kWiden = 6, kTolerance = 32;
  for (int t : times) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d", t);
    SCOPED_TRACE(name);
    Rgb linux, plain, windows;
    ASSERT_TRUE(ReadPngRgb(dir + "/linux/" + name + ".png", &linux));
    ASSERT_TRUE(ReadPngRgb(dir + "/linux_no_text/" + name + ".png", &plain));
    ASSERT_TRUE(ReadPpm(windowsDir + "/" + name + ".ppm", &windows));
    ASSERT_EQ(windows.width, linux.width);
    ASSERT_EQ(windows.height, linux.height);
    const int w = linux.width, h = linux.height;
    std::vector<uint8_t> text(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Difference(linux.At(x, y), plain.At(x, y)) > 0)
          for (int v = std::max(0, y - kWiden); v <= std::min(h - 1, y + kWiden); ++v)
            std::fill(&text[v * w + std::max(0, x - kWiden)], &text[v * w + std::min(w - 1, x + kWiden)] + 1, 1);
    int outsideDiffering = 0, linuxGlyphs = 0, windowsGlyphs = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!text[y * w + x]) {
          outsideDiffering += Difference(windows.At(x, y), linux.At(x, y)) > kTolerance;
          continue;
        }
        linuxGlyphs += Difference(linux.At(x, y), plain.At(x, y)) > 64;
        windowsGlyphs += Difference(windows.At(x, y), plain.At(x, y)) > 64;
      }
    }
    EXPECT_LE(outsideDiffering, w * h / 500) << "pixels outside the text that differ from Linux's";
    if (linuxGlyphs > 100) {
      EXPECT_GE(windowsGlyphs, linuxGlyphs / 2) << "glyph pixels: Linux " << linuxGlyphs;
      EXPECT_LE(windowsGlyphs, linuxGlyphs * 2) << "glyph pixels: Linux " << linuxGlyphs;
    }
  }
}

// At chosen clock values the Windows pictures equal Linux's outside the text (the places where the
// show with texts differs from the show without, widened by a few pixels because GDI and FreeType
// place glyphs a little differently), and the text is there: about as many pixels differ from the
// textless picture on Windows as on Linux.
TEST(WindowsShowTest, PicturesAtClockValuesMatchLinuxOutsideTheText) {
  REQUIRE_WINDOWS_BUILD("tests/vantoris-frames.exe");
  const std::vector<int> times = {1500, 4000, 20000, 33000, 50000, 56500};
  std::string list;
  for (int t : times) list += (list.empty() ? "" : ",") + std::to_string(t);
  const std::string dir = MakeTempDir("windows_frames");
  std::string noTextBlob;
  ASSERT_TRUE(CompileWithoutText(dir, &noTextBlob));
  ASSERT_TRUE(RenderLinuxFrames(list, "", dir + "/linux"));
  ASSERT_TRUE(RenderLinuxFrames(list, noTextBlob, dir + "/linux_no_text"));

  // Full screen scaled from off screen (no 640 x 480 mode on a 1024 x 768 screen), full screen on
  // a screen that has the mode (drawn into the window itself), and a framed window.
  const struct {
    const char* screen;
    std::vector<std::string> options;
  } kCases[] = {{"1024x768", {}}, {"640x480", {}}, {"1024x768", {"-windowed"}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.screen) + (c.options.empty() ? " full screen" : " windowed"));
    PrivateXServer server;
    std::string why;
    if (!server.Start(c.screen, &why)) GTEST_SKIP() << why;
    const std::string out = dir + "/windows_" + c.screen + (c.options.empty() ? "" : "_windowed");
    std::filesystem::create_directories(out);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--at", list, "--out", out});
    auto probe = ChildProcess::Start(UnderWine("tests/vantoris-frames.exe", arguments), WineOptions(server.display()));
    ASSERT_TRUE(probe);
    const ChildResult result = probe->Wait(seconds(180));
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    ExpectSameOutsideTheText(times, dir, out);
  }
  if (!HasFailure()) std::filesystem::remove_all(dir);  // a failure leaves the pictures to look at
}

// Full screen without a sound device: the window covers the screen, the program says it has no
// sound and plays on, in time (the 89.29 s of the show's clock are about 94 s of real time after
// loading), and ends by itself with status 0.
TEST(WindowsShowTest, FullScreenWithoutSoundPlaysInTimeAndEndsByItself) {
  REQUIRE_WINDOWS_BUILD("vantoris.exe");
  PrivateXServer server;
  std::string why;
  if (!server.Start(kScreen, &why)) GTEST_SKIP() << why;
  auto show = ChildProcess::Start(UnderWine("vantoris.exe", {}), WineOptions(server.display()));
  ASSERT_TRUE(show);
  Geometry window;
  ASSERT_TRUE(AwaitShowWindow(server.display(), *show, &window, seconds(60))) << show->ErrorsSoFar();
  const auto opened = Clock::now();
  EXPECT_EQ(window.width, 1024);
  EXPECT_EQ(window.height, 768);
  EXPECT_EQ(window.x, 0);
  EXPECT_EQ(window.y, 0);
  const ChildResult result = show->Wait(seconds(200));
  const double seconds = std::chrono::duration<double>(Clock::now() - opened).count();
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_NE(result.errors.find(kNoSoundLine), std::string::npos) << result.errors;
  EXPECT_GE(seconds, 90.0);
  EXPECT_LE(seconds, 150.0);
}

// Escape ends the show at once, with status 0 (windowed: the client area is the requested size).
TEST(WindowsShowTest, EscapeEndsTheShow) {
  REQUIRE_WINDOWS_BUILD("vantoris.exe");
  if (RunCommand("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  PrivateXServer server;
  std::string why;
  if (!server.Start(kScreen, &why)) GTEST_SKIP() << why;
  auto show = ChildProcess::Start(UnderWine("vantoris.exe", {"-windowed", "-m0"}), WineOptions(server.display()));
  ASSERT_TRUE(show);
  Geometry window;
  ASSERT_TRUE(AwaitShowWindow(server.display(), *show, &window, seconds(60))) << show->ErrorsSoFar();
  EXPECT_EQ(window.width, 320);
  EXPECT_EQ(window.height, 240);
  std::this_thread::sleep_for(seconds(3));
  ASSERT_TRUE(show->Running()) << show->ErrorsSoFar();
  PressEscape(server.display(), window);
  const ChildResult result = show->Wait(seconds(20));
  ASSERT_FALSE(result.timedOut) << "Escape did not end the show";
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
}

// --version and --help print to standard output and end at once, without a window.
TEST(WindowsShowTest, VersionAndHelpPrintAndExitZero) {
  REQUIRE_WINDOWS_BUILD("vantoris.exe");
  for (const char* option : {"--version", "--help"}) {
    SCOPED_TRACE(option);
    auto run = ChildProcess::Start(UnderWine("vantoris.exe", {option}), WineOptions(""));
    ASSERT_TRUE(run);
    const ChildResult result = run->Wait(seconds(60));
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_NE(result.output.find(std::string(option) == "--version" ? "vantoris " : "-windowed"), std::string::npos)
        << result.output;
  }
}

// The window's close button (a window manager's close request) ends the show with status 0.
TEST(WindowsShowTest, TheCloseButtonEndsTheShow) {
  REQUIRE_WINDOWS_BUILD("vantoris.exe");
  PrivateXServer server;
  std::string why;
  if (!server.Start(kScreen, &why)) GTEST_SKIP() << why;
  auto show = ChildProcess::Start(UnderWine("vantoris.exe", {"-windowed", "-m0"}), WineOptions(server.display()));
  ASSERT_TRUE(show);
  Geometry window;
  ASSERT_TRUE(AwaitShowWindow(server.display(), *show, &window, seconds(60))) << show->ErrorsSoFar();
  std::this_thread::sleep_for(seconds(3));
  ASSERT_TRUE(show->Running()) << show->ErrorsSoFar();
  const std::string previousDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  setenv("DISPLAY", server.display().c_str(), 1);  // the helper talks to the display DISPLAY names
  std::string error;
  const bool sent = SendWindowCloseRequest(window.id, &error);
  if (previousDisplay.empty()) unsetenv("DISPLAY"); else setenv("DISPLAY", previousDisplay.c_str(), 1);
  ASSERT_TRUE(sent) << error;
  const ChildResult result = show->Wait(seconds(20));
  ASSERT_FALSE(result.timedOut) << "the close request did not end the show";
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
}

// With a sound server (PulseAudio with a null sink, which Wine's driver plays into) the wave-out
// device opens: no note about missing sound, and the server has the program's stream.
TEST(WindowsShowTest, SoundOpensWithASoundServer) {
  REQUIRE_WINDOWS_BUILD("vantoris.exe");
  if (RunCommand("command -v pactl").empty() || RunCommand("command -v xdotool").empty() ||
      RunCommand("command -v import").empty())
    GTEST_SKIP() << "pactl, xdotool or ImageMagick's import is not installed";
  PrivatePulseServer pulse;
  std::string why;
  if (!pulse.Start(&why)) GTEST_SKIP() << why;
  PrivateXServer server;
  if (!server.Start(kScreen, &why)) GTEST_SKIP() << why;
  auto show = ChildProcess::Start(UnderWine("vantoris.exe", {"-windowed", "-m0"}),
                                  WineOptions(server.display(), pulse.address()));
  ASSERT_TRUE(show);
  Geometry window;
  ASSERT_TRUE(AwaitShowWindow(server.display(), *show, &window, seconds(60))) << show->ErrorsSoFar();
  std::string streams;
  const auto deadline = Clock::now() + seconds(30);
  while (streams.empty() && show->Running() && Clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(500));
    streams = RunCommand("pactl -s " + pulse.address() + " list short sink-inputs 2>/dev/null");
  }
  EXPECT_FALSE(streams.empty()) << "no stream reached the sound server";
  // The clock is the device's played position: past the first pass through the two-second ring
  // it still moves, so two pictures a second and a half apart differ.
  std::this_thread::sleep_for(seconds(4));
  const std::string first = ScreenContents(server.display());
  std::this_thread::sleep_for(milliseconds(1500));
  const std::string second = ScreenContents(server.display());
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second) << "the picture stood still: the clock did not follow the device";
  PressEscape(server.display(), window);
  const ChildResult result = show->Wait(seconds(20));
  ASSERT_FALSE(result.timedOut) << (WindowStillShown(server.display()) ? "Escape was not taken" : "the show did not end")
                                << " with the sound device open";
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.errors.find(kNoSoundLine), std::string::npos) << result.errors;
}

}  // namespace
}  // namespace vantoris::test
