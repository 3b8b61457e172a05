// Timeline entries that compile but draw nothing or black: each is warned of at its place in the
// source, named by the source's own words, and refused under --strict (a warning is then an
// error); the same entry written so that it draws is silent.
#include <gtest/gtest.h>

#include "authoring/production_compiler.h"

namespace vantoris {
namespace {

// The name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits and underscores only.
struct WarningCase {
  const char* name;
  const char* source;
  const char* expected;  // "line:column: message" of the only warning; "" for none
};

// Joins the diagnostics one to a line, in the order they were reported. The table expects at most
// one line, so a second warning fails the comparison just as a wrong one does, and a diagnostic of
// another severity fails by itself.
std::string Warnings(const CompiledProduction& out) {
  std::string all;
  for (const SourceDiagnostic& d : out.diagnostics) {
    EXPECT_EQ(d.severity, SourceDiagnostic::kWarning) << d.message;
    all += (all.empty() ? "" : "\n") + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message;
  }
  return all;
}

class SourceWarnings : public testing::TestWithParam<WarningCase> {};

// A warning leaves the result usable: the compile succeeds and a blob is produced. All three
// checks are non-fatal, so one run shows the text of the warnings even when the compile fails.
TEST_P(SourceWarnings, NamesTheEntryThatDrawsNothing) {
  CompiledProduction out;
  EXPECT_TRUE(CompileProductionSource(GetParam().source, {}, out));
  EXPECT_EQ(Warnings(out), GetParam().expected);
  EXPECT_FALSE(out.blob.empty());
}

#define STAGE "scenes:\n  - name: stage\n    cameras: [{name: eye, keys: [{time: 0}]}]\n"
#define BARE_STAGE "scenes:\n  - name: stage\n"

// Warned cases stand near silent ones that mark the limit. With the default loop length, a start
// of 60210 is warned of and 60200 is not; a show with loop: 1000 moves the limit to 1000. An echo
// needs a capture of its own slot that has already started and stands earlier in the list, so at
// equal starts the order of the entries decides. A keyless camera is silent only after a keyed
// view. Rectangles and alpha are judged at both ends, so one that begins off the screen or
// transparent but ends visible is silent.
const WarningCase kCases[] = {
    {"StartAtTheLoopLength", "timeline:\n  - {kind: clear, start: 60210, duration: 100}\n",
     "2:5: clear entry starting 60210: it starts at 60210 ms, at or after the timeline's loop length of 60210 ms; "
     "it is never drawn"},
    {"StartAfterTheShowsOwnLoopLength",
     "show: {loop: 1000, end: 2000}\ntimeline:\n  - {kind: clear, start: 1500, duration: 100}\n",
     "3:5: clear entry starting 1500: it starts at 1500 ms, at or after the timeline's loop length of 1000 ms; "
     "it is never drawn"},
    {"StartJustBeforeTheLoopLength", "timeline:\n  - {kind: clear, start: 60200, duration: 100}\n", ""},
    {"DistortionWithoutCapture", "timeline:\n  - {kind: distort, slot: 2, effect: twirl, start: 0, duration: 100}\n",
     "2:5: distort entry (twirl) of slot 2 starting 0: no capture of slot 2 is drawn before it when it starts (0 ms); "
     "it shows an empty slot (black) or a stale picture"},
    {"EchoWhoseCaptureStartsLater",
     "timeline:\n  - {kind: capture, slot: 1, start: 50, duration: 100}\n"
     "  - {kind: echo, slot: 1, start: 0, duration: 100}\n",
     "3:5: echo entry of slot 1 starting 0: no capture of slot 1 is drawn before it when it starts (0 ms); "
     "it shows an empty slot (black) or a stale picture"},
    {"EchoWhoseCaptureComesAfterIt",
     "timeline:\n  - {kind: echo, slot: 1, start: 0, duration: 100}\n"
     "  - {kind: capture, slot: 1, start: 0, duration: 100}\n",
     "2:5: echo entry of slot 1 starting 0: no capture of slot 1 is drawn before it when it starts (0 ms); "
     "it shows an empty slot (black) or a stale picture"},
    {"EchoOfAnotherSlotsCapture",
     "timeline:\n  - {kind: capture, slot: 2, start: 0, duration: 100}\n"
     "  - {kind: echo, slot: 1, start: 0, duration: 100}\n",
     "3:5: echo entry of slot 1 starting 0: no capture of slot 1 is drawn before it when it starts (0 ms); "
     "it shows an empty slot (black) or a stale picture"},
    {"EchoAfterItsCapture",
     "timeline:\n  - {kind: capture, slot: 1, start: 0, duration: 100}\n"
     "  - {kind: echo, slot: 1, start: 50, duration: 100}\n",
     ""},
    {"SceneWithoutCamera", BARE_STAGE "timeline:\n  - {kind: scene, scene: stage, start: 0, duration: 100}\n",
     "4:5: scene entry of scene 'stage' starting 0: scene 0 has no camera; the view draws nothing"},
    {"SceneWithAKeylessCameraFirst",
     "scenes:\n  - name: stage\n    cameras: [{name: still}]\n"
     "timeline:\n  - {kind: scene, scene: stage, start: 0, duration: 100}\n",
     "5:5: scene entry of scene 'stage' starting 0: its camera path 0 has no keys, and no scene view with a keyed "
     "camera is drawn before it to lend it one; it draws nothing"},
    {"SceneWithAKeylessCameraAfterAKeyedOne",
     "scenes:\n  - name: stage\n    cameras: [{name: eye, keys: [{time: 0}]}, {name: still}]\n"
     "timeline:\n  - {kind: scene, scene: stage, start: 0, duration: 100}\n"
     "  - {kind: scene, scene: stage, camera: still, start: 0, duration: 100}\n",
     ""},
    {"SceneWithCamera", STAGE "timeline:\n  - {kind: scene, scene: stage, start: 0, duration: 100}\n", ""},
    {"EmptyRectangle", "timeline:\n  - {kind: rect, rect: [10, 10, 5, 20], start: 0, duration: 100}\n",
     "2:5: rect entry starting 0: its rectangle is empty (right before left or bottom above top); it draws nothing"},
    {"RectangleOffTheScreen",
     "timeline:\n  - {kind: rect, rect: [700, 0, 800, 100], toRect: [650, 0, 660, 10], start: 0, duration: 100}\n",
     "2:5: rect entry starting 0: its rectangle lies off the 640 x 480 screen from start to end; it draws nothing"},
    {"RectangleMovingOntoTheScreen",
     "timeline:\n  - {kind: rect, rect: [700, 0, 800, 100], toRect: [0, 0, 10, 10], start: 0, duration: 100}\n", ""},
    {"Transparent", "timeline:\n  - {kind: rect, color: [255, 255, 255, 0], start: 0, duration: 100}\n",
     "2:5: rect entry starting 0: its alpha is 0 from start to end, and blended by alpha it draws nothing"},
    {"FadingIn",
     "timeline:\n  - {kind: rect, color: [255, 255, 255, 0], toColor: [255, 255, 255, 255], start: 0, duration: 100}\n",
     ""},
};

// Names each instance after its case rather than its index, so a failure or a test filter shows
// which entry is meant. Adding a row to the table is enough to add a test.
INSTANTIATE_TEST_SUITE_P(Table, SourceWarnings, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantoris
