// Checking that an encoder really finished an MP4 file: an encoder can report a failed write (a
// full disk while it writes the index) and still exit with success, leaving a file that no player
// can open. The file's top-level boxes must be whole, start with `ftyp` and hold the index (`moov`)
// and the media (`mdat`); where ffprobe is installed it also counts the streams' packets.
#pragma once

#include <cstdint>
#include <string>

namespace vantoris {

// False with one line in `error` when the file is not a whole MP4 file.
bool CheckMp4Boxes(const std::string& path, std::string* error);

struct Mp4Expectation {
  int64_t videoFrames = 0;
  bool sound = false;
};

// CheckMp4Boxes, then (when `ffprobe` runs) the number of video packets and whether there is a
// sound stream.
bool CheckMp4File(const std::string& path, const Mp4Expectation& expected, const std::string& ffprobe,
                  std::string* error);

}  // namespace vantoris
