// The content of an exported show program: the production blob and the XM module appended to the
// program file, found at start-up through /proc/self/exe. The file ends with a 16-byte trailer: the
// production's size and the module's size (32-bit, little-endian) and the mark "VANTSHOW"; the
// module lies just before the trailer and the production just before the module. A program
// without the trailer has no content (both sizes 0), which the show reports as a production it
// cannot read. The production's title is read from the production itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/appended_content.h"
#include "data/embedded.h"
#include "loader/production_format.h"

namespace vantoris {

namespace {

struct Appended {
  std::vector<unsigned char> bytes;  // the production, then the module
  size_t productionSize = 0;
};

Appended ReadAppended() {
  Appended content;
  FILE* file = std::fopen("/proc/self/exe", "rb");
  if (!file) return content;
  unsigned char trailer[kAppendedTrailerSize];
  uint32_t sizes[2];
  long end = 0;
  if (std::fseek(file, 0, SEEK_END) == 0 && (end = std::ftell(file)) >= kAppendedTrailerSize &&
      std::fseek(file, end - kAppendedTrailerSize, SEEK_SET) == 0 && std::fread(trailer, 1, sizeof trailer, file) == sizeof trailer &&
      std::memcmp(trailer + 8, kAppendedMark, 8) == 0) {
    std::memcpy(sizes, trailer, 8);  // little-endian on the machines the show runs on
    const uint64_t total = uint64_t{sizes[0]} + sizes[1];
    if (total <= static_cast<uint64_t>(end - kAppendedTrailerSize) &&
        std::fseek(file, static_cast<long>(end - kAppendedTrailerSize - total), SEEK_SET) == 0) {
      content.bytes.resize(total);
      if (std::fread(content.bytes.data(), 1, total, file) == total) content.productionSize = sizes[0];
      else content.bytes.clear();
    }
  }
  std::fclose(file);
  return content;
}

const Appended& Content() {
  static const Appended content = ReadAppended();
  return content;
}

}  // namespace

const EmbeddedBlob productionData = {Content().bytes.data(), Content().productionSize};
const EmbeddedBlob musicModule = {Content().bytes.data() + Content().productionSize,
                                  Content().bytes.size() - Content().productionSize};

char productionTitle[kTitleCapacity];

namespace {
// Fills the title once the content is read (the definitions above come first in this file, so
// they are set up first).
const bool titleRead = [] {
  ProductionRecords records;
  if (DecodeProduction(productionData.data, productionData.size, records, nullptr))
    std::memcpy(productionTitle, records.title.c_str(), std::min<size_t>(records.title.size(), kTitleCapacity - 1));
  return true;
}();
}  // namespace

}  // namespace vantoris
