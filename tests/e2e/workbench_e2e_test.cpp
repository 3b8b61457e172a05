// The preview's workbench under a real X server: the timeline strip clicked and dragged with
// xdotool, typed jumps and mute / solo through --keys, the window resized; the pictures are read
// back from the window (with --clean, the show's picture alone) and compared with what
// `vantoris-tool frames` renders.
#include <gtest/gtest.h>

#include <cstring>

#include "authoring/music_clock.h"
#include "authoring/production_compiler.h"
#include "data/embedded.h"
#include "io/png_file.h"
#include "loader/load_production.h"
#include "preview_window.h"

namespace vantoris::test {
namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

Rgb PixelAt(const WindowPicture& picture, int x, int y) {
  const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
  return {p[0], p[1], p[2]};
}

// Pixels that differ between two pictures of one size, outside [x0, x1) x [y0, y1).
int DifferingPixelsOutside(const WindowPicture& a, const WindowPicture& b, int x0 = 0, int y0 = 0, int x1 = 0,
                           int y1 = 0) {
  int differing = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
      const Rgb p = PixelAt(a, x, y), q = PixelAt(b, x, y);
      differing += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 12;
    }
  return differing;
}

class WorkbenchOnXTest : public PreviewWindowTest {
 protected:
  void SetUp() override {
    PreviewWindowTest::SetUp();
    if (IsSkipped()) return;
    std::string why;
    ASSERT_TRUE(clock.Build(musicModule.data, musicModule.size, &why)) << why;
    showSource = ReadText(SourceDir() + "/src/data/show.yaml");
    ASSERT_FALSE(showSource.empty());
    if (showSource.back() != '\n') showSource += '\n';
  }

  int At(int order, int row) const { return clock.TimeAt({order, row, 0}, nullptr).value_or(-1); }
  std::string AtLine(int order, int row) const {
    return "at " + std::to_string(At(order, row)) + " ms " + std::to_string(order) + ":" + std::to_string(row) + "+0";
  }

  // The show's own source with a red square in the top-left corner over everything, drawn last;
  // returns the square's line.
  int WriteShowWithMarker(const std::string& path) {
    const std::string text = showSource +
        "  - {kind: rect, layer: 3, start: 0, end: 60210, rect: [0, 0, 99, 99], color: [255, 0, 0], blend: opaque}\n";
    WriteText(path, text);
    return static_cast<int>(Lines(text).size());
  }

  // The frame at `clockMs` as `vantoris-tool frames` renders it (of the embedded show, or of the
  // source `show` compiled), as RGB.
  WindowPicture RenderedFrame(int clockMs, const std::string& show = "") {
    const std::string out = dir + "/frames";
    std::filesystem::remove_all(out);
    std::string production;
    if (!show.empty()) {
      RunCommand(ToolPath() + " compile " + show + " -o " + dir + "/show.bin 2>&1");
      production = " --production " + dir + "/show.bin";
    }
    RunCommand(ToolPath() + " frames --at " + std::to_string(clockMs) + production + " --out " + out + " 2>&1");
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06d.png", clockMs);
    PngImage png;
    std::string error;
    EXPECT_TRUE(ReadPng(out + name, &png, &error)) << error;
    WindowPicture picture{png.width, png.height, {}};
    for (size_t i = 0; i + 3 < png.rgba.size(); i += 4)
      picture.rgb.insert(picture.rgb.end(), {png.rgba[i], png.rgba[i + 1], png.rgba[i + 2]});
    return picture;
  }

  MusicClock clock;
  std::string showSource;
};

