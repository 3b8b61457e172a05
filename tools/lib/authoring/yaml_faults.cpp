#include "authoring/yaml_faults.h"

#include <vector>

namespace vantoris {

namespace {

struct Open {
  char bracket;
  int line, column;
};

std::string LevelList(const std::vector<int>& levels) {
  std::string list;
  for (int level : levels) list += (list.empty() ? "" : ", ") + std::to_string(level);
  return list;
}

// Whether a bracket or quote at this point begins a value (rather than sitting inside a plain
// scalar such as `text: it's`): at the start of the line's content or after ':', '-', ',', '[', '{'
// and a space.
bool StartsValue(const std::string& line, size_t i, int flowDepth) {
  size_t k = i;
  while (k > 0 && line[k - 1] == ' ') --k;
  if (k == 0) return true;
  const char before = line[k - 1];
  if (flowDepth > 0 && (before == ',' || before == '[' || before == '{' || before == ':')) return true;
  return (before == ':' || before == '-' || before == '?') && k < i;
}

}  // namespace

std::optional<YamlFault> FindYamlFault(const std::string& text) {
  std::vector<Open> open;           // unclosed brackets and quotes, innermost last
  std::vector<int> levels{0};       // indentation of the block levels that enclose the line
  bool blockScalar = false;         // inside a | or > block: lines are text
  int blockIndent = 0;
  size_t start = 0;
  for (int lineNo = 1; start <= text.size(); ++lineNo) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    const bool blank = indent == line.size() || line[indent] == '#' || line[indent] == '\r';
    if (blockScalar) {
      if (blank || static_cast<int>(indent) > blockIndent) continue;
      blockScalar = false;
    }
    if (indent < line.size() && line[indent] == '\t')
      return YamlFault{lineNo, static_cast<int>(indent) + 1,
                       "a tab in the indentation; YAML indents with spaces only"};
    if (blank) continue;
    const bool inQuote = !open.empty() && (open.back().bracket == '"' || open.back().bracket == '\'');
    if (open.empty()) {
      // Block structure: a line may go deeper than the one above, or back to a level above it.
      const int column = static_cast<int>(indent);
      bool popped = false;
      while (levels.size() > 1 && levels.back() > column) {
        levels.pop_back();
        popped = true;
      }
      if (popped && levels.back() != column) {
        std::vector<int> shown(levels);
        return YamlFault{lineNo, column + 1,
                         "this line is indented by " + std::to_string(column) +
                             " spaces, which matches no level of the lines above it (" + LevelList(shown) +
                             "); indent it like the key or '-' it belongs with"};
      }
      if (levels.back() < column) levels.push_back(column);
      // Each "- " opens a level at the content after it.
      for (size_t k = indent; k + 1 < line.size() && line[k] == '-' && line[k + 1] == ' ';) {
        k += 2;
        while (k < line.size() && line[k] == ' ') ++k;
        levels.push_back(static_cast<int>(k));
      }
    }
    for (size_t i = inQuote ? 0 : indent; i < line.size(); ++i) {
      const char c = line[i];
      if (!open.empty() && open.back().bracket == '"') {
        if (c == '\\') ++i;
        else if (c == '"') open.pop_back();
        continue;
      }
      if (!open.empty() && open.back().bracket == '\'') {
        if (c == '\'' && i + 1 < line.size() && line[i + 1] == '\'') ++i;
        else if (c == '\'') open.pop_back();
        continue;
      }
      if (c == '#' && (i == 0 || line[i - 1] == ' ')) break;
      const int flowDepth = static_cast<int>(open.size());
      if ((c == '"' || c == '\'') && StartsValue(line, i, flowDepth)) {
        open.push_back({c, lineNo, static_cast<int>(i) + 1});
      } else if ((c == '[' || c == '{') && (flowDepth > 0 || StartsValue(line, i, 0))) {
        open.push_back({c, lineNo, static_cast<int>(i) + 1});
      } else if ((c == ']' || c == '}') && flowDepth > 0) {
        const char expected = open.back().bracket == '[' ? ']' : '}';
        if (c != expected)
          return YamlFault{lineNo, static_cast<int>(i) + 1,
                           std::string("'") + c + "' closes the '" + open.back().bracket + "' opened at line " +
                               std::to_string(open.back().line) + " column " + std::to_string(open.back().column) +
                               "; a '" + expected + "' is missing before it"};
        open.pop_back();
      } else if ((c == '|' || c == '>') && flowDepth == 0 && StartsValue(line, i, 0)) {
        blockScalar = true;
        blockIndent = static_cast<int>(indent);
        break;
      }
    }
    // A '- ' or 'key:' line at the indentation of the lines around an open bracket means the
    // bracket was left open above it.
    if (!open.empty() && open.back().bracket != '"' && open.back().bracket != '\'' && open.back().line < lineNo &&
        indent + 1 < line.size() && line[indent] == '-' && line[indent + 1] == ' ')
      break;
    if (end == text.size()) break;
  }
  if (open.empty()) return std::nullopt;
  const Open& o = open.back();
  const bool quote = o.bracket == '"' || o.bracket == '\'';
  const char closer = o.bracket == '[' ? ']' : o.bracket == '{' ? '}' : o.bracket;
  return YamlFault{o.line, o.column,
                   std::string(quote ? "the quoted text opened here is never closed (a " : "the '") +
                       (quote ? std::string(1, o.bracket) + " is missing)" :
                                std::string(1, o.bracket) + "' opened here is never closed (a '" + closer +
                                    "' is missing)")};
}

}  // namespace vantoris
