// vantoris-tool preview [SHOW.yaml | SHOW.bin] [--module MUSIC.xm | --score MUSIC.score] [--at T]
// [--size WxH | -m0 | -m2 | -m3] [--status] [--keys] [--clean] [--inspect WHAT]: the show live in a
// window, rebuilt on save, with the workbench's tools.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "authoring/music_clock.h"
#include "preview/live_preview.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

// Must begin with "usage: ": --help here prints the text whole, while the registration at the end
// passes a pointer past those seven characters because PrintCommandHelp writes its own "usage: "
// in front.
constexpr const char* kUsage =
    "usage: vantoris-tool preview [SHOW.yaml | SHOW.bin] [--module MUSIC.xm | --score MUSIC.score]\n"
    "                             [--at T] [--size WxH | -m0 | -m2 | -m3] [--status] [--keys]\n"
    "                             [--clean] [--inspect texture:NAME | page:NAME | object:NAME]\n"
    "\n"
    "Plays the show in a window with its music and reloads it whenever a file it reads is saved.\n"
    "Without SHOW and music, run inside the source tree it plays src/data/show.yaml with\n"
    "src/data/music.score; elsewhere the show built into the program. A SHOW given alone plays\n"
    "with the built-in music.\n"
    "\n"
    "  --at T          start at T: milliseconds of show clock, or a position in the music\n"
    "                  (\"4:0\", \"2:32+3\": order, row, ticks)\n"
    "  --size WxH      the picture's size and the window's at the start (default 640x480; the\n"
    "                  window can be resized); -m0 320x240, -m2 800x600, -m3 1024x768\n"
    "  --status        print a line for each reload and each seek on stdout\n"
    "  --keys          read transport keys and workbench commands from stdin, one a line\n"
    "  --clean         draw the show's picture alone (no strip, panel or messages), for screenshots\n"
    "  --inspect WHAT  start with one texture, page or object's mesh alone, by its source name\n"
    "\n"
    "keys: space pause/resume; left/right one row, with shift one pattern, with ctrl one second;\n"
    "home the start; [ and ] loop start and end; \\ clear the loop; tab information; escape quit.\n"
    "g go to a typed position; t the timeline strip; i inspect (page up/down step; w edges, n\n"
    "normals); f fly camera (mouse drag looks, w a s d q e move, - = speed), c print its camera key.\n"
    "Mouse on the strip: click or drag to seek, shift+drag a loop, ctrl+click mute, ctrl+shift+click solo.\n"
    "Names for --keys: space left right shift+left shift+right ctrl+left ctrl+right home\n"
    "[ ] \\ tab escape; commands: at POS, loop FROM TO, mute LINE, solo LINE, unmute, strip,\n"
    "inspect WHAT|next|previous|off, wireframe, normals, fly, fly-move F R U, fly-turn YAW PITCH, fly-key.\n";

constexpr const char* kPrefix = "vantoris-tool preview: ";

// An overload of the shared UsageError with the command's name fixed in kPrefix; it returns the
// exit status, so the option loop can return it directly.
int UsageError(const std::string& what) {
  std::fprintf(stderr, "%s%s (try 'vantoris-tool preview --help')\n", kPrefix, what.c_str());
  return 2;
}

// Writes width and height only when the whole text passes, so a refused size leaves the caller's
// values as they were.
bool ParseSize(const std::string& text, int& width, int& height) {
  int w = 0, h = 0;
  char extra = 0;
  // The extra %c catches anything after the height: "800x600" fills two fields and passes,
  // "800x600p" fills three and is refused, "800" fills one and is refused.
  if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &extra) != 2) return false;
  if (w < 64 || h < 48 || w > 4096 || h > 4096) return false;
  width = w;
  height = h;
  return true;
}

// Digits alone, so no sign, space or decimal point gets through. Nine digits at most keep the
// value at or below 999999999, which fits a 32-bit int.
bool IsClockTime(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The show's own sources when the current folder is inside its source tree.
bool FindSourceTree(preview::PreviewInputs& inputs) {
  std::error_code ec;
  for (std::filesystem::path dir = std::filesystem::current_path(ec); !ec && !dir.empty();
       dir = dir.parent_path()) {
    const auto show = dir / "src" / "data" / "show.yaml";
    const auto score = dir / "src" / "data" / "music.score";
    // Both files must be there before either input is set, so the show is never paired with a
    // missing score; without a match the inputs stay as they came.
    if (std::filesystem::is_regular_file(show, ec) && std::filesystem::is_regular_file(score, ec)) {
      inputs.show = show.string();
      inputs.music = score.string();
      inputs.musicIsScore = true;
      return true;
    }
    if (dir == dir.root_path()) break;
  }
  return false;
}

// Reads the options in one pass, starting after the command's name, and returns at the first one
// it cannot use, so RunPreview starts only once all are accepted.
int RunPreviewCommand(int argc, char** argv) {
  preview::PreviewOptions options;
  bool musicGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the argument after the option, whatever it looks like, and moves i onto it so that the
    // loop does not read it again as an option or a show.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--module" || arg == "--score") {
      if (musicGiven) return UsageError("give one of --module and --score");
      if (!value(options.inputs.music)) return UsageError(arg + " needs a file");
      options.inputs.musicIsScore = arg == "--score";
      musicGiven = true;
    } else if (arg == "--at") {
      if (!value(options.at)) return UsageError("--at needs a time");
      // Only tests the form: position is dropped and the text itself stays in options.at. "1500"
      // passes as milliseconds; "2:32+3" fails the digit test and must pass as a position.
      MusicPosition position;
      if (!IsClockTime(options.at) && !ParseMusicPosition(options.at, position))
        return UsageError("--at: '" + options.at + "' is neither milliseconds nor a position such as 4:0 or 2:32+3");
    } else if (arg == "--size") {
      std::string size;
      if (!value(size)) return UsageError("--size needs WxH");
      if (!ParseSize(size, options.width, options.height))
        return UsageError("--size: '" + size + "' is not a size from 64x48 to 4096x4096");
    } else if (arg == "-m0") {
      // Sets the same two fields as --size, so the last one on the line wins: "--size 800x600 -m0"
      // gives 320x240.
      options.width = 320, options.height = 240;
    } else if (arg == "-m2") {
      options.width = 800, options.height = 600;
    } else if (arg == "-m3") {
      options.width = 1024, options.height = 768;
    } else if (arg == "--status") {
      options.status = true;
    } else if (arg == "--keys") {
      options.keys = true;
    } else if (arg == "--clean") {
      options.clean = true;
    } else if (arg == "--inspect") {
      if (!value(options.inspect)) return UsageError("--inspect needs texture:NAME, page:NAME or object:NAME");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option '" + arg + "'");
    } else if (options.inputs.show.empty()) {
      options.inputs.show = arg;
    } else {
      return UsageError("more than one show given");
    }
  }
  // Searches only when neither was named, so a show given alone is not paired with the tree's
  // score, nor music given alone with the tree's show. When nothing is found the inputs go on
  // empty.
  if (options.inputs.show.empty() && !musicGiven) FindSourceTree(options.inputs);
  return preview::RunPreview(options);
}

// The usage pointer stays valid because it points into the string literal behind kUsage; Command
// keeps pointers, not copies of the text.
const CommandRegistration registration({"preview", "play the show live in a window, reloading it on every save",
                                        RunPreviewCommand, kUsage + std::strlen("usage: ")});

}  // namespace
}  // namespace vantoris::tool
