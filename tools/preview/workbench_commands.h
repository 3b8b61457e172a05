// The workbench's --keys lines beside the transport keys' names, one a line:
//   at 4:0 | at 12063        go to a position (musical, as the compiler reads it, or milliseconds)
//   loop 4:0 5:0             the loop stretch between two positions
//   mute LINE | solo LINE    mute (or solo) the timeline entry written at that line of the source
//                            (without a source, the entry's number); again to undo
//   unmute                   no entry muted and none solo
//   strip                    show or hide the timeline strip
//   view FROM TO             the strip shows that stretch of the run across its width
//   inspect texture:NAME | inspect page:NAME | inspect object:NAME | inspect object:SCENE/NAME
//   inspect next | inspect previous | inspect off
//                            one texture, page or mesh alone (inspector.h)
//   wireframe | normals      the inspected mesh's edges and normals on or off
//   fly                      the fly camera on or off (fly_camera.h)
//   fly-move F R U           move it forward, right and up by scene units
//   fly-turn YAW PITCH       turn it by degrees
//   fly-key                  print the view as a camera key (and copy it)
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantoris::preview {

struct WorkbenchCommand {
  std::string verb;                // "at", "mute", ...
  std::vector<std::string> words;  // what follows it
};

// Splits a line into a command the workbench knows; nullopt (with the reason) for anything else.
std::optional<WorkbenchCommand> ParseWorkbenchCommand(const std::string& line, std::string* why);

}  // namespace vantoris::preview
