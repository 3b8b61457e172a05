/*
 * Converts YAML nodes into checked values and collects a diagnostic at the node's place for what
 * does not fit. A failed conversion yields nullopt or false and reading can go on, so one run can
 * report many mistakes; HasErrors tells afterwards whether the result may be used. Integers go
 * through ParseInteger and decimals through Number, while the byte and colour readers first look
 * at how the scalar is written to choose between the two. Reals end in RoundReal, which fits them
 * to the stored width.
 */
#include "authoring/source_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "loader/data_reader.h"
#include "loader/production_records.h"

namespace vantoris {

namespace {

std::string ToText(int64_t v) { return std::to_string(v); }

// The whole text must be a number, and out is written only on success. Base 0 lets strtoll take
// the 0x form as well as decimal.
bool ParseInteger(const std::string& s, int64_t& out) {
  if (s.empty()) return false;
  const char* begin = s.c_str();
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(begin, &end, 0);
  if (errno != 0 || *end != '\0') return false;
  // strtoll takes a leading 0 as octal; the source means decimal there.
  size_t digits = (begin[0] == '-' || begin[0] == '+') ? 1 : 0;
  if (s.size() > digits + 1 && s[digits] == '0' && s[digits + 1] != 'x' && s[digits + 1] != 'X') {
    v = std::strtoll(begin, &end, 10);
    if (*end != '\0') return false;
  }
  out = v;
  return true;
}

}  // namespace

std::string SourceDiagnostic::ToString(const std::string& file) const {
  std::string text = file;
  if (line > 0) text += ":" + std::to_string(line) + ":" + std::to_string(column);
  text += severity == kError ? ": error: " : ": warning: ";
  return text + message;
}

void SourceReader::Error(const YAML::Mark& mark, const std::string& message) {
  // YAML marks count from 0, diagnostics from 1. The library's null mark holds -1 and so becomes
  // 0, the unknown place.
  diagnostics.push_back({SourceDiagnostic::kError, mark.line + 1, mark.column + 1, message});
}

void SourceReader::Warning(const YAML::Mark& mark, const std::string& message) {
  diagnostics.push_back({SourceDiagnostic::kWarning, mark.line + 1, mark.column + 1, message});
}

// Warnings alone do not count.
bool SourceReader::HasErrors() const {
  for (const SourceDiagnostic& d : diagnostics)
    if (d.severity == SourceDiagnostic::kError) return true;
  return false;
}

// The result only says whether the node is a map. Unknown and duplicate keys are recorded as
// errors but still return true, so the caller can go on and find more faults; it must ask
// HasErrors in the end.
bool SourceReader::ExpectMap(const YAML::Node& node, const char* what, const char* const* allowed) {
  if (!node.IsMap()) {
    Error(node, std::string(what) + " must be a map of keys and values");
    return false;
  }
  // Remembers where each key was first seen, so that a duplicate can point back to it.
  std::map<std::string, YAML::Mark> seen;
  for (const auto& item : node) {
    const std::string key = item.first.Scalar();
    // The YAML reader keeps the first of two equal keys and drops the second without a word.
    auto [first, fresh] = seen.emplace(key, item.first.Mark());
    if (!fresh)
      Error(item.first, "duplicate key '" + key + "' in " + what + " (first at line " +
                            std::to_string(first->second.line + 1) + "); only one value can hold");
    bool known = false;
    for (const char* const* a = allowed; *a; ++a) known |= key == *a;
    if (!known) Error(item.first, "unknown key '" + key + "' in " + what);
  }
  return true;
}

bool SourceReader::ExpectList(const YAML::Node& node, const char* what) {
  if (!node.IsSequence()) {
    Error(node, std::string(what) + " must be a list");
    return false;
  }
  return true;
}

// Both limits are inclusive. A number too large for 64 bits fails in ParseInteger, so it is
// reported as not an integer instead of out of range.
std::optional<int64_t> SourceReader::Integer(const YAML::Node& node, int64_t low, int64_t high, const char* what) {
  int64_t v = 0;
  if (!node.IsScalar() || !ParseInteger(node.Scalar(), v)) {
    Error(node, std::string(what) + " must be an integer");
    return std::nullopt;
  }
  if (v < low || v > high) {
    Error(node, std::string(what) + " " + ToText(v) + " is outside " + ToText(low) + " to " + ToText(high));
    return std::nullopt;
  }
  return v;
}

std::optional<double> SourceReader::Number(const YAML::Node& node, const char* what) {
  if (node.IsScalar()) {
    const std::string& s = node.Scalar();
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // For an empty text strtod stops at once on the terminator, which would pass for a complete
    // number, hence the separate test. The finite test refuses the "inf" and "nan" that strtod
    // accepts.
    if (!s.empty() && *end == '\0' && std::isfinite(v)) return v;
  }
  Error(node, std::string(what) + " must be a number");
  return std::nullopt;
}

// The !f32 form keeps an exact bit pattern and is refused if it needs more bytes than realSize; a
// plain number is rounded to fit instead.
std::optional<float> SourceReader::Real(const YAML::Node& node, int realSize, const char* what) {
  if (node.Tag() == "!f32") {
    int64_t bits = 0;
    if (!node.IsScalar() || !ParseInteger(node.Scalar(), bits) || bits < 0 || bits > 0xFFFFFFFFll) {
      Error(node, std::string(what) + ": !f32 takes the float's 32 bits as one hexadecimal number");
      return std::nullopt;
    }
    const uint32_t pattern = static_cast<uint32_t>(bits);
    float value;
    // Copying the bytes reinterprets the pattern as a float without a numeric conversion.
    std::memcpy(&value, &pattern, sizeof value);
    // With 3-byte reals, 0x3F800001 loses its last byte and no longer equals itself, so it is
    // refused. NaN is exempt because it compares unequal even to itself.
    if (TruncateReal(value, realSize) != value && !std::isnan(value)) {
      Error(node, std::string(what) + ": the bits 0x" + node.Scalar() + " do not fit " + std::to_string(realSize) +
                      "-byte reals");
      return std::nullopt;
    }
    return value;
  }
  std::optional<double> v = Number(node, what);
  if (!v) return std::nullopt;
  // The limit lies just under the largest float (about 3.4028e38), so the conversion cannot turn a
  // finite number into infinity.
  if (std::fabs(*v) > 3.4e38) {
    Error(node, std::string(what) + " is too large for a real");
    return std::nullopt;
  }
  return RoundReal(*v, realSize);
}

// Only these lower-case spellings count; "True" or "1" is an error.
std::optional<bool> SourceReader::Bool(const YAML::Node& node, const char* what) {
  if (node.IsScalar()) {
    const std::string& s = node.Scalar();
    if (s == "true" || s == "yes" || s == "on") return true;
    if (s == "false" || s == "no" || s == "off") return false;
  }
  Error(node, std::string(what) + " must be true or false");
  return std::nullopt;
}

std::optional<std::string> SourceReader::String(const YAML::Node& node, const char* what) {
  if (node.IsScalar()) return node.Scalar();
  Error(node, std::string(what) + " must be a text");
  return std::nullopt;
}

// The spelling picks the scale: "1" is the byte 1, but "1.0" is 255, and "0.5" gives 127.5,
// rounded to 128.
std::optional<uint8_t> SourceReader::FractionByte(const YAML::Node& node, const char* what) {
  if (!node.IsScalar()) {
    Error(node, std::string(what) + " must be a number");
    return std::nullopt;
  }
  if (LooksFractional(node.Scalar())) {
    std::optional<double> v = Number(node, what);
    if (!v) return std::nullopt;
    if (*v < 0.0 || *v > 1.0) {
      Error(node, std::string(what) + " " + node.Scalar() + " is outside 0.0 to 1.0");
      return std::nullopt;
    }
    return static_cast<uint8_t>(std::lround(*v * 255.0));
  }
  std::optional<int64_t> v = Integer(node, 0, 255, what);
  if (!v) return std::nullopt;
  return static_cast<uint8_t>(*v);
}

// On false, out may already be partly written, so callers must not use it then.
bool SourceReader::Color(const YAML::Node& node, int count, uint8_t* out, const char* what) {
  if (node.IsScalar() && !node.Scalar().empty() && node.Scalar()[0] == '#') {
    const std::string& s = node.Scalar();
    const size_t digits = s.size() - 1;
    // Six digits suffice for four components, as alpha has a default. Eight digits pass here for
    // three components too, but the test after the loop refuses them.
    if ((digits == 6 || digits == 8) && static_cast<int>(digits / 2) >= count - (count == 4 ? 1 : 0)) {
      // Alpha starts opaque and is replaced only when the text has a fourth pair: "#ff8000" gives
      // 255, 128, 0, 255.
      uint8_t bytes[4] = {0, 0, 0, 255};
      bool ok = true;
      for (size_t i = 0; i < digits / 2; ++i) {
        char pair[3] = {s[1 + 2 * i], s[2 + 2 * i], 0};
        char* end = nullptr;
        long v = std::strtol(pair, &end, 16);
        // strtol alone would take a sign or leading space, such as "+f", so both characters are
        // checked as hex digits.
        ok &= *end == '\0' && std::isxdigit(static_cast<unsigned char>(pair[0])) &&
              std::isxdigit(static_cast<unsigned char>(pair[1]));
        bytes[i] = static_cast<uint8_t>(v);
      }
      if (ok && (count == 4 || digits == 6)) {
        for (int i = 0; i < count; ++i) out[i] = bytes[i];
        return true;
      }
    }
    Error(node, std::string(what) + " '" + s + "' is not #rrggbb" + (count == 4 ? " or #rrggbbaa" : ""));
    return false;
  }
  // A four-component colour may leave out alpha, which is then opaque.
  if (count == 4 && node.IsSequence() && node.size() == 3) {
    // Alpha is set here because the loop below, with count lowered to 3, no longer reaches it.
    out[3] = 255;
    count = 3;
  }
  if (!node.IsSequence() || static_cast<int>(node.size()) != count) {
    Error(node, std::string(what) + " must be a list of " + std::to_string(count) +
                    " components (0 to 255, or 0.0 to 1.0) or \"#rrggbb" + (count == 4 ? "aa" : "") + "\"");
    return false;
  }
  // One fractional component puts the whole list on the 0 to 1 scale: [1, 0.5, 0] becomes 255,
  // 128, 0, while [1, 0, 0] stays 1, 0, 0.
  bool fractional = false;
  for (const auto& c : node) fractional |= c.IsScalar() && LooksFractional(c.Scalar());
  bool ok = true;
  // The loop goes on after a bad component so that each one gets its own message.
  for (int i = 0; i < count; ++i) {
    const YAML::Node c = node[i];
    if (fractional) {
      std::optional<double> v = Number(c, what);
      if (v && (*v < 0.0 || *v > 1.0)) {
        Error(c, std::string(what) + " component " + c.Scalar() + " is outside 0.0 to 1.0");
        v.reset();
      }
      if (v) out[i] = static_cast<uint8_t>(std::lround(*v * 255.0));
      ok &= v.has_value();
    } else {
      std::optional<int64_t> v = Integer(c, 0, 255, what);
      if (v) out[i] = static_cast<uint8_t>(*v);
      ok &= v.has_value();
    }
  }
  return ok;
}

// The length must match exactly. Elements that convert are written even when another fails, so out
// is complete only on true.
bool SourceReader::Reals(const YAML::Node& node, int count, int realSize, float* out, const char* what) {
  if (!node.IsSequence() || static_cast<int>(node.size()) != count) {
    Error(node, std::string(what) + " must be a list of " + std::to_string(count) + " numbers");
    return false;
  }
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    std::optional<float> v = Real(node[i], realSize, what);
    if (v) out[i] = *v;
    ok &= v.has_value();
  }
  return ok;
}

