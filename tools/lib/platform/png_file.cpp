/*
 * Reads and writes RGBA PNG files with libpng, doing its own temporary file and rename. WritePng
 * has libpng write beside the target and renames only after success, so an existing picture stays
 * until the new one is complete. When the write or the rename fails, the temporary is removed.
 */
#include "platform/png_file.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vantoris {

namespace {

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error) {
  if (width <= 0 || height <= 0) return Fail(error, path + ": cannot write an empty image");
  // The same folder keeps the rename within one file system. The process id keeps two programs
  // apart, but two threads writing the same path would share this name.
  const std::string temporary = path + ".partial-" + std::to_string(getpid());
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, temporary.c_str(), 0, rgba, 0, nullptr)) {
    const std::string reason = image.message[0] ? image.message : "write failed";
    png_image_free(&image);
    std::remove(temporary.c_str());
    return Fail(error, path + ": cannot write PNG (" + reason + ")");
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    // Read before std::remove, which may overwrite errno.
    const std::string reason = std::strerror(errno);
    std::remove(temporary.c_str());
    return Fail(error, path + ": cannot write PNG (" + reason + ")");
  }
  return true;
}

bool ReadPng(const std::string& path, PngImage* result, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return Fail(error, path + ": cannot read PNG (" + image.message + ")");
  // Chosen after the header is read and before the buffer is sized; libpng converts other pixel
  // formats to it.
  image.format = PNG_FORMAT_RGBA;
  result->width = static_cast<int>(image.width);
  result->height = static_cast<int>(image.height);
  result->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  // No background colour is needed because the alpha channel is kept.
  if (!png_image_finish_read(&image, nullptr, result->rgba.data(), 0, nullptr)) {
    const std::string reason = image.message;
    png_image_free(&image);
    return Fail(error, path + ": cannot read PNG (" + reason + ")");
  }
  return true;
}

}  // namespace vantoris