TEST_F(WorkbenchOnXTest, AClickOnTheStripLandsOnThePositionsClockAndShowsTheFrameRenderedThere) {
  ASSERT_TRUE(Start({"--clean", "--at", "1000"})) << WhyNot();
  Key("space");
  ASSERT_TRUE(NextStatus("paused at ")) << WhyNot();
  // Order starts win the column they fall in: a click there is on the order's first row exactly.
  for (auto [order, row] : {std::pair{4, 0}, {2, 0}, {7, 0}}) {
    SCOPED_TRACE(order);
    MoveTo(StripX(At(order, row)), stripTop + 20);
    Mouse("click 1");
    EXPECT_EQ(NextStatus("at "), AtLine(order, row)) << WhyNot();
  }
  const WindowPicture shown = Screenshot();
  const WindowPicture rendered = RenderedFrame(At(7, 0));
  ASSERT_EQ(shown.width, rendered.width);
  ASSERT_EQ(shown.height, rendered.height);
  EXPECT_EQ(DifferingPixelsOutside(shown, rendered), 0);
}

TEST_F(WorkbenchOnXTest, DraggingScrubsSilentlyAndTypedJumpsGoWhereTheyAreTold) {
  ASSERT_TRUE(Start({"--at", "1000"})) << WhyNot();
  const int y = stripTop + 20;
  MoveTo(StripX(At(1, 0)), y);
  Mouse("mousedown 1");
  MoveTo(StripX(At(3, 0)), y);
  ASSERT_TRUE(NextStatus("scrub at ")) << WhyNot();
  MoveTo(StripX(At(5, 0)), y);
  Mouse("mouseup 1");
  EXPECT_EQ(NextStatus("at "), AtLine(5, 0)) << WhyNot();
  for (const auto& [line, expected] : {std::pair<std::string, std::string>{"at 2:32", AtLine(2, 32)},
                                       {"at 12063", "at 12063 ms "}}) {
    Key(line);
    const std::optional<std::string> status = NextStatus("at ");
    ASSERT_TRUE(status) << WhyNot();
    EXPECT_EQ(status->rfind(expected, 0), 0u) << *status;
  }
  // Zoomed in on one order, a click lands on any of its rows.
  Key("view 4:0 5:0");
  ASSERT_TRUE(ReadView()) << WhyNot();
  EXPECT_EQ(stripFromMs, At(4, 0));
  MoveTo(StripX(At(4, 10)), y);
  Mouse("click 1");
  EXPECT_EQ(NextStatus("at "), AtLine(4, 10)) << WhyNot();
  // The wheel zooms out about the mouse.
  Mouse("click 5");
  ASSERT_TRUE(ReadView()) << WhyNot();
  EXPECT_GT(stripToMs - stripFromMs, At(5, 0) - At(4, 0));
  // G reads a position typed in the window.
  Mouse("key --window " + std::to_string(window) + " g");
  Mouse("type --window " + std::to_string(window) + " 3:16");
  Mouse("key --window " + std::to_string(window) + " Return");
  EXPECT_EQ(NextStatus("at "), AtLine(3, 16)) << WhyNot();
}

TEST_F(WorkbenchOnXTest, AShiftDragSetsALoopOnRowsThatRepeatsExactly) {
  ASSERT_TRUE(Start({})) << WhyNot();
  Key("space");
  ASSERT_TRUE(NextStatus("paused at ")) << WhyNot();
  const int y = stripTop + 20;
  // Bars of 16 rows win their columns over other rows. A server under load now and then hands the
  // window the button before the held Shift (the drag then scrubs): the drag is made again.
  std::optional<std::string> loopStart, loopEnd;
  for (int attempt = 0; attempt < 3 && !loopStart; ++attempt) {
    MoveTo(StripX(At(4, 0)), y);
    HoldKeys("shift");
    Mouse("mousedown 1");
    MoveTo(StripX(At(4, 16)), y);
    Mouse("mouseup 1");
    ReleaseKeys("shift");
    for (const std::string& line : StatusAfterQuiet(milliseconds(500))) {
      if (line.rfind("loop start at ", 0) == 0) loopStart = line;
      if (line.rfind("loop end at ", 0) == 0) loopEnd = line;
    }
  }
  EXPECT_EQ(loopStart, "loop start " + AtLine(4, 0)) << WhyNot();
  EXPECT_EQ(loopEnd, "loop end " + AtLine(4, 16)) << WhyNot();
  Key("at 4:12");
  ASSERT_TRUE(NextStatus("at ")) << WhyNot();
  Key("space");
  ASSERT_TRUE(NextStatus("playing at ")) << WhyNot();
  // Sixteen rows (1.5 s) and back to their first, twice; nothing past their end in between.
  for (int pass = 0; pass < 2; ++pass) {
    const std::optional<std::string> back = NextStatus("at ", seconds(5));
    ASSERT_TRUE(back) << WhyNot();
    EXPECT_EQ(*back, AtLine(4, 0));
  }
  // The loop keys take the clock of the frame on screen, between rows too.
  Key("space");
  ASSERT_TRUE(NextStatus("paused at ")) << WhyNot();
  Key("at 4:2");
  ASSERT_TRUE(NextStatus("at ")) << WhyNot();
  Key("ctrl+right");
  const std::optional<std::string> moved = NextStatus("at ");
  ASSERT_TRUE(moved) << WhyNot();
  Key("[");
  const std::optional<std::string> start = NextStatus("loop start at ");
  ASSERT_TRUE(start) << WhyNot();
  EXPECT_EQ(start->substr(std::string("loop start ").size()), *moved);
}

