/*
 * Takes a rendering command from its arguments to a show that is ready to draw.
 * LoadProductionSource picks the embedded blob or a file and checks it, then PrepareHeadlessShow
 * opens a display of the wanted size and sets the show up from that blob. ParseShowSize turns the
 * size text into numbers beforehand, and LoadModuleSource fetches music bytes in the same
 * embedded-or-file way. The loading and preparing functions print their own message on failure, so
 * a caller only has to return its exit status.
 */
#include "headless_show.h"

#include <cstdio>

#include "data/embedded.h"
#include "authoring/production_check.h"
#include "io/input_file.h"
#include "repeat_limiter.h"
#include "tool_commands.h"

namespace vantoris::tool {

bool ParseShowSize(const std::string& text, ShowSize& size, std::string& error) {
  auto whole = [](const std::string& digits, long* value) {
    // Seven digits at most keeps std::stol within range, so it cannot throw. Signs and spaces fail
    // the digit test below.
    if (digits.empty() || digits.size() > 7) return false;
    for (char c : digits)
      if (c < '0' || c > '9') return false;
    *value = std::stol(digits);
    return true;
  };
  // Only the first x splits the text: "640x480x2" leaves "480x2" as the height, which is refused
  // as not a whole number.
  const size_t x = text.find('x');
  long w = 0, h = 0;
  if (x == std::string::npos || !whole(text.substr(0, x), &w) || !whole(text.substr(x + 1), &h)) {
    error = "--size: '" + text + "' is not WIDTHxHEIGHT";
    return false;
  }
  // 641x480 is refused for its odd width. size is assigned only after this test, so a refused text
  // leaves the caller's value as it was.
  if (w % 2 || h % 2 || w < 2 || h < 2 || w > kMaxShowSide || h > kMaxShowSide) {
    error = "--size: " + text + " must have even sides from 2 to " + std::to_string(kMaxShowSide) + " pixels";
    return false;
  }
  size = ShowSize{static_cast<int>(w), static_cast<int>(h)};
  return true;
}

bool LoadProductionSource(const char* command, const std::string& path, ProductionSource* source) {
  source->blob = productionData.data;
  source->size = productionData.size;
  source->name = "the embedded production";
  if (!path.empty()) {
    std::string error;
    if (!ReadInputFile(path, kProductionInput, &source->fileBytes, &error)) {
      Fail(command, error);
      return false;
    }
    // blob points into fileBytes, so the source must outlive its use and fileBytes must not
    // change. A copy of the struct would still point into the original's bytes.
    source->blob = source->fileBytes.data();
    source->size = source->fileBytes.size();
    source->name = path;
  }
  std::vector<ProductionDiagnostic> diagnostics;
  const bool loadable = CheckProduction(source->blob, source->size, diagnostics);
  RepeatLimiter limiter;
  for (const ProductionDiagnostic& d : diagnostics) {
    // When the production cannot be loaded, lesser diagnostics are skipped and the first error
    // alone is printed. When it can, they are all offered to the limiter and the load succeeds.
    if (!loadable && d.severity != ProductionDiagnostic::kError) continue;
    const std::string line = source->name + ": " + d.ToString();
    if (limiter.Admit(line)) Fail(command, line);
    if (!loadable) return false;  // the first error says it
  }
  limiter.PrintSummary(command, stderr);
  return true;
}

bool PrepareHeadlessShow(const char* command, const ProductionSource& source, ShowSize size, HeadlessShow* show) {
  std::string error;
  show->display = HeadlessDisplay::Create(size.width, size.height, &error);
  if (!show->display) {
    Fail(command, error);
    return false;
  }
  // The display comes first because the show's start-up runs on its OpenGL context.
  show->state = std::make_unique<RenderState>();
  show->production = std::make_unique<Production>();
  if (!PrepareShow(*show->state, *show->production, source.blob, source.size, size, nullptr, &error)) {
    Fail(command, source.name + ": " + error);
    return false;
  }
  return true;
}

bool LoadModuleSource(const char* command, const std::string& path, std::vector<uint8_t>* module) {
  if (path.empty()) {
    module->assign(musicModule.data, musicModule.data + musicModule.size);
    return true;
  }
  std::string error;
  if (!ReadInputFile(path, kModuleInput, module, &error)) {
    Fail(command, error);
    return false;
  }
  return true;
}

}  // namespace vantoris::tool