bool LooksFractional(const std::string& scalar) {
  // Hexadecimal digits include E, so without this test 0x1E would look like a number with an
  // exponent.
  if (scalar.size() > 1 && scalar[0] == '0' && (scalar[1] == 'x' || scalar[1] == 'X')) return false;
  return scalar.find_first_of(".eE") != std::string::npos;
}

// Example with realSize 2, where floats near 1 are 1/128 apart: 1.005 lies between 1.0 and
// 1.0078125 and is nearer to the second, so that is returned.
float RoundReal(double value, int realSize) {
  const float nearest = static_cast<float>(value);
  if (realSize >= 4) return nearest;
  // The two candidates around the value: its truncation toward zero and the next pattern away.
  const float low = TruncateReal(nearest, realSize);
  // One more in the stored pattern is the next larger magnitude, for negative values too, because
  // the sign is a separate bit.
  uint32_t stored = StoredFromReal(low, realSize);
  const float high = RealFromStored(stored + 1, realSize);
  // Past the largest finite value the next pattern is infinity, so the lower candidate stands.
  if (!std::isfinite(high)) return low;
  // Distances are measured from the original double, not from the float already rounded once. A
  // tie goes to low, toward zero.
  return std::fabs(value - static_cast<double>(high)) < std::fabs(value - static_cast<double>(low)) ? high : low;
}

}  // namespace vantoris
