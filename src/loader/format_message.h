// printf-style formatting into a std::string, for the loader's messages.
#pragma once

#include <string>

namespace vantoris {

std::string FormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vantoris
