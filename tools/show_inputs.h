// What the commands read, each file taken for what it holds rather than decoded as bytes: the music
// (an XM module, or a score composed in memory as `compose` would) and the production (a blob,
// checked, or a YAML source compiled in memory against that music as `compile` would). Without a
// file, the show's own music and production, built into the tool.
//
// Times on the command line are written as the production source writes them: clock milliseconds
// or musical positions ("4:0", "2:32+3"), which land on the clock value at which the music's player
// reaches them. The music's position map is made only when a position is used.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "authoring/music_clock.h"
#include "authoring/production_compiler.h"
#include "headless_show.h"

namespace vantoris::tool {

enum class FileKind { kModule, kScore, kSource, kBlob, kOther };

// By content where it tells (an XM's magic, a blob's first byte, control bytes that no text holds:
// some other kind of file), else by the name's extension (.yaml, .yml, .score), else by the first
// statement (a score's ';' comments and bare words).
FileKind KindOfFile(const std::string& path, const std::vector<uint8_t>& bytes);
// "an XM module", "a score", "a YAML source", "a production blob", "neither a production nor music".
const char* KindName(FileKind kind);

struct MusicInput {
  std::vector<uint8_t> module;  // the XM bytes
  std::string name;             // for messages: the file, or "the embedded module"
  bool given = false;           // a file was named
  std::unique_ptr<MusicClock> clock;  // made on first use (ClockOf)
};

// `path` empty: the embedded module. A score is composed; a production file is refused by its kind.
// False after printing one line.
bool LoadMusicInput(const char* command, const std::string& path, MusicInput* music);
// The music's position map, built once. Null after printing one line when the module cannot play.
const MusicClock* ClockOf(const char* command, MusicInput& music);

// `path` empty: the embedded production. A source is compiled against `music` (its messages printed
// as `compile` prints them, warnings included), a blob is checked; a module or score is refused by
// its kind. False after printing the reason.
bool LoadProductionInput(const char* command, const std::string& path, MusicInput& music, ProductionSource* source);

// The loop length and end the production states (the defaults when it states none).
ShowLength LengthOf(const ProductionSource& source);

// Compiles a source's text as `compile` does: musical positions timed by `clock` (null: none can be
// used), every diagnostic printed on stderr as "FILE:LINE:COLUMN: ...", a flood of alike ones
// counted, and the note that the show's own music times them when no module was given. True when it
// compiled; `warnings` counts the warnings.
bool CompileSourceText(const char* command, const std::string& path, const std::vector<uint8_t>& text,
                       const MusicClock* clock, bool moduleGiven, CompiledProduction* out, int* warnings,
                       FILE* messages = stderr);

// A time argument: clock milliseconds (0 to 2^31 - 1) or a musical position of `music`. False with
// one line in `error` ("--at: '...' is not ...").
bool ParseClockTime(const char* command, const std::string& option, const std::string& text, MusicInput& music,
                    int* ms, std::string* error);

}  // namespace vantoris::tool
