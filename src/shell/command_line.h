// The show's command line. Its options are plain, case-sensitive substrings found anywhere in the
// whole command line, the program's own path included: "-m0" 320 x 240, "-m2" 800 x 600 (wins over
// -m0), "-m3" 1024 x 768 (wins over both), otherwise 640 x 480; full screen unless "-windowed".
// Everything else on the line is ignored, apart from a whole "--help" or "--version" argument.
#pragma once

namespace vantoris {

struct ShowOptions {
  int width = 640;
  int height = 480;
  bool fullScreen = true;
};

// The options of the command line made of the arguments `argv[0]` (the program path) to
// `argv[argc - 1]` joined by spaces.
ShowOptions ParseCommandLine(int argc, const char* const* argv);

enum class InfoRequest { kNone, kHelp, kVersion };
// A "--help" or "--version" argument (after the program path); the first one wins.
InfoRequest FindInfoRequest(int argc, const char* const* argv);

// The text --help prints.
const char* UsageText();

}  // namespace vantoris
