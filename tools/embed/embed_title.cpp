// vantoris-embed-title SHOW.bin OUT.cpp: a build step. Writes the production's title (empty when it
// states none) as the constant productionTitle of data/embedded.h, so that the show opens its window
// with the caption at once and prints its --version line without decoding its production first.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "loader/production_format.h"

int main(int argc, char** argv) {
  using namespace vantoris;
  if (argc != 3) {
    std::fprintf(stderr, "usage: vantoris-embed-title SHOW.bin OUT.cpp\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ProductionRecords records;
  ProductionError error;
  if (!in.eof() && !in.good()) {
    std::fprintf(stderr, "vantoris-embed-title: %s: cannot read it\n", argv[1]);
    return 1;
  }
  if (!DecodeProduction(blob.data(), blob.size(), records, &error)) {
    std::fprintf(stderr, "vantoris-embed-title: %s: %s\n", argv[1], error.ToString().c_str());
    return 1;
  }
  std::string literal;
  for (unsigned char c : records.title) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "\\%03o", c);  // every byte escaped: any title is a valid literal
    literal += octal;
  }
  FILE* out = std::fopen(argv[2], "w");
  if (!out) {
    std::fprintf(stderr, "vantoris-embed-title: %s: cannot write it\n", argv[2]);
    return 1;
  }
  std::fprintf(out,
               "// Generated from %s; do not edit.\n#include \"data/embedded.h\"\n\nnamespace vantoris {\n"
               "char productionTitle[kTitleCapacity] = \"%s\";\n}  // namespace vantoris\n",
               argv[1], literal.c_str());
  return std::fclose(out) == 0 ? 0 : 1;
}
