/*
 * Runs the frames command as a separate process and judges it by exit status, error text and the
 * PNG files it leaves. RunTool starts the process and gathers the first two; the tests then read
 * the pictures back. One test also draws a frame in this process and compares it with the tool's
 * file, and another checks that a picture depends on frames before it. Productions come from
 * records built here or from a source compiled by the tool itself.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "offline/headless_display.h"
#include "io/png_file.h"
#include "render/show_frame.h"
#include "shell/show_setup.h"
#include "support/production_fixtures.h"
#include "support/test_paths.h"

namespace vantoris {
namespace {

// The status is the exit code, or -1 when the process didn't end by exiting.
struct ToolRun {
  int status;
  std::string err;
};

// The arguments pass through the shell unquoted, so paths in them must not contain spaces. Error
// output goes through a file in dir, which is removed after reading so that it doesn't count among
// the tool's own output.
ToolRun RunTool(const std::string& dir, const std::string& arguments) {
  const std::string errPath = dir + "/stderr.txt";
  const std::string command = test::ToolPath() + " frames " + arguments + " >/dev/null 2>" + errPath;
  const int raw = std::system(command.c_str());
  std::ifstream in(errPath);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(errPath);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

// Counts line ends, so a message without a final newline counts as no line and fails the one-line
// check.
int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(FramesCommandTest, BadInvocationsGiveOneLineAndWriteNothing) {
  const std::string dir = test::MakeTempDir("frames-bad");
  const std::string out = dir + "/out";
  {
    // The inner scope closes the stream, so the bytes are on disk before the tool opens the file.
    std::ofstream junk(dir + "/junk.bin", std::ios::binary);
    junk << "not a production";
  }
  // Status 2 stands for a mistake in the arguments and 1 for a production that can't be read or
  // decoded. The text must name the offending piece, down to the empty item between two commas.
  struct Case {
    std::string arguments;
    int status;
    std::string says;
  } cases[] = {
      {"--at 0", 2, "--out"},
      {"--out " + out, 2, "--at"},
      {"--at 0,,5 --out " + out, 2, "''"},
      {"--at -5 --out " + out, 2, "'-5'"},
      {"--at 12x --out " + out, 2, "'12x'"},
      {"--at 0 --size 640x481 --out " + out, 2, "640x481"},
      {"--at 0 --frobnicate --out " + out, 2, "--frobnicate"},
      {"--at 0 --out", 2, "--out needs a value"},
      {"--at 0 --size 0x0 --out " + out, 2, "even sides from 2 to 4096"},
      {"--at 0 --production " + dir + "/absent.bin --out " + out, 1, "absent.bin: No such file or directory"},
      {"--at 0 --production " + dir + " --out " + out, 1, "vantoris-tool frames: " + dir + ": is a folder, not a file"},
      {"--at 0 --production " + dir + "/junk.bin --out " + out, 1, "junk.bin: error:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = RunTool(dir, c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Checked after each case, since one that created the folder would spoil the ones after it.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(FramesCommandTest, WritesOnePictureOfTheShowPerClockTime) {
  const std::string dir = test::MakeTempDir("frames-good");
  const ToolRun run = RunTool(dir, "--at 0,5000,60215 --size 320x240 --out " + dir + "/out");
  ASSERT_EQ(run.status, 0) << run.err;
  // Names carry the clock time in milliseconds padded to six digits, so 5000 becomes
  // frame_005000.png.
  for (const char* name : {"frame_000000.png", "frame_005000.png", "frame_060215.png"}) {
    PngImage image;
    std::string error;
    ASSERT_TRUE(ReadPng(dir + "/out/" + name, &image, &error)) << error;
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 240);
  }
  // Only the pictures: no temporary files are left.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/out"))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 3);
}

// A textured full-screen rectangle in the first second, a lit textured cube in the second, and the
// cube captured and redrawn through the twirl in the third.
ProductionRecords SmallShow() {
  using test::Op;
  ProductionRecords p;
  TexturePageRecord page;
  page.id = 0;
  page.ops = {Op({kOpCells, 0, 0, 4, 10, 0, 0, 0, 7}), Op({kOpColorize, 0, 0, 0, 255, 20, 200, 255, 0})};
  p.pages = {page};
  // Texture 3 is what the cube and the rectangle below refer to, so the numbers must agree.
  p.textures = {test::TextureOf(0, 0, 3)};

  SceneRecord scene;
  scene.id = 0;
  LightRecord light;
  light.type = 0;
  light.diffuse = {255, 255, 255};
  light.position = {0, 0, -1};
  scene.lights = {light};
  ObjectRecord cube = test::Object(kTypeCube, 1, kFlagTextured);
  cube.textureId = 3;
  scene.objects = {cube};
  CameraPathRecord camera;
  camera.keys = {test::CameraKey(0, 60, 0, {0, 0, -6}, {0, 0, 0}),
                 test::CameraKey(1000, 60, 20, {1, 0, -6}, {0, 0, 0})};
  test::FillMasks(camera.keys, p.realSize);
  scene.cameraPaths = {camera};
  scene.animSets = {test::AnimSetFor(scene, 0, p.realSize)};
  p.scenes = {scene};

  // Entry times are in hundredths of a second: second 1 gives 100 to 199, which covers the clock
  // time 1500 asked for later.
  auto entry = [](uint8_t kind, uint16_t second) {
    TimelineRecord e = test::Entry(kind, second * 100, second * 100 + 99);
    e.startRect = e.endRect = {0, 0, 639, 479};
    e.startColor = e.endColor = {255, 255, 255, 255};
    e.blendSrc = 1;
    e.blendDst = 0;
    return e;
  };
  TimelineRecord rect = entry(1, 0);
  rect.textured = 1;
  rect.textureId = 3;
  TimelineRecord view = entry(2, 1);
  view.cameraTimeTo = view.animTimeTo = 1000;
  // The cube is drawn again in the third second, because the capture needs it on screen in that
  // same frame.
  TimelineRecord view2 = view;
  view2.start = 200;
  view2.end = 299;
  TimelineRecord capture = entry(4, 2);
  capture.textureId = 5;
  TimelineRecord clear = entry(3, 2);
  clear.clearColor = clear.clearDepth = 1;
  TimelineRecord twirl = entry(6, 2);
  twirl.textureId = 5;
  twirl.effect = 6;
  twirl.phaseFrom = 0;
  twirl.phaseTo = 1;
  // Order matters in the third second: view2 draws the cube, capture copies it to slot 5, clear
  // wipes the screen and twirl draws from slot 5. With the clear ahead of the capture, the slot
  // would hold an empty picture.
  p.timeline = {rect, view, view2, capture, clear, twirl};
  return p;
}

size_t LitPixels(const std::vector<uint8_t>& rgba) {
  size_t lit = 0;
  // The OR of the three channels is at least as large as the largest of them, so one comparison
  // finds any colour above near-black.
  for (size_t i = 0; i < rgba.size(); i += 4) lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) > 8;
  return lit;
}

TEST(FramesCommandTest, ProductionFileFramesAreWhatTheRendererDraws) {
  const std::string dir = test::MakeTempDir("frames-file");
  const std::vector<uint8_t> blob = test::Blob(SmallShow());
  {
    std::ofstream file(dir + "/small.bin", std::ios::binary);
    file.write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
  }
  const ToolRun run = RunTool(
      dir, "--at 500,1500,2500 --size 320x240 --production " + dir + "/small.bin --out " + dir + "/out");
  ASSERT_EQ(run.status, 0) << run.err;
  PngImage rect, cube, twirl;
  std::string error;
  ASSERT_TRUE(ReadPng(dir + "/out/frame_000500.png", &rect, &error)) << error;
  ASSERT_TRUE(ReadPng(dir + "/out/frame_001500.png", &cube, &error)) << error;
  ASSERT_TRUE(ReadPng(dir + "/out/frame_002500.png", &twirl, &error)) << error;
  const size_t all = 320 * 240;
  // Of 76800 pixels the rectangle must light more than 69120. The cube has to light between 768
  // and 38400, so neither an empty nor a filled screen passes.
  EXPECT_GT(LitPixels(rect.rgba), all * 9 / 10);
  EXPECT_GT(LitPixels(cube.rgba), all / 100);
  EXPECT_LT(LitPixels(cube.rgba), all / 2);
  EXPECT_GT(LitPixels(twirl.rgba), all / 100);

  // The same frame drawn here, from a fresh generator as in a new process, matches pixel for
  // pixel: the file holds the picture the right way up, and the frame is drawn as the show would.
  auto display = HeadlessDisplay::Create(320, 240, &error);
  if (!display) GTEST_SKIP() << error;
  RenderState state;
  Production production;
  ASSERT_TRUE(PrepareShow(state, production, blob.data(), blob.size(), {320, 240}, nullptr, &error)) << error;
  // Drawing carries state over from one frame to the next, so a frame from the same entry is drawn
  // before the one that is compared.
  DrawShowFrame(state, production, 1490);
  DrawShowFrame(state, production, 1500);
  std::vector<uint8_t> here = display->ReadPixels();
  // Alpha is every fourth byte, starting at index 3. It is set to opaque so that the comparison
  // rests on colour and not on what the framebuffer held there.
  for (size_t i = 3; i < here.size(); i += 4) here[i] = 255;
  EXPECT_EQ(here, cube.rgba);
}

}  // namespace
}  // namespace vantoris

namespace vantoris {
namespace {

// A scene view whose camera path has no keys looks through the camera of the last view that had
// one, however long ago that view ended, as the show does: the picture is drawn after the frames
// whose state it shows, not from a fresh start (which would see nothing).
TEST(FramesCommandTest, APictureShowsWhatEarlierFramesLeft) {
  const std::string dir = test::MakeTempDir("frames-history");
  test::WriteText(dir + "/show.yaml",
                  "scenes:\n"
                  "  - name: s\n"
                  "    lights: [{type: directional, direction: [0, 0, -1]}]\n"
                  "    objects: [{name: box, type: cube, scale: 2, color: [255, 255, 255]}]\n"
                  "    cameras:\n"
                  "      - {name: keyed, keys: [{time: 0, eye: [0, 0, -6]}, {time: 1000, eye: [3, -1, -5]}]}\n"
                  "      - {name: keyless}\n"
                  "    animSets: [{name: still}]\n"
                  "timeline:\n"
                  "  - {kind: scene, start: 0, end: 500, scene: s, camera: keyed}\n"
                  "  - {kind: scene, start: 500, end: 9000, scene: s, camera: keyless}\n");
  ASSERT_EQ(std::system(("cd '" + dir + "' && " + test::ToolPath() + " compile show.yaml -o show.bin 2>/dev/null").c_str()), 0);
  // The keyed view ends at 500, so both times fall in the keyless one, 500 and 7500 ms after the
  // camera was last set.
  const ToolRun run = RunTool(dir, "--at 1000,8000 --size 64x48 --production " + dir + "/show.bin --out " + dir);
  ASSERT_EQ(run.status, 0) << run.err;
  PngImage early, late;
  std::string error;
  ASSERT_TRUE(ReadPng(dir + "/frame_001000.png", &early, &error)) << error;
  ASSERT_TRUE(ReadPng(dir + "/frame_008000.png", &late, &error)) << error;
  int lit = 0;
  for (size_t i = 0; i < early.rgba.size(); i += 4) lit += early.rgba[i] > 100;
  // The box is white, so its red channel alone will do. 64 * 48 / 40 is 76 in whole numbers, so at
  // least 77 bright pixels are needed; this keeps two equally black pictures from passing the
  // comparison below.
  EXPECT_GT(lit, 64 * 48 / 40) << "the borrowed camera shows nothing";
  EXPECT_EQ(early.rgba, late.rgba) << "the same borrowed camera shows the same picture";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vantoris
