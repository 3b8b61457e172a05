// Reads a music score (the line-based text described in docs/score-format.md) into an XmModule:
// header lines, instruments with envelopes and synthesised or WAV samples, patterns in the
// tracker-style cell text, and the order list. Any fault stops the reading with the file, line,
// column and what is wrong; no partial module is returned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compose/xm_writer.h"

namespace vantoris {

struct ScoreError {
  std::string file;
  int line = 0;    // 1-based; 0 when the fault belongs to the score as a whole
  int column = 0;  // 1-based
  std::string message;
  // "file:line:column: message", or "file: message" without a position.
  std::string Text() const;
};

// `baseDir` is where WAV paths are looked up ("" for the current directory). When `samplesRead` is
// given, the path of every WAV file the score reads (or tries to) is added to it, also on failure.
bool ReadScore(std::string_view text, const std::string& fileName, const std::string& baseDir,
               XmModule& module, ScoreError& error, std::vector<std::string>* samplesRead = nullptr);

// Reads the score file at `path` and returns the finished XM bytes.
bool ComposeScoreFile(const std::string& path, std::vector<uint8_t>& xm, ScoreError& error,
                      std::vector<std::string>* samplesRead = nullptr);

}  // namespace vantoris
