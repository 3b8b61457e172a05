// Writes a standard FastTracker 2 module (XM, format version 1.04) from a plain in-memory
// description. The description holds what a composer decides; everything the file format derives
// (header sizes, packing, delta coding, byte lengths of 16-bit samples) is worked out here.
//
//   XmModule  -> header fields, order list, patterns of TrackerCell rows, instruments
//   XmInstrument -> envelopes, fadeout, auto-vibrato, note-to-sample map, up to 16 XmSample
//   XmSample  -> signed 16-bit PCM values (stored as 8 or 16 bits), loop in sample units
//
// WriteXm checks the limits of the format and returns false with a message instead of writing a
// file that a player would misread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "compose/pattern_text.h"

namespace vantoris {

struct XmEnvelopePoint {
  uint16_t x = 0;  // ticks
  uint16_t y = 0;  // 0..64
};

struct XmEnvelope {
  std::vector<XmEnvelopePoint> points;  // at most 12, x increasing
  bool enabled = false;
  bool sustainEnabled = false;
  bool loopEnabled = false;
  uint8_t sustainPoint = 0;
  uint8_t loopStart = 0;
  uint8_t loopEnd = 0;
};

enum class XmLoopType : uint8_t { None = 0, Forward = 1, PingPong = 2 };

struct XmSample {
  std::string name;              // at most 22 characters are kept
  std::vector<int16_t> data;     // full-scale 16-bit values; 8-bit samples keep the high byte
  bool sixteenBit = true;
  XmLoopType loopType = XmLoopType::None;
  uint32_t loopStart = 0;        // in samples
  uint32_t loopLength = 0;       // in samples
  uint8_t volume = 64;           // 0..64
  int8_t finetune = 0;           // 1/128 semitone
  uint8_t panning = 128;         // 0..255
  int8_t relativeNote = 0;       // semitones; 0 plays C-4 at 8363 Hz
};

struct XmInstrument {
  std::string name;  // at most 22 characters are kept
  std::array<uint8_t, 96> sampleMap{};  // sample index per note
  XmEnvelope volumeEnvelope;
  XmEnvelope panningEnvelope;
  uint8_t vibratoType = 0;  // 0 sine, 1 square, 2 ramp down, 3 ramp up
  uint8_t vibratoSweep = 0;
  uint8_t vibratoDepth = 0;
  uint8_t vibratoRate = 0;
  uint16_t fadeout = 0;
  std::vector<XmSample> samples;  // at most 16
};

struct XmPattern {
  int rows = 64;                   // 1..256
  std::vector<TrackerCell> cells;  // rows * channels, row-major
};

struct XmModule {
  std::string name;         // at most 20 characters are kept
  std::string trackerName = "vantoris-tool";
  int channels = 4;         // 1..32
  int restartPosition = 0;
  bool linearFrequencies = true;
  int speed = 6;            // ticks per row, 1..31
  int bpm = 125;            // 32..255
  std::vector<uint8_t> orders;  // 1..256 pattern numbers
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;  // at most 128
};

inline constexpr uint16_t kXmVersion = 0x0104;
inline constexpr uint32_t kXmHeaderSize = 276;
inline constexpr uint32_t kXmInstrumentHeaderSize = 263;
inline constexpr uint32_t kXmSampleHeaderSize = 40;

// Serialises `module`; on a limit of the format being broken returns false and says which.
bool WriteXm(const XmModule& module, std::vector<uint8_t>& out, std::string& error);

}  // namespace vantoris