TEST_F(WorkbenchOnXTest, MutingAnEntryRemovesItsPixelsAndSoloLeavesOnlyIt) {
  const std::string show = dir + "/show.yaml";
  const int markerLine = WriteShowWithMarker(show);
  ASSERT_TRUE(Start({show, "--clean", "--at", "3000"})) << WhyNot();
  Key("space");
  ASSERT_TRUE(NextStatus("paused at ")) << WhyNot();
  const WindowPicture all = Screenshot();
  EXPECT_EQ(PixelAt(all, 50, 50), (Rgb{255, 0, 0}));

  const std::string place = show + ":" + std::to_string(markerLine);
  Key("mute " + std::to_string(markerLine));
  EXPECT_EQ(NextStatus("muted "), "muted " + place + " rect") << WhyNot();
  const WindowPicture muted = Screenshot();
  EXPECT_NE(PixelAt(muted, 50, 50), (Rgb{255, 0, 0}));
  EXPECT_EQ(DifferingPixelsOutside(all, muted, 0, 0, 100, 100), 0) << "muting changed more than the entry";

  Key("unmute");
  ASSERT_TRUE(NextStatus("unmuted all")) << WhyNot();
  // Ctrl+Shift+click on the entry's bar (the last layer's row, where it is the top bar) solos it.
  MoveTo(10, stripBottom - 6);
  HoldKeys("ctrl shift");
  Mouse("click 1");
  ReleaseKeys("shift ctrl");
  EXPECT_EQ(NextStatus("solo "), "solo " + place + " rect") << WhyNot();
  const WindowPicture solo = Screenshot();
  EXPECT_EQ(PixelAt(solo, 50, 50), (Rgb{255, 0, 0}));
  int lit = 0;
  for (int y = 0; y < solo.height; ++y)
    for (int x = 0; x < solo.width; ++x)
      if (x >= 100 || y >= 100) lit += PixelAt(solo, x, y) != Rgb{0, 0, 0};
  EXPECT_EQ(lit, 0) << "solo drew more than the entry";
  // Ctrl+click mutes: the solo entry muted leaves nothing.
  HoldKeys("ctrl");
  Mouse("click 1");
  ReleaseKeys("ctrl");
  EXPECT_EQ(NextStatus("muted "), "muted " + place + " rect") << WhyNot();
  EXPECT_EQ(PixelAt(Screenshot(), 50, 50), (Rgb{0, 0, 0}));
}

