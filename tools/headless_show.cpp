#include "headless_show.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "data/embedded.h"
#include "loader/production_check.h"
#include "module_file.h"
#include "texgen/texture_tables.h"

namespace vantoris::tool {

namespace {

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

bool LoadProductionSource(const char* command, const std::string& path, ProductionSource* source) {
  source->blob = productionData.data;
  source->size = productionData.size;
  source->name = "the embedded production";
  if (!path.empty()) {
    if (!ReadFile(path, source->fileBytes)) {
      std::fprintf(stderr, "%s: %s: cannot read (%s)\n", command, path.c_str(), std::strerror(errno));
      return false;
    }
    source->blob = source->fileBytes.data();
    source->size = source->fileBytes.size();
    source->name = path;
  }
  std::vector<ProductionDiagnostic> diagnostics;
  const bool loadable = CheckProduction(source->blob, source->size, diagnostics);
  for (const ProductionDiagnostic& d : diagnostics) {
    if (!loadable && d.severity != ProductionDiagnostic::kError) continue;
    std::fprintf(stderr, "%s: %s: %s\n", command, source->name.c_str(), d.ToString().c_str());
    if (!loadable) return false;  // the first error says it
  }
  return true;
}

bool PrepareHeadlessShow(const char* command, const ProductionSource& source, ShowSize size, HeadlessShow* show) {
  std::string error;
  show->display = HeadlessDisplay::Create(size.width, size.height, &error);
  if (!show->display) {
    std::fprintf(stderr, "%s: %s\n", command, error.c_str());
    return false;
  }
  BuildTextureTables();
  show->state = std::make_unique<RenderState>();
  show->production = new Production();
  if (!PrepareShow(*show->state, *show->production, source.blob, source.size, size, nullptr, &error)) {
    std::fprintf(stderr, "%s: %s: %s\n", command, source.name.c_str(), error.c_str());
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
  if (!ReadWholeFile(path, module, &error)) {
    std::fprintf(stderr, "%s: %s\n", command, error.c_str());
    return false;
  }
  return true;
}

}  // namespace vantoris::tool
