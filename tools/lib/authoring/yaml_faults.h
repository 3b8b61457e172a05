// Plain words for the YAML faults an author makes most, found by a scan of the text itself: a tab
// in the indentation, a line indented to no level of the lines above it, a bracket or quote that
// is never closed (told at the line where it opened). The YAML reader's own messages name the
// place where it gave up ("end of sequence not found"), often lines after the cause; the compiler
// asks this scan first when the reader fails.
#pragma once

#include <optional>
#include <string>

namespace vantoris {

struct YamlFault {
  int line = 0;    // 1-based
  int column = 0;  // 1-based
  std::string message;
};

// The first such fault in `text`, if the scan finds one.
std::optional<YamlFault> FindYamlFault(const std::string& text);

}  // namespace vantoris