TEST_F(WorkbenchOnXTest, TheWindowResizesWithThePictureScaledAndItsAspectKept) {
  const std::string show = dir + "/show.yaml";
  WriteShowWithMarker(show);
  ASSERT_TRUE(Start({show, "--clean", "--size", "320x240", "--at", "3000"})) << WhyNot();
  EXPECT_EQ(windowWidth, 320);
  EXPECT_EQ(windowHeight, 240);
  Key("space");
  ASSERT_TRUE(NextStatus("paused at ")) << WhyNot();
  Mouse("windowmove --sync " + std::to_string(window) + " 0 0");  // all of it on the screen
  struct Size {
    int width, height;
    int markerX0, markerX1, markerY1;  // where the red square lies in the window
  };
  // The square covers 100 x 100 of the picture's 640 x 480 units.
  for (const Size& size : {Size{640, 480, 0, 100, 100}, Size{960, 480, 160, 260, 100}, Size{640, 960, 0, 100, 340}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    Mouse("windowsize --sync " + std::to_string(window) + " " + Xy(size.width, size.height));
    ASSERT_TRUE(NextStatus("window " + std::to_string(size.width) + "x" + std::to_string(size.height))) << WhyNot();
    std::this_thread::sleep_for(milliseconds(200));
    const WindowPicture picture = Screenshot();
    ASSERT_EQ(picture.width, size.width);
    const int midY = size.markerY1 - 50;
    EXPECT_EQ(PixelAt(picture, size.markerX0 + 50, midY), (Rgb{255, 0, 0}));
    EXPECT_NE(PixelAt(picture, size.markerX1 + 10, midY), (Rgb{255, 0, 0}));
    if (size.markerX0 > 0) {
      EXPECT_EQ(PixelAt(picture, size.markerX0 - 10, midY), (Rgb{0, 0, 0})) << "no bar";
    }
  }
}

// A texture's pixels as the loader paints them, from a source compiled against the show's music.
std::vector<uint8_t> LoadedTexturePixels(const std::string& source, const MusicClock& clock, const std::string& name) {
  CompileOptions options;
  options.music = &clock;
  CompiledProduction compiled;
  EXPECT_TRUE(CompileProductionSource(source, options, compiled));
  const SourceName* texture = FindName(compiled.index.textures, name);
  if (!texture) {
    ADD_FAILURE() << "no texture " << name;
    return {};
  }
  Production production;
  LoadOptions load;
  load.uploadTextures = false;
  std::string error;
  EXPECT_TRUE(LoadProductionData(production, compiled.blob.data(), compiled.blob.size(), load, &error)) << error;
  const Texture* loaded = FindTexture(production, texture->id);
  if (!loaded) return {};
  return std::vector<uint8_t>(loaded->pixels, loaded->pixels + kLayerBytes);
}

TEST_F(WorkbenchOnXTest, ATextureInspectedShowsTheLoadersPixelsAndFollowsASave) {
  const std::string show = dir + "/show.yaml";
  WriteText(show, showSource);
  ASSERT_TRUE(Start({show, "--clean", "--inspect", "texture:stone"})) << WhyNot();
  const std::optional<std::string> placed = NextStatus("inspecting texture:stone, 256 x 256, at ");
  ASSERT_TRUE(placed) << WhyNot();
  int x0 = -1, y0 = -1, scale = 0;
  ASSERT_EQ(std::sscanf(placed->c_str(), "inspecting texture:stone, 256 x 256, at %d,%d scale %d", &x0, &y0, &scale), 3);
  ASSERT_EQ(scale, 1);
  // Texel (x, y) of the window is row x, column y of the stored image, as the show draws it.
  auto differing = [&](const std::vector<uint8_t>& texels) {
    const WindowPicture picture = Screenshot();
    int count = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const uint8_t* t = &texels[(static_cast<size_t>(x) * 256 + y) * 4];
        count += PixelAt(picture, x0 + x, y0 + y) != Rgb{t[0], t[1], t[2]};
      }
    return count;
  };
  std::this_thread::sleep_for(milliseconds(200));
  const std::vector<uint8_t> before = LoadedTexturePixels(showSource, clock, "stone");
  ASSERT_EQ(before.size(), static_cast<size_t>(kLayerBytes));
  EXPECT_EQ(differing(before), 0);

  // A save repaints it: the stone page's first ramp turned red.
  std::string changed = showSource;
  const std::string ramp = "from: [12, 24, 70], to: [150, 215, 255]";
  const size_t at = changed.find(ramp);
  ASSERT_NE(at, std::string::npos);
  changed.replace(at, ramp.size(), "from: [60, 0, 0], to: [255, 40, 40]");
  WriteText(show, changed);
  ASSERT_TRUE(NextStatus("reloaded 1 in ")) << WhyNot();
  std::this_thread::sleep_for(milliseconds(200));
  const std::vector<uint8_t> after = LoadedTexturePixels(changed, clock, "stone");
  EXPECT_NE(before, after);
  EXPECT_EQ(differing(after), 0);
}

