// Running a comparison program (the shared wavcmp.py) and reading its "name=value" figures, for the
// tests that hold our renders against an independent player's.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantoris::test {

// Everything the command prints on standard output ("" when it cannot be started).
inline std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

// The value printed as "name=value", or NaN when it is missing (so every bound on it fails).
inline double Field(const std::string& text, const std::string& name) {
  const size_t at = text.find(name + "=");
  if (at == std::string::npos) return NAN;
  return std::strtod(text.c_str() + at + name.size() + 1, nullptr);  // "nan" reads as NaN
}

}  // namespace vantoris::test
