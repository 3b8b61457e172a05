#include "authoring/yaml_faults.h"

#include <vector>

namespace vantoris {

namespace {

struct Open {
  char bracket;  // [ { " or '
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

// A block line "key: value" whose value is given on the line itself (not a nested block below it).
bool GivesItsValue(const std::string& line, size_t indent) {
  size_t k = indent;
  while (k + 1 < line.size() && line[k] == '-' && line[k + 1] == ' ') k += 2;
  const size_t colon = line.find(": ", k);
  if (colon == std::string::npos || line[k] == '"' || line[k] == '\'' || line[k] == '{' || line[k] == '[') return false;
  size_t v = colon + 2;
  while (v < line.size() && line[v] == ' ') ++v;
  return v < line.size() && line[v] != '#' && line[v] != '|' && line[v] != '>' && line[v] != '&';
}

// Whether a line is a key of a map or an entry of a list (not the continuation of a text).
bool IsKeyOrEntry(const std::string& line, size_t indent) {
  if (indent + 1 < line.size() && line[indent] == '-' && line[indent + 1] == ' ') return true;
  return line.find(": ", indent) != std::string::npos || (!line.empty() && line.back() == ':');
}

class Scanner {
 public:
  std::optional<YamlFault> Run(const std::string& text);

 private:
  std::optional<YamlFault> Block(const std::string& line, size_t indent, int lineNo);
  std::optional<YamlFault> Flow(const std::string& line, size_t from, int lineNo);
  std::optional<YamlFault> Unclosed() const;

  std::vector<Open> open_;     // unclosed brackets and quotes, innermost last
  std::vector<int> levels_{0};  // indentation of the block levels that enclose the line
  bool blockScalar_ = false;   // inside a | or > block: lines are text
  int blockIndent_ = 0;
  int valueGiven_ = 0;         // the last block line, when it was "key: value" (its number), else 0
  int valueIndent_ = 0;
};

// Block structure: a line may go deeper than the one above it, or back to a level above it.
std::optional<YamlFault> Scanner::Block(const std::string& line, size_t indent, int lineNo) {
  const int column = static_cast<int>(indent);
  bool popped = false;
  while (levels_.size() > 1 && levels_.back() > column) {
    levels_.pop_back();
    popped = true;
  }
  if (popped && levels_.back() != column)
    return YamlFault{lineNo, column + 1,
                     "this line is indented by " + std::to_string(column) +
                         " spaces, which matches no level of the lines above it (" + LevelList(levels_) +
                         "); indent it like the key or '-' it belongs with"};
  if (valueGiven_ && column > valueIndent_ && IsKeyOrEntry(line, indent))
    return YamlFault{lineNo, column + 1,
                     "this line is indented deeper than line " + std::to_string(valueGiven_) +
                         ", whose key already has its value; indent it like that key, or leave that value out"};
  if (levels_.back() < column) levels_.push_back(column);
  // Each "- " opens a level at the content after it.
  size_t k = indent;
  while (k + 1 < line.size() && line[k] == '-' && line[k + 1] == ' ') {
    k += 2;
    while (k < line.size() && line[k] == ' ') ++k;
    levels_.push_back(static_cast<int>(k));
  }
  valueGiven_ = GivesItsValue(line, indent) ? lineNo : 0;
  valueIndent_ = static_cast<int>(k);
  return std::nullopt;
}

// Brackets and quotes from `from` on: opened, closed, or closed by the wrong bracket.
std::optional<YamlFault> Scanner::Flow(const std::string& line, size_t from, int lineNo) {
  for (size_t i = from; i < line.size(); ++i) {
    const char c = line[i];
    if (!open_.empty() && open_.back().bracket == '"') {
      if (c == '\\') ++i;
      else if (c == '"') open_.pop_back();
      continue;
    }
    if (!open_.empty() && open_.back().bracket == '\'') {
      if (c == '\'' && i + 1 < line.size() && line[i + 1] == '\'') ++i;
      else if (c == '\'') open_.pop_back();
      continue;
    }
    if (c == '#' && (i == 0 || line[i - 1] == ' ')) break;
    const int flowDepth = static_cast<int>(open_.size());
    if ((c == '"' || c == '\'') && StartsValue(line, i, flowDepth)) {
      open_.push_back({c, lineNo, static_cast<int>(i) + 1});
    } else if ((c == '[' || c == '{') && (flowDepth > 0 || StartsValue(line, i, 0))) {
      open_.push_back({c, lineNo, static_cast<int>(i) + 1});
    } else if ((c == ']' || c == '}') && flowDepth > 0) {
      const char expected = open_.back().bracket == '[' ? ']' : '}';
      if (c != expected)
        return YamlFault{lineNo, static_cast<int>(i) + 1,
                         std::string("'") + c + "' closes the '" + open_.back().bracket + "' opened at line " +
                             std::to_string(open_.back().line) + " column " + std::to_string(open_.back().column) +
                             "; a '" + expected + "' is missing before it"};
      open_.pop_back();
    } else if ((c == '|' || c == '>') && flowDepth == 0 && StartsValue(line, i, 0)) {
      blockScalar_ = true;
      break;
    }
  }
  return std::nullopt;
}

std::optional<YamlFault> Scanner::Unclosed() const {
  if (open_.empty()) return std::nullopt;
  const Open& o = open_.back();
  if (o.bracket == '"' || o.bracket == '\'')
    return YamlFault{o.line, o.column,
                     std::string("the quoted text opened here is never closed (a ") + o.bracket + " is missing)"};
  const char closer = o.bracket == '[' ? ']' : '}';
  return YamlFault{o.line, o.column,
                   std::string("the '") + o.bracket + "' opened here is never closed (a '" + closer + "' is missing)"};
}

std::optional<YamlFault> Scanner::Run(const std::string& text) {
  size_t start = 0;
  for (int lineNo = 1; start <= text.size(); ++lineNo) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    const bool blank = indent == line.size() || line[indent] == '#' || line[indent] == '\r';
    if (blockScalar_) {
      if (blank || static_cast<int>(indent) > blockIndent_) continue;
      blockScalar_ = false;
    }
    if (indent < line.size() && line[indent] == '\t')
      return YamlFault{lineNo, static_cast<int>(indent) + 1, "a tab in the indentation; YAML indents with spaces only"};
    if (blank) continue;
    const bool inQuote = !open_.empty() && (open_.back().bracket == '"' || open_.back().bracket == '\'');
    // A '- ' line while a bracket of an earlier line is open: that bracket was left open above it.
    if (!open_.empty() && !inQuote && indent + 1 < line.size() && line[indent] == '-' && line[indent + 1] == ' ') {
      if (auto fault = Flow(line, indent, lineNo)) return fault;
      if (!open_.empty() && open_.back().line < lineNo) break;
      continue;
    }
    if (open_.empty()) {
      if (auto fault = Block(line, indent, lineNo)) return fault;
      blockIndent_ = static_cast<int>(indent);
    }
    if (auto fault = Flow(line, inQuote ? 0 : indent, lineNo)) return fault;
    if (!open_.empty()) valueGiven_ = 0;  // a flow running on to later lines
    if (end == text.size()) break;
  }
  return Unclosed();
}

}  // namespace

std::optional<YamlFault> FindYamlFault(const std::string& text) { return Scanner().Run(text); }

}  // namespace vantoris
