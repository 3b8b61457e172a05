/*
 * Tells what a file holds, then turns it into the two things a command works on: the music as XM
 * bytes and the production as a blob. Music is loaded first, because its clock times the musical
 * positions met later in option values and in a YAML source. Once built, the clock stays in
 * MusicInput, where ClockOf and LoadProductionInput both find it, until LoadMusicInput clears it.
 */
#include "show_inputs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "authoring/production_check.h"
#include "compose/score_reader.h"
#include "data/embedded.h"
#include "io/input_file.h"
#include "loader/production_format.h"
#include "repeat_limiter.h"
#include "tool_commands.h"

namespace vantoris::tool {

namespace {

constexpr char kXmMagic[] = "Extended Module: ";

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// The first statement of a text file: a score comments with ';' and starts with bare words, a YAML
// source comments with '#' and starts with a key.
FileKind KindOfText(const std::vector<uint8_t>& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    if (i >= bytes.size()) break;
    if (bytes[i] == ';') return FileKind::kScore;
    if (bytes[i] == '#' || bytes[i] == '-' || bytes[i] == '{') return FileKind::kSource;
    // The first word decides by what ends it: "title: x" stops at the colon and is a source,
    // "tempo 6" stops at the space and is a score, and so is a word that runs to the end of the
    // file.
    size_t end = i;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != ' ' && bytes[end] != ':') ++end;
    return end < bytes.size() && bytes[end] == ':' ? FileKind::kSource : FileKind::kScore;
  }
  return FileKind::kSource;
}

// What to do with a file of the wrong kind.
std::string WrongKind(const std::string& path, FileKind kind, const char* wanted) {
  const char* hint = kind == FileKind::kModule || kind == FileKind::kScore ? "give it as --module" : "give it as the production";
  if (kind == FileKind::kOther) return path + ": is " + KindName(kind) + " (" + wanted + " is wanted)";
  return path + ": this is " + KindName(kind) + ", not " + wanted + "; " + hint;
}

}  // namespace

FileKind KindOfFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const size_t magic = sizeof kXmMagic - 1;
  if (bytes.size() >= magic && std::memcmp(bytes.data(), kXmMagic, magic) == 0) return FileKind::kModule;
  // Must come before the control-byte scan below, which would otherwise report such a file as
  // neither production nor music.
  if (!bytes.empty() && bytes[0] >= 1 && bytes[0] <= 4) return FileKind::kBlob;  // realSize: no text starts so
  // Looks at the first 4096 bytes at most; bytes of 0x80 and above pass, so UTF-8 text is not
  // refused.
  for (size_t i = 0; i < bytes.size() && i < 4096; ++i)
    if (bytes[i] < 0x20 && bytes[i] != '\t' && bytes[i] != '\n' && bytes[i] != '\r') return FileKind::kOther;
  if (EndsWith(path, ".yaml") || EndsWith(path, ".yml")) return FileKind::kSource;
  if (EndsWith(path, ".score")) return FileKind::kScore;
  // An empty file with none of the text extensions ends here, so KindOfText has at least one byte
  // to look at.
  if (EndsWith(path, ".bin") || bytes.empty()) return FileKind::kBlob;
  return KindOfText(bytes);
}

const char* KindName(FileKind kind) {
  switch (kind) {
    case FileKind::kModule: return "an XM module";
    case FileKind::kScore: return "a score";
    case FileKind::kSource: return "a YAML source";
    case FileKind::kOther: return "neither a production nor music";
    case FileKind::kBlob: break;
  }
  return "a production blob";
}

bool LoadMusicInput(const char* command, const std::string& path, MusicInput* music) {
  music->given = !path.empty();
  // A clock built from an earlier module would time positions against the wrong music.
  music->clock.reset();
  if (path.empty()) {
    music->module.assign(musicModule.data, musicModule.data + musicModule.size);
    music->name = "the embedded module";
    return true;
  }
  music->name = path;
  std::vector<uint8_t> bytes;
  std::string error;
  // Fail returns a nonzero exit status, which would convert to true; the comma discards it so that
  // the function returns false.
  if (!ReadInputFile(path, kModuleInput, &bytes, &error)) return Fail(command, error), false;
  const FileKind kind = KindOfFile(path, bytes);
  if (kind == FileKind::kModule) {
    music->module = std::move(bytes);
    return true;
  }
  if (kind != FileKind::kScore) return Fail(command, WrongKind(path, kind, "music (an XM module or a score)")), false;
  ScoreError scoreError;
  if (!ComposeScoreFile(path, music->module, scoreError)) {
    std::fprintf(stderr, "%s\n", scoreError.Text().c_str());
    return false;
  }
  return true;
}

