// Keeps a flood of alike messages readable: the first ten of each kind are shown, the rest counted
// and summarised in one line at the end. Messages are alike when they differ only in their numbers
// (indices, ids, offsets, line and column), e.g. 100,000 pages that all name a missing page.
#pragma once

#include <cstdio>
#include <map>
#include <string>

namespace vantoris::tool {

class RepeatLimiter {
 public:
  static constexpr int kShownPerKind = 10;
  // Whether to print this message; false once ten alike ones have been printed.
  bool Admit(const std::string& message);
  // "vantoris-tool COMMAND: N more messages like the one above not shown" per kind cut short.
  void PrintSummary(const char* command, FILE* out) const;

 private:
  struct Kind {
    int seen = 0;
    std::string example;
  };
  std::map<std::string, Kind> kinds_;
};

}  // namespace vantoris::tool
