/*
 * Converts between RGBA pixels in memory and PNG files with libpng's simplified API. Writing
 * encodes the whole picture into a byte vector before the output is touched, so an encoding error
 * leaves the old file alone. Reading decodes straight from the file into the caller's PngImage.
 */
#include "io/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "io/output_file.h"

namespace vantoris {

namespace {

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error) {
  // Tested before the casts to unsigned below, where a width of -1 would turn into 4294967295.
  if (width <= 0 || height <= 0) return Fail(error, path + ": cannot write an empty image");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  // Encoded in memory first (asking for the size, then filling), then written as one output file.
  png_alloc_size_t size = 0;
  std::vector<uint8_t> bytes;
  // The row stride of 0 tells libpng that rows are packed, width * 4 bytes each.
  bool encoded = png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr) != 0;
  if (encoded) {
    bytes.resize(size);
    encoded = png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba, 0, nullptr) != 0;
  }
  if (!encoded) {
    const std::string reason = image.message[0] ? image.message : "encoding failed";
    png_image_free(&image);
    return Fail(error, path + ": cannot write PNG (" + reason + ")");
  }
  // The second call sets `size` to the bytes really written, so the vector is trimmed to match.
  bytes.resize(size);
  std::string why;
  // `why` already names the path, so no prefix is added here.
  if (!WriteOutputFile(path, bytes, &why)) return Fail(error, why);
  return true;
}

bool ReadPng(const std::string& path, PngImage* result, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return Fail(error, path + ": cannot read PNG (" + image.message + ")");
  // Makes libpng convert grey, palette or 16-bit files to 8-bit RGBA. It must be set before
  // PNG_IMAGE_SIZE, which computes from it: 640 x 480 gives 1228800 bytes.
  image.format = PNG_FORMAT_RGBA;
  result->width = static_cast<int>(image.width);
  result->height = static_cast<int>(image.height);
  result->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, result->rgba.data(), 0, nullptr)) {
    const std::string reason = image.message;
    png_image_free(&image);
    return Fail(error, path + ": cannot read PNG (" + reason + ")");
  }
  return true;
}

}  // namespace vantoris
