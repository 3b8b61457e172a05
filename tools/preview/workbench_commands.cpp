/*
 * Splits a --keys line at white space and accepts it only if a table knows its first word and the
 * number of words after it.
 */
#include "preview/workbench_commands.h"

#include <sstream>

namespace vantoris::preview {

namespace {

struct Verb {
  const char* name;
  int words;
  const char* usage;
};

// Workbench::HandleCommand indexes words by these counts, so a changed count or a new verb needs
// its branch there to match.
constexpr Verb kVerbs[] = {
    {"at", 1, "at POSITION"},      {"loop", 2, "loop FROM TO"}, {"mute", 1, "mute LINE"},
    {"solo", 1, "solo LINE"},      {"unmute", 0, "unmute"},     {"strip", 0, "strip"},
    {"view", 2, "view FROM TO"},
    {"inspect", 1, "inspect texture:NAME, page:NAME, object:NAME, next, previous or off"},
    {"wireframe", 0, "wireframe"},  {"normals", 0, "normals"},
    {"fly", 0, "fly"},              {"fly-key", 0, "fly-key"},
    {"fly-move", 3, "fly-move FORWARD RIGHT UP"}, {"fly-turn", 2, "fly-turn YAW PITCH"},
};

}  // namespace

std::optional<WorkbenchCommand> ParseWorkbenchCommand(const std::string& line, std::string* why) {
  std::istringstream in(line);
  WorkbenchCommand command;
  in >> command.verb;
  for (std::string word; in >> word;) command.words.push_back(word);
  for (const Verb& verb : kVerbs) {
    if (command.verb != verb.name) continue;
    // The count must match exactly: "loop 4:0" is refused with the usage text, and so is "strip
    // on".
    if (static_cast<int>(command.words.size()) == verb.words) return command;
    if (why) *why = "'" + line + "' is not " + verb.usage;
    return std::nullopt;
  }
  // A blank line ends here too, as its empty verb matches no name.
  if (why) *why = "'" + line + "' is not a key name or a command";
  return std::nullopt;
}

}  // namespace vantoris::preview
