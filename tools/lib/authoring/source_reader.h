// Reading the production source's YAML: diagnostics with line and column, and checked conversions
// of scalars (integers in a range, reals, booleans, names) that report what is wrong where.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <yaml-cpp/yaml.h>

namespace vantoris {

struct SourceDiagnostic {
  enum Severity { kWarning, kError };
  Severity severity = kError;
  int line = 0;    // 1-based; 0 when the place is unknown
  int column = 0;  // 1-based
  std::string message;
  // "FILE:LINE:COLUMN: error: MESSAGE"
  std::string ToString(const std::string& file) const;
};

class SourceReader {
 public:
  std::vector<SourceDiagnostic> diagnostics;

  void Error(const YAML::Mark& mark, const std::string& message);
  void Warning(const YAML::Mark& mark, const std::string& message);
  void Error(const YAML::Node& node, const std::string& message) { Error(node.Mark(), message); }
  bool HasErrors() const;

  // `node` must be a map whose keys are all in `allowed` (null-terminated list); reports others.
  bool ExpectMap(const YAML::Node& node, const char* what, const char* const* allowed);
  bool ExpectList(const YAML::Node& node, const char* what);

  // Scalars. Each reports a fault at the node and returns nullopt.
  std::optional<int64_t> Integer(const YAML::Node& node, int64_t low, int64_t high, const char* what);
  std::optional<double> Number(const YAML::Node& node, const char* what);
  // A real as stored: a number rounded to the nearest value with realSize bytes, or "!f32 0xBITS"
  // (the float's 32 bits) for any exact pattern, including NaN and infinities.
  std::optional<float> Real(const YAML::Node& node, int realSize, const char* what);
  std::optional<bool> Bool(const YAML::Node& node, const char* what);
  std::optional<std::string> String(const YAML::Node& node, const char* what);
  // A fraction byte: an integer 0..255, or a number with a decimal point 0.0..1.0 (times 255,
  // rounded).
  std::optional<uint8_t> FractionByte(const YAML::Node& node, const char* what);
  // A colour: a list of `count` components (all integers 0..255, or any with a decimal point:
  // all 0..1), or "#rrggbb" / "#rrggbbaa".
  bool Color(const YAML::Node& node, int count, uint8_t* out, const char* what);
  bool Reals(const YAML::Node& node, int count, int realSize, float* out, const char* what);
};

// Whether a scalar is written as a decimal fraction ("0.5", "1.", "2e-3"), not an integer.
bool LooksFractional(const std::string& scalar);

// The float nearest `value` among those whose low bytes beyond realSize are zero.
float RoundReal(double value, int realSize);

}  // namespace vantoris
