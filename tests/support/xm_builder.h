// Builds small XM modules in memory for loader and player tests, field by field as the format
// lays them out, so a test can also break one field on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "music/music.h"

namespace vantoris::test {

struct XmSampleLayout {
  uint32_t length = 0;      // as stored: bytes
  uint32_t loopStart = 0;   // bytes
  uint32_t loopLength = 0;  // bytes
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t type = 0;  // bit 0 forward, bit 1 ping-pong, bit 4 16-bit, bit 5 stereo
  uint8_t panning = 128;
  int8_t relativeNote = 0;
  uint8_t reserved = 0;       // 0xAD: ADPCM-compressed data
  std::vector<uint8_t> data;  // stored bytes (delta-encoded), written after all headers
};

// An 8-bit sample of these stored (delta-encoded) bytes.
inline XmSampleLayout Sample8(std::vector<uint8_t> stored, uint8_t type = 0, uint32_t loopStart = 0,
                              uint32_t loopLength = 0) {
  XmSampleLayout s;
  s.length = static_cast<uint32_t>(stored.size());
  s.data = std::move(stored);
  s.type = type;
  s.loopStart = loopStart;
  s.loopLength = loopLength;
  return s;
}

struct XmInstrumentLayout {
  std::vector<XmSampleLayout> samples;
  uint8_t sampleMap[96] = {};
  std::vector<EnvelopePoint> volumePoints;
  uint8_t volumeType = 0;
  uint8_t volumeSustain = 0;
  uint16_t fadeout = 0;
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  int64_t headerSizeOverride = -1;  // stored header size, when a test wants a wrong one
};

struct XmPatternLayout {
  uint16_t rows = 64;
  std::vector<uint8_t> packed;  // the packed cell bytes as stored
  uint32_t headerLength = 9;
};

// Version 0x0104 writes patterns, then each instrument with its sample data; 0x0102 writes every
// instrument's headers, then the patterns (8-byte headers, rows minus one), then all sample data.
struct XmLayout {
  uint16_t version = 0x0104;
  uint16_t songLength = 1;
  uint16_t restart = 0;
  uint16_t channels = 4;
  int filePatternsOverride = -1;
  int instrumentCountOverride = -1;
  uint16_t flags = 1;
  uint16_t speed = 6;
  uint16_t bpm = 125;
  std::vector<uint8_t> orders = {0};
  std::vector<XmPatternLayout> patterns = {XmPatternLayout{}};
  std::vector<XmInstrumentLayout> instruments;
};

std::vector<uint8_t> BuildXm(const XmLayout& layout);

// Packed bytes of one full cell (all five fields present).
std::vector<uint8_t> FullCell(uint8_t note, uint8_t instrument, uint8_t volume, uint8_t effect, uint8_t param);
// The stored form of 8-bit PCM: deltas of successive values.
std::vector<uint8_t> DeltaEncode8(const std::vector<int8_t>& pcm);

// The same module (1.04 layout) with every pattern channel but `channel` emptied, so that one
// channel can be heard alone; empty when the module is not a 1.04 file this can walk.
std::vector<uint8_t> KeepOneChannel(const std::vector<uint8_t>& xm, int channel);

// A music engine reading `bytes` through the memory-file callbacks.
struct LoadedModule {
  std::vector<uint8_t> bytes;
  SongMemoryFile file;
  MusicEngine engine;
  Song* song = nullptr;
  explicit LoadedModule(std::vector<uint8_t> data);
  ~LoadedModule();
};

}  // namespace vantoris::test
