// PNG files for rendered frames and reference images: 8-bit RGBA, rows top first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantoris {

// Writes through OutputFile (io/output_file.h): a failed write never leaves a partial file
// under the final name. On failure `error` gets one line.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error);

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

bool ReadPng(const std::string& path, PngImage* image, std::string* error);

}  // namespace vantoris
