// A window of the run, or the run drawn in pieces side by side, gives exactly the frames of one
// render from the start, even where a window starts while the picture still shows what earlier
// frames left: a capture echoed or distorted long after it was taken, a colour an animation set
// without keys carries over, a camera a path without keys borrows, and a path object's matrices
// built up by its turning parent. Each show is a small source compiled by the tool; the frames
// are compared file by file (PNG bytes).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/tool_run.h"

namespace vantoris {
namespace {

namespace fs = std::filesystem;

// One kind of dependency each; all of them last from the show's first 300 to 700 ms to 3 s, so
// the windows below start inside them whether their bounds are read as real time or clock.
struct DependencyCase {
  const char* name;
  const char* source;
};

const char* const kScene =
    "scenes:\n"
    "  - name: s\n"
    "    lights: [{type: directional, ambient: [40, 40, 40], direction: [0, 0, -1]}]\n"
    "    objects:\n"
    "      - {name: box, type: cube, color: [255, 255, 255],\n"
    "         anim: {moving: [{time: 0, axis: [0.3, 1, 0.2], angle: 0, color: [255, 0, 0]},\n"
    "                         {time: 1000, angle: 300, color: [0, 0, 255]}]}}\n"
    "      - {name: rail, type: line, parent: box, position: [1.2, 0, 0]}\n"
    "      - {name: rider, type: cube, parent: rail, position: [0.8, 0, 0], scale: 0.5, color: [0, 255, 0]}\n"
    "    cameras:\n"
    "      - {name: keyed, keys: [{time: 0, eye: [0, 0, -7], fov: 60}, {time: 1000, eye: [5, -2, -4]}]}\n"
    "      - {name: keyless}\n"
    "    animSets: [{name: moving}, {name: still}]\n";

const DependencyCase kCases[] = {
    {"a capture echoed long after",
     "timeline:\n"
     "  - {kind: rect, start: 0, end: 3000, rect: [0, 0, 100, 479], toRect: [540, 0, 639, 479], color: [0, 0, 0],\n"
     "     toColor: [255, 255, 255], blend: opaque}\n"
     "  - {kind: capture, start: 0, end: 300, slot: 0}\n"
     "  - {kind: echo, start: 0, end: 3000, slot: 0, rect: [320, 240, 639, 479], color: [255, 128, 64], blend: add}\n"},
    {"a capture distorted long after",
     "timeline:\n"
     "  - {kind: rect, start: 0, end: 3000, rect: [0, 0, 100, 479], toRect: [540, 0, 639, 479], color: [0, 0, 0],\n"
     "     toColor: [255, 255, 255], blend: opaque}\n"
     "  - {kind: capture, start: 0, end: 300, slot: 1}\n"
     "  - {kind: distort, start: 0, end: 3000, slot: 1, effect: ripple, rect: [0, 240, 319, 479], blend: opaque}\n"},
    {"a colour carried over by a set without keys",
     "  - {kind: scene, start: 0, end: 700, scene: s, camera: keyed, anim: moving, cameraTime: [0, 700],\n"
     "     animTime: [0, 700]}\n"
     "  - {kind: scene, start: 700, end: 3000, scene: s, camera: keyed, anim: still, cameraTime: [0, 0]}\n"},
    {"a camera borrowed by a path without keys",
     "  - {kind: scene, start: 0, end: 700, scene: s, camera: keyed, anim: moving, cameraTime: [0, 700],\n"
     "     animTime: [0, 700]}\n"
     "  - {kind: scene, start: 700, end: 3000, scene: s, camera: keyless, anim: moving, animTime: [700, 700]}\n"},
    // A loaded path object's built-up matrix starts at zero and so stays zero (the rider is not
    // drawn); the frames must still agree. The build-up from the identity is held by the frame
    // history's own test.
    {"a path object's matrices built up by its parent",
     "  - {kind: scene, start: 0, end: 3000, scene: s, camera: keyed, anim: moving, cameraTime: [0, 0],\n"
     "     animTime: [0, 3000]}\n"},
};

void PrintTo(const DependencyCase& c, std::ostream* out) { *out << c.name; }

class ParallelPiecesTest : public testing::TestWithParam<DependencyCase> {
 protected:
  void SetUp() override { dir_ = test::MakeTempDir("parallel-pieces"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Renders `window` (video options) of the compiled show into DIR/name; false with the reason.
  testing::AssertionResult Render(const std::string& name, const std::string& window) {
    const test::ToolRun run = test::RunTool(
        dir_, "video --size 64x48 --production show.bin --frames-dir " + name + " " + window);
    if (run.status != 0) return testing::AssertionFailure() << "video " << window << ": " << run.err;
    return testing::AssertionSuccess();
  }
  // Every frame of DIR/name equals the frame of the same number in DIR/serial.
  void ExpectFramesOfTheSerialRender(const std::string& name, size_t atLeast) {
    size_t frames = 0;
    for (const auto& entry : fs::directory_iterator(dir_ + "/" + name)) {
      const std::string file = entry.path().filename().string();
      if (file.rfind("frame_", 0) != 0) continue;
      ++frames;
      const std::string serial = test::ReadText(dir_ + "/serial/" + file);
      ASSERT_FALSE(serial.empty()) << file << " is not a frame of the serial render";
      EXPECT_TRUE(test::ReadText(entry.path().string()) == serial) << name << ": " << file << " differs";
    }
    EXPECT_GE(frames, atLeast) << name;
  }

  std::string dir_;
};

TEST_P(ParallelPiecesTest, WindowsAndPiecesGiveTheFramesOfOneRender) {
  const std::string source = std::string(GetParam().source).rfind("timeline:", 0) == 0
                                 ? std::string(GetParam().source)
                                 : std::string(kScene) + "timeline:\n" + GetParam().source;
  test::WriteText(dir_ + "/show.yaml", source);
  const test::ToolRun compiled = test::RunTool(dir_, "compile show.yaml -o show.bin");
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  ASSERT_TRUE(Render("serial", "--to 2500 --jobs 1"));
  ASSERT_TRUE(Render("window", "--from 1200 --to 2500 --jobs 1"));
  ASSERT_TRUE(Render("pieces", "--to 2500 --jobs 3"));
  ExpectFramesOfTheSerialRender("window", 60);
  ExpectFramesOfTheSerialRender("pieces", 140);
}

INSTANTIATE_TEST_SUITE_P(Dependencies, ParallelPiecesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DependencyCase>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace vantoris