TEST_F(WorkbenchOnXTest, InspectingWhatTheProductionLacksIsAUsageError) {
  const std::string show = dir + "/show.yaml";
  WriteText(show, showSource);
  auto child = ChildProcess::Start({ToolPath(), "preview", show, "--inspect", "texture:nothing"});
  ASSERT_NE(child, nullptr);
  const ChildResult result = child->Wait(seconds(20));
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_NE(result.errors.find("vantoris-tool preview: --inspect texture:nothing: the production has no texture:nothing\n"),
            std::string::npos)
      << result.errors;
}

TEST_F(WorkbenchOnXTest, AnObjectInspectedShowsItsWireframeWhichTurnsUnderADrag) {
  const std::string show = dir + "/show.yaml";
  WriteText(show, showSource);
  ASSERT_TRUE(Start({show, "--clean", "--inspect", "object:core"})) << WhyNot();
  const std::optional<std::string> counts = NextStatus("inspecting object:void/core, ");
  ASSERT_TRUE(counts) << WhyNot();
  EXPECT_NE(counts->find(" vertices, "), std::string::npos) << *counts;
  std::this_thread::sleep_for(milliseconds(200));
  auto edgePixels = [](const WindowPicture& picture) {
    int white = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) white += PixelAt(picture, x, y) == Rgb{255, 255, 255};
    return white;
  };
  const WindowPicture before = Screenshot();
  EXPECT_GT(edgePixels(before), 300) << "no wireframe";
  MoveTo(300, 200);
  Mouse("mousedown 1");
  MoveTo(360, 230);
  MoveTo(420, 260);
  Mouse("mouseup 1");
  std::this_thread::sleep_for(milliseconds(300));
  const WindowPicture turned = Screenshot();
  EXPECT_GT(edgePixels(turned), 300);
  EXPECT_GT(DifferingPixelsOutside(before, turned), 2000) << "the drag did not turn the mesh";

  Key("wireframe");
  ASSERT_TRUE(NextStatus("wireframe off")) << WhyNot();
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_LT(edgePixels(Screenshot()), 20);
  Key("inspect texture:nothing");
  Key("inspect off");
  ASSERT_TRUE(NextStatus("inspect off")) << WhyNot();
  EXPECT_NE(preview->ErrorsSoFar().find("--keys: inspect texture:nothing: the production has no texture:nothing"),
            std::string::npos)
      << preview->ErrorsSoFar();
}

