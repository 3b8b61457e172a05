// The live preview (vantoris-tool preview) as its user meets it: a real window under the X server,
// real inotify, the real compiler. Files are changed the ways editors change them, and what is on
// screen is read back from the window; --status says when a reload or seek is on screen, --keys
// drives the transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "authoring/music_clock.h"
#include "support/child_process.h"
#include "support/short_show_fixture.h"
#include "data/embedded.h"
#include "compose/score_reader.h"
#include "support/test_paths.h"
#include "support/x_window.h"

namespace vantoris::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Rgb {
  int r, g, b;
};

Rgb PixelAt(const WindowPicture& picture, int x, int y) {
  const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
  return {p[0], p[1], p[2]};
}

// The share of a row's pixels that are the error bar's dark red.
double RedShareOfRow(const WindowPicture& picture, int y) {
  int red = 0;
  for (int x = 0; x < picture.width; ++x) {
    const Rgb p = PixelAt(picture, x, y);
    red += p.r > 100 && p.g < 70 && p.b < 70;
  }
  return static_cast<double>(red) / picture.width;
}

// Pixels that differ between two pictures of the same size, outside the rectangle [x0, x1) x [y0, y1).
int DifferingPixelsOutside(const WindowPicture& a, const WindowPicture& b, int x0, int y0, int x1, int y1) {
  int differing = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
      const Rgb p = PixelAt(a, x, y), q = PixelAt(b, x, y);
      differing += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 12;
    }
  return differing;
}

// A square in the top-left corner, drawn last so that nothing covers it, in a colour the tests set.
std::string MarkerLine(const char* color) {
  return std::string("  - {kind: rect, layer: 3, start: 0, end: 60210, rect: [0, 0, 99, 99], color: ") + color +
         ", blend: opaque}\n";
}

class PreviewOnXTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (./test runs these under Xvfb)";
    if (RunCommand("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    dir = MakeTempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
    showSource = ReadText(SourceDir() + "/src/data/show.yaml");
    ASSERT_FALSE(showSource.empty());
    if (showSource.back() != '\n') showSource += '\n';
  }
  void TearDown() override {
    if (preview) {
      preview->WriteInput("escape\n");
      const ChildResult result = preview->Wait(seconds(5));
      EXPECT_FALSE(result.timedOut) << "escape did not end the preview";
      EXPECT_EQ(result.exitStatus, 0) << result.errors;
    }
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Starts the preview with --status --keys and waits for its window; false when none appeared.
  bool Start(const std::vector<std::string>& arguments,
             const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    std::vector<std::string> argv = {ToolPath(), "preview", "--status", "--keys"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildOptions options;
    options.setEnvironment = environment;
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
        return true;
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

  WindowPicture Screenshot() {
    WindowPicture picture;
    std::string error;
    EXPECT_TRUE(CaptureWindow(window, &picture, &error)) << error;
    return picture;
  }

  std::string ShowWithMarker(const char* color) { return showSource + MarkerLine(color); }

  std::string dir;
  std::string showSource;
  std::unique_ptr<ChildProcess> preview;
  unsigned long window = 0;
  size_t taken = 0;
};

TEST_F(PreviewOnXTest, ASavedColourIsOnScreenAtTheSameClockAndABrokenSourceKeepsPlayingUnderAnErrorBar) {
  const std::string show = dir + "/show.yaml";
  WriteText(show, ShowWithMarker("[255, 0, 0]"));
  ASSERT_TRUE(Start({show, "--at", "3000"})) << WhyNot();
  ASSERT_TRUE(NextStatus("at 3000 ms")) << WhyNot();
  Key("space");
  const std::optional<std::string> paused = NextStatus("paused at ");
  ASSERT_TRUE(paused) << WhyNot();
  const WindowPicture before = Screenshot();
  ASSERT_EQ(before.width, 640);
  ASSERT_EQ(before.height, 480);
  const Rgb red = PixelAt(before, 50, 50);
  EXPECT_TRUE(red.r == 255 && red.g == 0 && red.b == 0) << red.r << " " << red.g << " " << red.b;

  WriteText(show, ShowWithMarker("[0, 255, 0]"));
  ASSERT_TRUE(NextStatus("reloaded 1 in ")) << WhyNot();
  const WindowPicture after = Screenshot();
  const Rgb green = PixelAt(after, 50, 50);
  EXPECT_TRUE(green.r == 0 && green.g == 255 && green.b == 0) << green.r << " " << green.g << " " << green.b;
  // Paused: the rest of the picture is the same frame as before.
  EXPECT_LT(DifferingPixelsOutside(before, after, 0, 0, 100, 100), before.width * before.height / 100);

  // A fault: the last good version plays on, under a bar with the compiler's first message.
  const std::string broken = ShowWithMarker("[0, 255, 0]") + "  - {kind: rect, start: 0, end: 100, colour: [1, 2, 3]}\n";
  const int brokenLine = static_cast<int>(Lines(broken).size());
  WriteText(show, broken);
  ASSERT_TRUE(NextStatus("failed 2 in ")) << WhyNot();
  EXPECT_NE(preview->ErrorsSoFar().find(show + ":" + std::to_string(brokenLine) + ":"), std::string::npos)
      << preview->ErrorsSoFar();
  Key("space");
  ASSERT_TRUE(NextStatus("playing at ")) << WhyNot();
  std::this_thread::sleep_for(milliseconds(300));
  const WindowPicture first = Screenshot();
  std::this_thread::sleep_for(milliseconds(400));
  const WindowPicture second = Screenshot();
  EXPECT_GT(RedShareOfRow(first, first.height - 3), 0.9);
  EXPECT_GT(RedShareOfRow(second, second.height - 3), 0.9);
  const Rgb kept = PixelAt(second, 50, 50);
  EXPECT_TRUE(kept.r == 0 && kept.g == 255 && kept.b == 0) << "the last good version is not the one playing";
  EXPECT_GT(DifferingPixelsOutside(first, second, 0, first.height - 30, first.width, first.height), 100)
      << "the picture did not move while the error was shown";

  WriteText(show, ShowWithMarker("[0, 0, 255]"));
  ASSERT_TRUE(NextStatus("reloaded 3 in ")) << WhyNot();
  const WindowPicture fixed = Screenshot();
  EXPECT_LT(RedShareOfRow(fixed, fixed.height - 3), 0.5) << "the error bar is still there";
  const Rgb blue = PixelAt(fixed, 50, 50);
  EXPECT_TRUE(blue.r == 0 && blue.g == 0 && blue.b == 255) << blue.r << " " << blue.g << " " << blue.b;
}

TEST_F(PreviewOnXTest, SaveByRenameAHalfWrittenFileAndDeleteThenRecreateEachReloadOnce) {
  const std::string show = dir + "/show.yaml";
  WriteText(show, ShowWithMarker("[255, 0, 0]"));
  ASSERT_TRUE(Start({show, "--at", "1000"})) << WhyNot();
  Key("space");
  ASSERT_TRUE(NextStatus("paused at ")) << WhyNot();

  struct Save {
    const char* how;
    const char* color;
    Rgb expected;
    std::function<void(const std::string& text)> write;
  };
  const Save saves[] = {
      {"save by rename", "[0, 255, 0]", {0, 255, 0},
       [&](const std::string& text) {
         WriteText(dir + "/.show.yaml.swp", text);
         fs::rename(dir + "/.show.yaml.swp", show);
       }},
      {"half-written file", "[0, 0, 255]", {0, 0, 255},
       [&](const std::string& text) {
         std::ofstream out(show, std::ios::binary | std::ios::trunc);
         out << text.substr(0, text.size() / 2) << std::flush;
         std::this_thread::sleep_for(milliseconds(500));
         out << text.substr(text.size() / 2);
       }},
      {"delete, then create again", "[255, 255, 0]", {255, 255, 0},
       [&](const std::string& text) {
         fs::remove(show);
         std::this_thread::sleep_for(milliseconds(300));
         WriteText(show, text);
       }},
  };
  int number = 0;
  for (const Save& save : saves) {
    SCOPED_TRACE(save.how);
    save.write(ShowWithMarker(save.color));
    const std::string expected = "reloaded " + std::to_string(++number) + " in ";
    ASSERT_TRUE(NextStatus(expected)) << WhyNot();
    const Rgb p = PixelAt(Screenshot(), 50, 50);
    EXPECT_TRUE(p.r == save.expected.r && p.g == save.expected.g && p.b == save.expected.b)
        << p.r << " " << p.g << " " << p.b;
    for (const std::string& line : StatusAfterQuiet(milliseconds(600)))
      ADD_FAILURE() << "a second reaction to one save: " << line;
  }
}

TEST_F(PreviewOnXTest, KeysStepToTheClockValuesTheCompilerGivesMusicalPositions) {
  MusicClock clock;
  std::string why;
  ASSERT_TRUE(clock.Build(musicModule.data, musicModule.size, &why)) << why;
  auto at = [&](int order, int row) {
    const std::optional<int> ms = clock.TimeAt({order, row, 0}, nullptr);
    EXPECT_TRUE(ms) << order << ":" << row;
    return "at " + std::to_string(ms.value_or(-1)) + " ms " + std::to_string(order) + ":" + std::to_string(row) + "+0";
  };
  // Outside the source tree and given nothing, the preview plays the show built into the program.
  ASSERT_TRUE(Start({"--at", "2:32"})) << WhyNot();
  EXPECT_EQ(NextStatus("at "), at(2, 32));
  Key("space");
  ASSERT_TRUE(NextStatus("paused at ")) << WhyNot();
  struct Step {
    const char* key;
    std::string expected;  // the whole status line, or its start for steps by time
  };
  auto ms = [&](int order, int row, int delta) {
    return "at " + std::to_string(*clock.TimeAt({order, row, 0}, nullptr) + delta) + " ms ";
  };
  const Step steps[] = {
      {"home", at(0, 0)},         {"right", at(0, 1)},       {"right", at(0, 2)},
      {"shift+right", at(1, 0)},  {"shift+right", at(2, 0)}, {"left", at(1, 63)},
      {"shift+left", at(0, 0)},   {"Shift+Right", at(1, 0)}, {"ctrl+left", ms(1, 0, -1000)},
      {"ctrl+right", at(1, 0)},   {"ctrl+right", ms(1, 0, 1000)}, {"left", at(1, 9)},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    Key(step.key);
    const std::optional<std::string> line = NextStatus("at ");
    ASSERT_TRUE(line) << WhyNot();
    EXPECT_EQ(line->rfind(step.expected, 0), 0u) << *line << " is not " << step.expected;
  }
}

TEST_F(PreviewOnXTest, BracketsLoopAStretchUntilBackslashClearsIt) {
  ASSERT_TRUE(Start({})) << WhyNot();
  Key("space");
  ASSERT_TRUE(NextStatus("paused at ")) << WhyNot();
  Key("home");
  Key("[");
  for (int i = 0; i < 8; ++i) Key("right");
  Key("]");
  ASSERT_TRUE(NextStatus("loop end at ")) << WhyNot();
  Key("home");
  Key("space");
  ASSERT_TRUE(NextStatus("playing at ")) << WhyNot();
  // Eight rows (about 750 ms) and back to their start, twice.
  EXPECT_TRUE(NextStatus("at 0 ms 0:0+0", seconds(5))) << WhyNot();
  EXPECT_TRUE(NextStatus("at 0 ms 0:0+0", seconds(5))) << WhyNot();
  Key("\\");
  ASSERT_TRUE(NextStatus("loop cleared")) << WhyNot();
  for (const std::string& line : StatusAfterQuiet(milliseconds(1500)))
    EXPECT_NE(line.rfind("at ", 0), 0u) << "the loop still runs: " << line;
}

// The clock and position of a status line ("... at 12063 ms 2:0+0").
struct StatusClock {
  int ms = -1, order = -1, row = -1, tick = -1;
};
StatusClock ClockOf(const std::string& line) {
  StatusClock c;
  const size_t at = line.find(" at ");
  if (at != std::string::npos)
    std::sscanf(line.c_str() + at, " at %d ms %d:%d+%d", &c.ms, &c.order, &c.row, &c.tick);
  return c;
}

// Loop ends set while the music plays take the clock of the frame on screen, wherever in the row
// the key comes: the status line names that clock and the tick playing at it, as the compiler
// times ticks, and the marks are not moved to row starts.
TEST_F(PreviewOnXTest, BracketsWhilePlayingTakeTheClockOnScreen) {
  MusicClock clock;
  std::string why;
  ASSERT_TRUE(clock.Build(musicModule.data, musicModule.size, &why)) << why;
  ASSERT_TRUE(Start({"--at", "1:0"})) << WhyNot();
  ASSERT_TRUE(NextStatus("at ")) << WhyNot();
  // Keys at moments that are not row starts: a prime number of milliseconds apart.
  int offRowStart = 0;
  for (const char* key : {"[", "]", "[", "]"}) {
    SCOPED_TRACE(key);
    std::this_thread::sleep_for(milliseconds(347));
    Key(key);
    const std::optional<std::string> line = NextStatus(std::string(key) == "[" ? "loop start at " : "loop end at ");
    ASSERT_TRUE(line) << WhyNot();
    const StatusClock c = ClockOf(*line);
    const std::optional<int> tickStart = clock.TimeAt({c.order, c.row, c.tick}, nullptr);
    ASSERT_TRUE(tickStart) << *line;
    EXPECT_GE(c.ms, *tickStart) << *line;
    EXPECT_LT(c.ms, *tickStart + 40) << *line << ": not in the tick it names";
    offRowStart += c.ms != clock.TimeAt({c.order, c.row, 0}, nullptr);
  }
  EXPECT_GT(offRowStart, 0) << "every mark was moved to a row start";
}

// The interleaved 16-bit stereo frames of a raw sound file.
std::vector<int16_t> ReadFrames(const std::string& path, size_t skipBytes = 0) {
  const std::string bytes = ReadText(path);
  std::vector<int16_t> samples(bytes.size() > skipBytes ? (bytes.size() - skipBytes) / 2 : 0);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data() + skipBytes, samples.size() * 2);
  return samples;
}

// A score saved while paused keeps the clock: the preview resumes where it was, and what it then
// plays is, sample for sample, what a plain render of the new module plays at that clock. The
// preview's sound goes to a file through SDL's disk driver.
TEST_F(PreviewOnXTest, ASavedScoreKeepsTheClockAndPlaysWhatAPlainRenderPlaysThere) {
  const std::string show = dir + "/show.yaml", score = dir + "/music.score", heard = dir + "/heard.raw";
  WriteText(show, ShowWithMarker("[255, 0, 0]"));
  std::string music = ReadText(SourceDir() + "/src/data/music.score");
  WriteText(score, music);
  ASSERT_TRUE(Start({show, "--score", score, "--at", "2:0"},
                    {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", heard}}))
      << WhyNot();
  ASSERT_TRUE(NextStatus("at ")) << WhyNot();
  std::this_thread::sleep_for(milliseconds(700));
  Key("space");
  const std::optional<std::string> paused = NextStatus("paused at ");
  ASSERT_TRUE(paused) << WhyNot();
  const int pausedMs = ClockOf(*paused).ms;
  ASSERT_GT(pausedMs, 0) << *paused;

  // Quieter kick and snare: the timing stays, the sound changes.
  for (const char* from : {"    volume 54\n", "    volume 52\n"}) {
    const size_t at = music.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    music.replace(at, std::strlen(from), "    volume 20\n");
  }
  WriteText(score, music);
  ASSERT_TRUE(NextStatus("reloaded 1 in ")) << WhyNot();
  std::this_thread::sleep_for(milliseconds(600));  // a stretch of silence to find the resumption by
  const size_t silentUpTo = fs::file_size(heard);
  Key("space");
  const std::optional<std::string> playing = NextStatus("playing at ");
  ASSERT_TRUE(playing) << WhyNot();
  EXPECT_EQ(ClockOf(*playing).ms, pausedMs) << "the save moved the clock";
  std::this_thread::sleep_for(milliseconds(1500));
  Key("escape");
  ASSERT_FALSE(preview->Wait(seconds(5)).timedOut);
  preview.reset();

  // The new module rendered plainly, and the preview's sound after the pause.
  std::vector<uint8_t> module;
  ScoreError error;
  ASSERT_TRUE(ComposeScoreFile(score, module, error)) << error.Text();
  std::ofstream(dir + "/new.xm", std::ios::binary)
      .write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
  const std::string render = "cd '" + dir + "' && " + ToolPath() + " wav new.xm --seconds 20 --out plain.wav";
  ASSERT_EQ(std::system(render.c_str()), 0);
  const std::vector<int16_t> plain = ReadFrames(dir + "/plain.wav", 44);
  std::vector<int16_t> after = ReadFrames(heard, silentUpTo & ~size_t{3});
  size_t first = 0;
  while (first < after.size() && after[first] == 0) ++first;
  first &= ~size_t{1};
  // Past the first blocks (where the resumed voices ramp in), half a second of sound.
  const size_t from = first + 2 * 44100 / 10, length = 2 * 44100 / 2;
  ASSERT_GT(after.size(), from + length) << "too little sound after the pause";
  const std::vector<int16_t> piece(after.begin() + static_cast<long>(from), after.begin() + static_cast<long>(from + length));
  const auto found = std::search(plain.begin(), plain.end(), piece.begin(), piece.end());
  ASSERT_NE(found, plain.end()) << "the sound after the save is not the new module's at any place";
  // Found where the clock says: just after the paused clock (the clock runs at 89290 ms of the
  // song over 94 s of sound), not at the song's start or anywhere else.
  const double foundClockMs = static_cast<double>(found - plain.begin()) / 2 / 44.1 * 89290 / 94000;
  EXPECT_GE(foundClockMs, pausedMs - 100) << "the new module plays from another place";
  EXPECT_LE(foundClockMs, pausedMs + 600) << "the new module plays from another place";
}

TEST_F(PreviewOnXTest, ASavedScoreSwapsTheMusicAndItsPositionsIn) {
  const std::string show = dir + "/show.yaml", score = dir + "/music.score";
  WriteText(show, ShowWithMarker("[255, 0, 0]"));
  std::string music = ReadText(SourceDir() + "/src/data/music.score");
  WriteText(score, music);
  ASSERT_TRUE(Start({show, "--score", score, "--at", "1:0"})) << WhyNot();
  Key("space");
  ASSERT_TRUE(NextStatus("paused at ")) << WhyNot();

  // Twice the tempo (the song sets it with an effect on its first row): rows come twice as fast,
  // and the compiler's positions move with them.
  const size_t tempo = music.find("F7E");
  ASSERT_NE(tempo, std::string::npos);
  music.replace(tempo, 3, "FFC");
  WriteText(score, music);
  ASSERT_TRUE(NextStatus("reloaded 1 in ")) << WhyNot();
  std::vector<uint8_t> module;
  ScoreError error;
  ASSERT_TRUE(ComposeScoreFile(score, module, error)) << error.Text();
  MusicClock clock;
  std::string why;
  ASSERT_TRUE(clock.Build(module.data(), module.size(), &why)) << why;
  Key("home");
  Key("right");
  EXPECT_TRUE(NextStatus("at 0 ms 0:0+0")) << WhyNot();
  EXPECT_EQ(NextStatus("at "), "at " + std::to_string(*clock.TimeAt({0, 1, 0}, nullptr)) + " ms 0:1+0");
  EXPECT_LT(*clock.TimeAt({0, 1, 0}, nullptr), 60) << "the tempo change did not reach the module";
}

// A production of its own length: the preview starts over at its end, not at the show's 89.29 s.
TEST_F(PreviewOnXTest, StartsOverAtTheProductionsOwnEnd) {
  const std::string show = dir + "/short.yaml";
  WriteText(show, ShortShowSource());
  ASSERT_TRUE(Start({show, "--at", "11500"})) << WhyNot();
  ASSERT_TRUE(NextStatus("at 11500 ms")) << WhyNot();
  EXPECT_TRUE(NextStatus("at 0 ms 0:0+0", seconds(5))) << WhyNot();
}

// --keys reads what it is sent within bounds: a huge line is refused without being kept or shown,
// faults are shown ten times and then counted, and escape behind thousands of seeks ends it at once.
TEST_F(PreviewOnXTest, KeyInputIsBounded) {
  ASSERT_TRUE(Start({})) << WhyNot();
  ASSERT_TRUE(NextStatus("at 0 ms")) << WhyNot();
  std::string input(100000, 'x');
  input += "\n";
  for (int i = 0; i < 30; ++i) input += "nokey" + std::to_string(i) + "\n";
  for (int i = 0; i < 3000; ++i) input += "right\n";
  input += "escape\n";
  ASSERT_TRUE(preview->WriteInput(input));
  const ChildResult result = preview->Wait(seconds(3));
  preview.reset();
  EXPECT_FALSE(result.timedOut) << "escape waited behind the seeks";
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_NE(result.errors.find("--keys: a line of more than 256 bytes is not a key name"), std::string::npos)
      << result.errors;
  EXPECT_EQ(result.errors.find(std::string(300, 'x')), std::string::npos) << "the long line was echoed";
  size_t shown = 0;
  for (const std::string& line : Lines(result.errors)) shown += line.find("is not a key name") != std::string::npos;
  EXPECT_EQ(shown, 10u) << result.errors;
  EXPECT_NE(result.errors.find("--keys: 21 more lines that name no key not shown"), std::string::npos) << result.errors;
}

// The show with two more texture pages that take seconds to paint, near the painting budget.
std::string WithHeavyPages(std::string source) {
  std::string pages;
  for (int page = 0; page < 2; ++page) {
    pages += "  - name: heavy" + std::to_string(page) + "\n    ops:\n";
    for (int op = 0; op < 75; ++op)
      pages += "      - cells: {layer: " + std::to_string(op % 4) + ", channel: 0, points: 255, scale: 9, seed: " +
               std::to_string(op) + "}\n";
  }
  const size_t at = source.find("pages:\n");
  if (at != std::string::npos) source.insert(at + 7, pages);
  return source;
}

// Quitting never waits for a load: escape from --keys during the start-up's painting, and a signal
// during a reload's, end the preview at once, the signal with its own status.
TEST_F(PreviewOnXTest, EscapeAndSignalsEndItWhileItLoads) {
  const std::string show = dir + "/show.yaml";
  WriteText(show, WithHeavyPages(ShowWithMarker("[255, 0, 0]")));
  ASSERT_TRUE(Start({show})) << WhyNot();
  std::this_thread::sleep_for(milliseconds(300));  // well into the seconds of painting
  Key("escape");
  ChildResult result = preview->Wait(milliseconds(1500));
  EXPECT_FALSE(result.timedOut) << "escape waited for the load";
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  preview.reset();

  for (int signalNumber : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signalNumber));
    WriteText(show, ShowWithMarker("[255, 0, 0]"));
    taken = 0;
    ASSERT_TRUE(Start({show})) << WhyNot();
    ASSERT_TRUE(NextStatus("at 0 ms")) << WhyNot();
    WriteText(show, WithHeavyPages(ShowWithMarker("[0, 255, 0]")));
    std::this_thread::sleep_for(milliseconds(600));  // compiled, and painting
    kill(preview->pid(), signalNumber);
    result = preview->Wait(milliseconds(1500));
    EXPECT_FALSE(result.timedOut) << "the signal waited for the load";
    EXPECT_EQ(result.signal, signalNumber) << result.exitStatus << " " << result.errors;
    preview.reset();
  }
}

// A good save that arrives while a heavy one is being painted wins: the heavy one is dropped,
// not finished first.
TEST_F(PreviewOnXTest, AGoodSaveSupersedesALoadInProgress) {
  const std::string show = dir + "/show.yaml";
  WriteText(show, ShowWithMarker("[255, 0, 0]"));
  ASSERT_TRUE(Start({show, "--at", "3000"})) << WhyNot();
  ASSERT_TRUE(NextStatus("at 3000 ms")) << WhyNot();
  Key("space");
  ASSERT_TRUE(NextStatus("paused at ")) << WhyNot();
  WriteText(show, WithHeavyPages(ShowWithMarker("[0, 255, 0]")));
  std::this_thread::sleep_for(milliseconds(600));  // compiled, and painting
  WriteText(show, ShowWithMarker("[0, 0, 255]"));
  const std::optional<std::string> reloaded = NextStatus("reloaded ");
  ASSERT_TRUE(reloaded) << WhyNot();
  EXPECT_EQ(reloaded->rfind("reloaded 1 in ", 0), 0u) << *reloaded << ": the heavy version was counted";
  const Rgb p = PixelAt(Screenshot(), 50, 50);
  EXPECT_TRUE(p.r == 0 && p.g == 0 && p.b == 255) << p.r << " " << p.g << " " << p.b;
  for (const std::string& line : StatusAfterQuiet(milliseconds(1000)))
    EXPECT_NE(line.rfind("reloaded", 0), 0u) << "the superseded version came after all: " << line;
}

// The folder of the show deleted and made again, and a show given through a link whose target is
// edited, go on reloading.
TEST_F(PreviewOnXTest, AFolderMadeAgainAndALinksTargetGoOnReloading) {
  const std::string folder = dir + "/work", show = folder + "/show.yaml";
  fs::create_directories(folder);
  fs::create_directories(dir + "/real");
  WriteText(show, ShowWithMarker("[255, 0, 0]"));
  WriteText(dir + "/real/linked.yaml", ShowWithMarker("[255, 0, 0]"));
  fs::create_symlink(dir + "/real/linked.yaml", dir + "/link.yaml");
  for (const std::string& given : {show, dir + "/link.yaml"}) {
    SCOPED_TRACE(given);
    taken = 0;
    ASSERT_TRUE(Start({given, "--at", "3000"})) << WhyNot();
    Key("space");
    ASSERT_TRUE(NextStatus("paused at ")) << WhyNot();
    if (given == show) {
      fs::remove_all(folder);
      ASSERT_TRUE(NextStatus(folder + " is gone")) << WhyNot();
      fs::create_directories(folder);
      WriteText(show, ShowWithMarker("[0, 255, 0]"));
      ASSERT_TRUE(NextStatus("watching " + folder + " again")) << WhyNot();
    } else {
      WriteText(dir + "/real/linked.yaml", ShowWithMarker("[0, 255, 0]"));
    }
    ASSERT_TRUE(NextStatus("reloaded 1 in ")) << WhyNot();
    const Rgb p = PixelAt(Screenshot(), 50, 50);
    EXPECT_TRUE(p.r == 0 && p.g == 255 && p.b == 0) << p.r << " " << p.g << " " << p.b;
    preview->WriteInput("escape\n");
    EXPECT_FALSE(preview->Wait(seconds(5)).timedOut);
    preview.reset();
  }
}

TEST(PreviewCommandTest, HelpUsageErrorsAndNoDisplay) {
  auto help = ChildProcess::Start({ToolPath(), "preview", "--help"});
  ASSERT_NE(help, nullptr);
  ChildResult result = help->Wait(seconds(5));
  EXPECT_EQ(result.exitStatus, 0);
  for (const char* word : {"usage: vantoris-tool preview", "--at", "--status", "--keys", "shift"})
    EXPECT_NE(result.output.find(word), std::string::npos) << word;

  for (std::vector<std::string> bad : {std::vector<std::string>{"--size", "12"}, {"--at", "soon"}, {"--frobnicate"},
                                       {"--module", "a.xm", "--score", "b.score"}}) {
    std::vector<std::string> argv = {ToolPath(), "preview"};
    argv.insert(argv.end(), bad.begin(), bad.end());
    auto child = ChildProcess::Start(argv);
    ASSERT_NE(child, nullptr);
    result = child->Wait(seconds(5));
    EXPECT_EQ(result.exitStatus, 2) << bad[0];
    EXPECT_EQ(result.errors.rfind("vantoris-tool preview: ", 0), 0u) << result.errors;
  }

  ChildOptions noDisplay;
  noDisplay.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  auto child = ChildProcess::Start({ToolPath(), "preview"}, noDisplay);
  ASSERT_NE(child, nullptr);
  result = child->Wait(seconds(10));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
  EXPECT_EQ(result.errors.rfind("vantoris-tool preview: cannot open a window", 0), 0u) << result.errors;
}

}  // namespace
}  // namespace vantoris::test
