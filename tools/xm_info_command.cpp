// vantoris-tool xm-info: a readable view of an XM module as the player loads it: header, order
// list, instruments and samples, and every pattern as tracker-style text.
#include <cstdio>
#include <string>
#include <vector>

#include "music/music.h"
#include "compose/pattern_text.h"
#include "io/input_file.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

// Any mode other than the two named constants reads as "off", so an unexpected value still prints.
const char* LoopName(uint8_t mode) {
  return mode == kLoopForward ? "forward" : mode == kLoopPingPong ? "ping-pong" : "off";
}

// Prints nothing when the kEnvelopeOn bit is clear. Otherwise points must hold at least count
// entries, and the sustain and loop values appear only when their own type bits are set.
void PrintEnvelope(const char* name, uint8_t type, uint8_t count, const EnvelopePoint* points,
                   uint8_t sustain, uint8_t loopStart, uint8_t loopEnd) {
  if (!(type & kEnvelopeOn)) return;
  std::printf("    %s envelope:", name);
  for (int i = 0; i < count; ++i) std::printf(" (%u,%u)", points[i].x, points[i].y);
  if (type & kEnvelopeSustain) std::printf("  sustain %u", sustain);
  if (type & kEnvelopeLoop) std::printf("  loop %u..%u", loopStart, loopEnd);
  std::printf("\n");
}

constexpr const char* kName = "xm-info";

int RunXmInfo(int argc, char** argv) {
  // argv[0] is not looked at, so an argc of 2 means exactly one argument, the module path.
  if (argc != 2) return UsageError(kName, "one module is required");
  // A leading dash always means an option here, so a file named -a.xm has to be given as ./-a.xm.
  if (argv[1][0] == '-') return UsageError(kName, std::string("unknown option '") + argv[1] + "'");
  std::string path = argv[1], error;
  std::vector<uint8_t> bytes;
  if (!ReadInputFile(path, kModuleInput, &bytes, &error)) return Fail(kName, error);
  MusicEngine engine;
  // This points into the storage of bytes, so the vector must not be resized or destroyed while
  // the engine can still read through it.
  SongMemoryFile file{bytes.data(), static_cast<int32_t>(bytes.size()), 0};
  // LoadSong is given only the engine, so the callbacks that lead it to the file in memory must be
  // set first.
  SetSongFileCallbacks(engine, MemoryFileCallbacks(&file));
  Song* song = LoadSong(engine);
  if (!song) {
    return Fail(kName, path + ": " + engine.lastError);
  }
  // A warning doesn't stop the listing. It goes to stderr, which keeps the text on stdout the same
  // for a program that reads it.
  if (!engine.loadWarning.empty())
    std::fprintf(stderr, "vantoris-tool xm-info: %s: warning: %s\n", path.c_str(), engine.loadWarning.c_str());
  const Song& s = *song;
  std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
  std::printf("channels %d, song length %d, restart %d, patterns %d (%d in the file's order range), instruments %d\n",
              s.channelCount, s.songLength, s.restartPosition, s.patternCount, s.usedPatternCount, s.instrumentCount);
  std::printf("%s frequencies, speed %d, tempo %d BPM\n", s.LinearFrequencies() ? "linear" : "Amiga",
              s.defaultSpeed, s.defaultBpm);
  std::printf("orders:");
  for (int i = 0; i < s.songLength; ++i) std::printf(" %d", s.orders[i]);
  std::printf("\n\n");

  // Instruments are numbered from 1 in hexadecimal: index 9 prints as 0A and index 15 as 10.
  for (int i = 0; i < s.instrumentCount; ++i) {
    const Instrument& in = s.instruments[static_cast<size_t>(i)];
    std::printf("instrument %02X: %d sample%s", i + 1, in.sampleCount, in.sampleCount == 1 ? "" : "s");
    if (in.sampleCount) {
      // The loader keeps the fadeout doubled, the step a playing note fades by; the file holds half of it
      // (FastTracker 2 writes 0 to 4095, so the doubled value never wraps).
      std::printf(", fadeout %u, auto-vibrato type %u sweep %u depth %u rate %u", in.fadeout / 2u, in.vibratoType,
                  in.vibratoSweep, in.vibratoDepth, in.vibratoRate);
    }
    std::printf("\n");
    PrintEnvelope("volume", in.volumeType, in.volumePointCount, in.volumePoints, in.volumeSustain,
                  in.volumeLoopStart, in.volumeLoopEnd);
    PrintEnvelope("panning", in.panningType, in.panningPointCount, in.panningPoints, in.panningSustain,
                  in.panningLoopStart, in.panningLoopEnd);
    for (int k = 0; k < in.sampleCount; ++k) {
      const Sample& sm = *in.samples[k];
      // The sample loop prints as start+length, unlike the envelope's start..end: 100+50 covers
      // samples 100 to 149.
      std::printf("    sample %d: %u samples, loop %s %u+%u, volume %u, finetune %d, panning %d, relative note %d\n",
                  k, sm.length, LoopName(sm.loopMode), sm.loopStart, sm.loopLength, sm.volume, sm.finetune,
                  sm.panning, sm.relativeNote);
    }
  }
  // This walks the stored patterns by index, not the order list, so a pattern that no order plays
  // is printed too, and a repeated one only once.
  for (int p = 0; p < s.patternCount; ++p) {
    const Pattern& pattern = s.patterns[static_cast<size_t>(p)];
    std::printf("\npattern %d: %d rows\n", p, pattern.rows);
    for (int r = 0; r < pattern.rows; ++r) {
      // Cells lie row after row, channelCount to a row: with 4 channels, row 3 starts at cell 12.
      const PatternCell* row = &pattern.cells[static_cast<size_t>(r * s.channelCount)];
      std::printf("%s\n", FormatPatternRow(r, row, static_cast<size_t>(s.channelCount)).c_str());
    }
  }
  // s and the references taken from it point into the song, so it is freed only after the last
  // print.
  FreeSong(engine, song);
  return 0;
}

// Constructing this object during static initialization hands RunXmInfo to the command
// registration; nothing in this file calls it directly.
CommandRegistration registration({kName, "show an XM module's header, instruments and patterns", RunXmInfo,
                                   "vantoris-tool xm-info FILE.xm"});

}  // namespace
}  // namespace vantoris::tool
