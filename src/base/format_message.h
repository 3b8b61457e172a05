// printf-style formatting into a std::string, for messages (one call instead of a chain of appends).
#pragma once

#include <string>

namespace vantoris {

std::string FormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vantoris
