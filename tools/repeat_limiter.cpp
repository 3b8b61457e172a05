/*
 * Reduces each message to a kind by replacing its numbers, so that Admit can count alike messages
 * and PrintSummary can report how many each kind had beyond the limit.
 */
#include "repeat_limiter.h"

#include <cctype>

namespace vantoris::tool {

namespace {

std::string KindOf(const std::string& message) {
  std::string key;
  for (size_t i = 0; i < message.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(message[i]))) {
      // A run of digits becomes one '#', so "page 7" and "page 123" both give "page #".
      if (key.empty() || key.back() != '#') key += '#';
    } else {
      key += message[i];
    }
  }
  return key;
}

}  // namespace

bool RepeatLimiter::Admit(const std::string& message) {
  Kind& kind = kinds_[KindOf(message)];
  if (kind.seen++ == 0) kind.example = message;
  return kind.seen <= kShownPerKind;
}

void RepeatLimiter::PrintSummary(const char* command, FILE* out) const {
  for (const auto& [key, kind] : kinds_) {
    if (kind.seen <= kShownPerKind) continue;
    std::fprintf(out, "vantoris-tool %s: %d more like \"%s\" not shown\n", command, kind.seen - kShownPerKind,
                 kind.example.c_str());
  }
}

}  // namespace vantoris::tool