TEST_F(WorkbenchOnXTest, TheFlyCamerasKeyPastedIntoTheSourceShowsTheFlyView) {
  const std::string show = dir + "/show.yaml";
  WriteText(show, showSource);
  ASSERT_TRUE(Start({show, "--clean", "--at", "4:8"})) << WhyNot();
  Key("space");
  ASSERT_TRUE(NextStatus("paused at ")) << WhyNot();
  Key("fly");
  const std::optional<std::string> flying = NextStatus("fly on in ");
  ASSERT_TRUE(flying) << WhyNot();
  EXPECT_NE(flying->find("scene garden"), std::string::npos) << *flying;
  const WindowPicture production = Screenshot();
  Key("fly-move 2 1 0.5");
  // Looking around with the mouse: a drag in the picture.
  MoveTo(300, 200);
  Mouse("mousedown 1");
  MoveTo(340, 180);
  Mouse("mouseup 1");
  Key("fly-key");
  const std::optional<std::string> key = NextStatus("- {time: ");
  ASSERT_TRUE(key) << WhyNot();
  ASSERT_TRUE(NextStatus("camera key printed")) << WhyNot();
  const WindowPicture flown = Screenshot();
  EXPECT_GT(DifferingPixelsOutside(production, flown), 10000) << "the fly camera did not move";

  // The garden's camera path becomes the one key printed.
  const std::string path = "          - {time: 0, eye: [0, -1.2, -9], target: [0, -1.4, 0], fov: 55}\n"
                           "          - {time: 500, eye: [-6, -4, -6], target: [0.5, -1, 0]}\n"
                           "          - {time: 1000, eye: [-8, -7, 2], target: [1, -0.5, 0]}\n";
  std::string pasted = showSource;
  const size_t at = pasted.find(path);
  ASSERT_NE(at, std::string::npos) << "the garden's camera path is not where the test expects it";
  pasted.replace(at, path.size(), "          " + *key + "\n");
  WriteText(show, pasted);
  ASSERT_TRUE(NextStatus("reloaded 1 in ")) << WhyNot();
  Key("fly");
  ASSERT_TRUE(NextStatus("fly off")) << WhyNot();
  EXPECT_EQ(DifferingPixelsOutside(flown, Screenshot()), 0) << *key;
}

TEST_F(WorkbenchOnXTest, TimelineAndPageEditsRebuildWhatTheyChangeAndShowWhatAFullLoadShows) {
  const std::string show = dir + "/show.yaml";
  WriteShowWithMarker(show);
  ASSERT_TRUE(Start({show, "--clean", "--at", "4:8"})) << WhyNot();  // the grove: sky, bark, stone
  Key("space");
  const std::optional<std::string> paused = NextStatus("paused at ");
  ASSERT_TRUE(paused) << WhyNot();
  const int clockMs = std::atoi(paused->c_str() + std::string("paused at ").size());
  struct Edit {
    const char* what;
    std::string from, to;
    const char* built;  // the end of the status line
  };
  // The stone page is the lattice's deformer map, so changing it rebuilds everything; the sky
  // page is read by no deformer.
  const Edit edits[] = {
      {"a timeline colour", "color: [255, 0, 0], blend: opaque}", "color: [0, 200, 90], blend: opaque}",
       " ms (timeline only)"},
      {"a page a deformer reads", "from: [12, 24, 70], to: [150, 215, 255]", "from: [70, 24, 12], to: [255, 215, 150]",
       " ms"},
      {"a page no deformer reads", "from: [120, 150, 205], to: [214, 226, 242]", "from: [205, 150, 120], to: [242, 226, 214]",
       " ms (1 page painted)"},
      {"a scene's object", "scale: [0.25, 1, 0.25]}", "scale: [0.3, 1, 0.3]}", " ms"},
      {"a timeline window", "{kind: scene, start: \"0:0\", end: \"1:0\", scene: void",
       "{kind: scene, start: \"0:0\", end: \"0:60\", scene: void", " ms (timeline only)"},
  };
  std::string text = ReadText(show);
  int number = 0;
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    const size_t at = text.find(edit.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, edit.from.size(), edit.to);
    WriteText(show, text);
    const std::optional<std::string> reloaded = NextStatus("reloaded " + std::to_string(++number) + " in ");
    ASSERT_TRUE(reloaded) << WhyNot();
    EXPECT_EQ(reloaded->substr(reloaded->size() - std::strlen(edit.built)), edit.built) << *reloaded;
    std::this_thread::sleep_for(milliseconds(200));
    const WindowPicture rendered = RenderedFrame(clockMs, show);
    WindowPicture shown = Screenshot();
    ASSERT_EQ(shown.width, rendered.width);
    // The window read while a swap lands can hold a pixel of the frame before: a steady picture
    // is read again.
    if (DifferingPixelsOutside(shown, rendered) != 0) shown = Screenshot();
    EXPECT_EQ(DifferingPixelsOutside(shown, rendered), 0);
  }
}

}  // namespace
}  // namespace vantoris::test
