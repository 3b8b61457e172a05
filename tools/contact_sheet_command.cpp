// vantoris-tool contact-sheet [--production FILE] [--columns N] --out FILE.png: one picture for
// every second of the timeline (clock 0, 1000, ... ms), drawn at 640 x 480 as the show draws it,
// shrunk to a quarter and tiled in rows.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "headless_show.h"
#include "platform/png_file.h"
#include "render/show_frame.h"
#include "tool_commands.h"
#include "video/contact_sheet.h"

namespace vantoris::tool {
namespace {

constexpr const char* kUsage = "usage: vantoris-tool contact-sheet [--production FILE] [--columns N] --out FILE.png";
constexpr int kStepMs = 1000;
constexpr int kShrink = 4;
constexpr int kGap = 4;
// Like `frames`, each picture follows the frame the live loop would have drawn just before it.
constexpr int kFrameStepMs = 10;

// Bad usage returns 2, while a failure to load, prepare or write returns 1. The path goes to
// standard output only once the sheet is written.
int RunContactSheet(int argc, char** argv) {
  std::string production, out;
  int columns = 8;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // The name is checked before its value is looked for, so an unknown option at the end is
    // reported as unknown, not as lacking a value.
    if (option != "--production" && option != "--columns" && option != "--out") {
      std::fprintf(stderr, "contact-sheet: unknown option '%s' (%s)\n", argv[i], kUsage);
      return 2;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "contact-sheet: %s needs a value (%s)\n", argv[i], kUsage);
      return 2;
    }
    const std::string value = argv[++i];
    if (option == "--production") production = value;
    if (option == "--out") out = value;
    if (option == "--columns") {
      char* end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      // strtol stops at the first character it cannot use, so *end catches "8x"; an empty value
      // leaves *end at the terminator and needs its own test. A number too big for long comes back
      // as the largest long, which the range refuses.
      if (value.empty() || *end || n < 1 || n > 64) {
        std::fprintf(stderr, "contact-sheet: --columns: '%s' is not a number from 1 to 64\n", value.c_str());
        return 2;
      }
      columns = static_cast<int>(n);
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "contact-sheet: --out is required (%s)\n", kUsage);
    return 2;
  }
  ProductionSource source;
  if (!LoadProductionSource("contact-sheet", production, &source)) return 1;
  HeadlessShow show;
  const ShowSize size{640, 480};
  if (!PrepareHeadlessShow("contact-sheet", source, size, &show)) return 1;

  std::vector<PngImage> tiles;
  // The end is exclusive: a timeline of 5500 ms would give six tiles, 0 to 5000, and one of 5000
  // ms five, 0 to 4000.
  for (int clockMs = 0; clockMs < kTimelineLengthMs; clockMs += kStepMs) {
    // For the tile at 1000 the show is drawn at 990 and then at 1000, and only the second drawing
    // is read back. Clock 0 has no frame before it.
    if (clockMs >= kFrameStepMs) DrawShowFrame(*show.state, *show.production, clockMs - kFrameStepMs);
    DrawShowFrame(*show.state, *show.production, clockMs);
    PngImage frame;
    frame.width = size.width;
    frame.height = size.height;
    frame.rgba = show.display->ReadPixels();
    // Byte 3 of each pixel is alpha. It is made opaque before shrinking, so that the alpha left by
    // the drawing does not reach the sheet.
    for (size_t i = 3; i < frame.rgba.size(); i += 4) frame.rgba[i] = 255;
    tiles.push_back(ShrinkImage(frame, kShrink));
  }
  const PngImage sheet = TileImages(tiles, columns, kGap);
  std::string error;
  if (!WritePng(out, sheet.width, sheet.height, sheet.rgba.data(), &error)) {
    std::fprintf(stderr, "contact-sheet: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", out.c_str());
  return 0;
}

const CommandRegistration registration(
    {"contact-sheet", "tile one picture per second of the show's timeline into one PNG", RunContactSheet});

}  // namespace
}  // namespace vantoris::tool
