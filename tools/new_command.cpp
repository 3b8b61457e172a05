// vantoris-tool new DIR: a minimal show to start from, written into DIR: show.yaml (a page with a
// pattern and a text, a scene with a camera, a light and a turning sphere, a capture and a
// distortion, 20 s of timeline, a title) and music.score (a short score of its own). It compiles
// without warnings, previews and exports as it is; the README's authoring section walks through it.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io/output_file.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

constexpr const char* kName = "new";

// Written out byte for byte as show.yaml. The text begins right after the opening parenthesis, so
// the file has no blank first line; a closing parenthesis directly followed by a double quote
// would end the literal early. Names tie the parts together: stone and title are layers 0 and 1 of
// page, and the timeline asks for them and for stage by name. Entries draw in timeline order, so
// the capture into slot 0 must stand before the distort that reads it, and the title, coming last,
// is not twirled.
constexpr const char* kShowSource = R"(# A show of its own: 20 seconds, to start from. Compile, watch and ship it:
#   vantoris-tool preview show.yaml --score music.score     (reloads on every save)
#   vantoris-tool export show.yaml --score music.score -o myshow
# The format is described in docs/production-format.md of the vANTORIS sources.

# The title is the window's caption; the timeline restarts at `loop` and the show ends at `end`
# (clock milliseconds, or positions in the music such as "4:0").
show: {title: "My show", loop: 20000, end: 20000}

# One texture page: a cellular pattern recoloured in layer 0, a line of text in layer 1.
pages:
  - name: page
    ops:
      - cells: {layer: 0, channel: 0, points: 24, scale: 9, seed: 7}
      - colorize: {layer: 0, channel: 0, from: [10, 20, 60], to: [120, 200, 255]}
      - clear: {layer: 1}
      - text: {layer: 1, font: Impact, height: 48, x: 20, y: 100, bold: true, text: "My show"}

textures:
  - {name: stone, page: page, layer: 0}
  - {name: title, page: page, layer: 1}

# One scene: a light, a textured sphere turning, and a camera circling it.
scenes:
  - name: stage
    lights:
      - {type: directional, ambient: [90, 90, 110], diffuse: [255, 245, 230], direction: [0.4, -1, -0.7]}
    objects:
      - {name: ball, type: sphere, rings: 16, segments: 24, texture: stone,
         anim: {main: [{time: 0, axis: [0, 1, 0], angle: 0}, {time: 1000, angle: 360}]}}
    cameras:
      - name: orbit
        keys:
          - {time: 0, eye: [0, -0.8, -3.2], target: [0, 0, 0], fov: 55}
          - {time: 500, eye: [0, -1.6, 3.2]}
          - {time: 1000, eye: [0, -0.8, -3.2]}
    animSets: [{name: main}]

# What plays when: the page's pattern behind the scene all the way through, a distortion of it from 8 to 12 s (a capture
# of the picture so far, then the captured picture drawn twirled), and the title over it.
timeline:
  - {kind: rect, start: 0, end: loop, texture: stone, color: [0.35, 0.35, 0.35], blend: opaque}
  - {kind: scene, start: 0, end: loop, scene: stage}
  - {kind: capture, start: 8000, end: 12000, slot: 0}
  - {kind: distort, start: 8000, end: 12000, slot: 0, effect: twirl, phase: [0, 1], color: [1.0, 1, 1], blend: opaque}
  - {kind: rect, start: 1000, end: 19000, rect: [120, 200, 375, 455], texture: title, color: [1.0, 1, 1], blend: add}
)";

// A tick at tempo 125 lasts 2500 / 125 = 20 ms, so a row of 6 ticks takes 120 ms and a pattern of
// 64 rows 7.68 s. The order plays it three times, 23.04 s, which covers the 20000 ms of
// kShowSource; two times would give only 15.36 s. The kick on every fourth row falls every 480 ms.
constexpr const char* kScore = R"(; A short score to start from: a kick on every beat and a bass line, 3 patterns of 64 rows at speed
; 6 and tempo 125 (23 s; the show ends at 20 s). The format: docs/score-format.md.
module "My show"
channels 2
speed 6
tempo 125

instrument 01 "kick"
  sample "kick"
    osc sine
    frequency 50
    pitch 0:24 40:0
    amp 0:1 200:0
    length 220

instrument 02 "bass"
  volume-envelope 0:64 20:40 200:0
  sample "bass"
    osc saw
    frequency C-3
    base C-3
    length 400
    loop forward
    volume 40

pattern a
00 | C-4 01 .. ... | A-2 02 .. ...
04 | C-4 01 .. ... | ... .. .. ...
08 | C-4 01 .. ... | E-3 02 .. ...
12 | C-4 01 .. ... | ... .. .. ...
16 | C-4 01 .. ... | A-2 02 .. ...
20 | C-4 01 .. ... | ... .. .. ...
24 | C-4 01 .. ... | G-2 02 .. ...
28 | C-4 01 .. ... | ... .. .. ...
32 | C-4 01 .. ... | F-2 02 .. ...
36 | C-4 01 .. ... | ... .. .. ...
40 | C-4 01 .. ... | C-3 02 .. ...
44 | C-4 01 .. ... | ... .. .. ...
48 | C-4 01 .. ... | E-2 02 .. ...
52 | C-4 01 .. ... | ... .. .. ...
56 | C-4 01 .. ... | G-2 02 .. ...
60 | C-4 01 .. ... | ... .. .. ...

order a a a
)";

int RunNew(int argc, char** argv) {
  // main passes argv + 1, so argv[0] is the command's own name and argc is 2 for exactly one
  // argument. A leading '-' is taken for an option; a folder named that way can be given as
  // ./-name. --help and -h are answered by main before this runs.
  if (argc != 2 || argv[1][0] == '-') return UsageError(kName, "one folder to write the show into is required");
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  // Makes missing parents too. The result is ignored because it is also false for a folder that
  // already exists; the is_directory test decides.
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec))
    return Fail(kName, folder.string() + ": cannot make this folder" + (ec ? " (" + ec.message() + ")" : ""));
  const struct {
    const char* name;
    const char* text;
  } files[] = {{"show.yaml", kShowSource}, {"music.score", kScore}};
  // Nothing an author wrote is overwritten.
  for (const auto& file : files)
    if (std::filesystem::exists(folder / file.name, ec))
      return Fail(kName, (folder / file.name).string() + ": already exists; nothing written");
  // Reached only when both names were free, so a folder holding just music.score gets no show.yaml
  // either. Each path is printed once its file is written.
  for (const auto& file : files) {
    std::string error;
    if (!WriteOutputFile((folder / file.name).string(), file.text, std::strlen(file.text), &error)) return Fail(kName, error);
    std::printf("%s\n", (folder / file.name).c_str());
  }
  return 0;
}

// Constructed during static initialisation, so main needs no mention of this command. The unnamed
// namespace lets obj_command.cpp use the same variable name.
const CommandRegistration registration(
    {kName, "write a minimal show (show.yaml and music.score) to start from", RunNew,
     "vantoris-tool new DIR\n"
     "  then: vantoris-tool preview DIR/show.yaml --score DIR/music.score\n"
     "        vantoris-tool export DIR/show.yaml --score DIR/music.score -o PROGRAM"});

}  // namespace
}  // namespace vantoris::tool
