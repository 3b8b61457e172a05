#include "shell/command_line.h"

#include <cstring>

namespace vantoris {

ShowOptions ParseCommandLine(int argc, const char* const* argv) {
  // No option holds a space, so an option is in the joined line exactly when it is in an argument.
  auto has = [&](const char* option) {
    for (int i = 0; i < argc; ++i)
      if (std::strstr(argv[i], option)) return true;
    return false;
  };
  // In this order, so that a later size wins.
  static constexpr struct {
    const char* option;
    int width, height;
  } kSizes[] = {{"-m0", 320, 240}, {"-m2", 800, 600}, {"-m3", 1024, 768}};
  ShowOptions options;
  for (const auto& size : kSizes)
    if (has(size.option)) options.width = size.width, options.height = size.height;
  options.fullScreen = !has("-windowed");
  return options;
}

InfoRequest FindInfoRequest(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return InfoRequest::kHelp;
    if (std::strcmp(argv[i], "--version") == 0) return InfoRequest::kVersion;
  }
  return InfoRequest::kNone;
}

const char* UsageText() {
  return "usage: vantoris [-m0 | -m2 | -m3] [-windowed]\n"
         "\n"
         "  (none)      640 x 480, full screen\n"
         "  -m0         320 x 240\n"
         "  -m2         800 x 600 (wins over -m0)\n"
         "  -m3         1024 x 768 (wins over both)\n"
         "  -windowed   a window with a caption instead of full screen\n"
         "  --help      print this text and exit\n"
         "  --version   print the version and exit\n"
         "\n"
         "Options are found anywhere on the command line, the program's own path included.\n"
         "Escape or closing the window ends the show.\n";
}

}  // namespace vantoris
