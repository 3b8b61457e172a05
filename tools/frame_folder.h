// The folder `frames` and `video --frames-dir` write their pictures into. Made when missing (with
// its parents), and removed again, with what the run put there, when the run fails: a refused
// production leaves no empty folder behind. A folder that was there already is never removed.
// Frames of an earlier run that this one will not overwrite are told of in one note, so that a
// folder of mixed runs is not taken for one run's pictures.
#pragma once

#include <functional>
#include <string>

namespace vantoris::tool {

class FrameFolder {
 public:
  FrameFolder() = default;
  FrameFolder(const FrameFolder&) = delete;
  FrameFolder& operator=(const FrameFolder&) = delete;
  ~FrameFolder();  // without Keep: removes the folders Create made

  // False with one line "PATH: ..." in `error`.
  bool Create(const std::string& path, std::string* error);
  // The run succeeded: the folder stays.
  void Keep() { made_.clear(); }
  // "PATH holds N frames (frame_*.png) of an earlier run that this one does not write; ..." for the
  // frames whose names `written` rejects, or empty when there are none.
  std::string EarlierFramesNote(const std::function<bool(const std::string& name)>& written) const;

 private:
  std::string path_;
  std::string made_;  // the topmost folder Create made; empty when it made none
};

}  // namespace vantoris::tool
