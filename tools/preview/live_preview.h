// vantoris-tool preview: the show played live in its own window with its music, rebuilt and
// swapped in at the same place whenever one of its files is saved.
//
//   drawing thread   window, keys, mouse, the show's frames (DrawShowFrame at the music's clock,
//                    off screen: window_canvas.h), then over them in the window's own pass the
//                    overlay and the workbench (workbench.h: timeline strip, mute and solo,
//                    inspector, fly camera); takes finished builds and swaps them in (texture
//                    painting, meshes, display lists, or only what a save changed: reload_plan.h;
//                    the music played again up to the same clock)
//   build thread     compiles the production source and composes the score (show_builder.h)
//   watch thread     inotify on the folders of every file the last build read (file_watcher.h)
//   music thread     the show's own mixing thread, one per song played (preview_music.h)
//   key thread       --keys: key names and workbench commands from standard input (transport_keys.h)
#pragma once

#include <string>

#include "preview/show_builder.h"

namespace vantoris::preview {

struct PreviewOptions {
  PreviewInputs inputs;
  std::string at;  // start: milliseconds or a musical position; empty for 0
  int width = 640;
  int height = 480;
  bool status = false;  // one line per reload and per seek on stdout
  bool keys = false;    // transport keys from standard input
  bool clean = false;   // the show's picture alone: no strip, messages or panel drawn
  std::string inspect;  // start inspecting this ("texture:stone", "object:core"); empty: the show
};

// Runs until Escape or the window is closed. Returns the exit status; failures have been reported
// on stderr in one line.
int RunPreview(const PreviewOptions& options);

}  // namespace vantoris::preview