// The map is stored only after a successful build, so after a failure the next call tries and
// prints again. The returned pointer stays owned by music and is valid only as long as its clock.
const MusicClock* ClockOf(const char* command, MusicInput& music) {
  if (!music.clock) {
    auto clock = std::make_unique<MusicClock>();
    std::string why;
    if (!clock->Build(music.module.data(), music.module.size(), &why)) {
      Fail(command, music.name + ": " + why);
      return nullptr;
    }
    music.clock = std::move(clock);
  }
  return music.clock.get();
}

bool CompileSourceText(const char* command, const std::string& path, const std::vector<uint8_t>& text,
                       const MusicClock* clock, bool moduleGiven, CompiledProduction* out, int* warnings,
                       FILE* messages) {
  CompileOptions options;
  options.music = clock;
  const bool ok = CompileProductionSource(std::string(text.begin(), text.end()), options, *out);
  // This note goes to stderr even when messages names another stream.
  if (!moduleGiven && clock && out->usesMusicalPositions)
    std::fprintf(stderr, "vantoris-tool %s: no --module given: musical positions are timed by the show's own music\n",
                 command);
  *warnings = 0;
  RepeatLimiter limiter;
  for (const SourceDiagnostic& d : out->diagnostics) {
    const std::string line = d.ToString(path);
    // Warnings are counted just below whether or not the limiter lets the line through.
    if (limiter.Admit(line)) std::fprintf(messages, "%s\n", line.c_str());
    *warnings += d.severity == SourceDiagnostic::kWarning;
  }
  limiter.PrintSummary(command, messages);
  return ok;
}

bool LoadProductionInput(const char* command, const std::string& path, MusicInput& music, ProductionSource* source) {
  if (path.empty()) return LoadProductionSource(command, path, source);
  std::vector<uint8_t> bytes;
  std::string error;
  // A source and a blob have the same limit; the kind is known once the file is read.
  if (!ReadInputFile(path, kProductionInput, &bytes, &error)) return Fail(command, error), false;
  const FileKind kind = KindOfFile(path, bytes);
  if (kind == FileKind::kBlob) return LoadProductionSource(command, path, source);
  if (kind != FileKind::kSource) return Fail(command, WrongKind(path, kind, "a production (a YAML source or a blob)")), false;
  // The embedded module times positions as `compile` does without --module; an unplayable module
  // leaves positions untimed, which the compiler reports where they are used.
  if (!music.clock) {
    auto built = std::make_unique<MusicClock>();
    std::string why;
    if (built->Build(music.module.data(), music.module.size(), &why)) music.clock = std::move(built);
    else if (music.given) return Fail(command, music.name + ": " + why), false;
  }
  const MusicClock* clock = music.clock.get();
  CompiledProduction compiled;
  int warnings = 0;
  if (!CompileSourceText(command, path, bytes, clock, music.given, &compiled, &warnings)) return false;
  source->fileBytes = std::move(compiled.blob);
  // Taken after the move, so it points into the storage that source now owns; changing fileBytes
  // later can leave it dangling.
  source->blob = source->fileBytes.data();
  source->size = source->fileBytes.size();
  source->name = path;
  return true;
}

ShowLength LengthOf(const ProductionSource& source) {
  ProductionRecords records;
  // A blob that does not decode gives the default lengths instead of an error.
  if (!DecodeProduction(source.blob, source.size, records, nullptr)) return ShowLength{};
  return ShowLength{static_cast<int>(records.loopMs), static_cast<int>(records.endMs)};
}

bool ParseClockTime(const char* command, const std::string& option, const std::string& text, MusicInput& music,
                    int* ms, std::string* error) {
  MusicPosition position;
  // Tried first; only this branch asks for the clock, so plain milliseconds never cost a build.
  if (ParseMusicPosition(text, position)) {
    const MusicClock* clock = ClockOf(command, music);
    if (!clock) {
      *error = option + ": '" + text + "' is a musical position, and " + music.name + " cannot be played";
      return false;
    }
    std::string why;
    const std::optional<int> at = clock->TimeAt(position, &why);
    if (!at) {
      *error = option + ": '" + text + "': " + why;
      return false;
    }
    *ms = *at;
    return true;
  }
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good value.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // strtoll skips leading space and accepts a sign, so the first character is tested apart: " 5"
  // and "+5" are refused.
  const bool digits = !text.empty() && text[0] >= '0' && text[0] <= '9';
  // The test of *end refuses a tail, as in "12ms", and the upper bound of 2147483647 keeps the
  // cast to int exact.
  if (!digits || *end != 0 || errno == ERANGE || value < 0 || value > 0x7FFFFFFF) {
    *error = option + ": '" + text + "' is not a clock time (milliseconds, or a musical position such as 4:0 or 2:32+3)";
    return false;
  }
  *ms = static_cast<int>(value);
  return true;
}

}  // namespace vantoris::tool
