// A small XM reader for tests: just enough to read back what the writer stored, independent of
// the player's loader so that the two cannot share a misreading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compose/pattern_text.h"

namespace vantoris::test {

struct ReadBackSample {
  uint32_t lengthBytes = 0, loopStartBytes = 0, loopLengthBytes = 0;
  uint8_t volume = 0, type = 0, panning = 0;
  int8_t finetune = 0, relativeNote = 0;
  std::string name;
  std::vector<int16_t> values;  // decoded; 8-bit values widened into the high byte
};

struct ReadBackInstrument {
  uint32_t headerSize = 0;
  std::string name;
  uint32_t sampleHeaderSize = 0;
  uint8_t sampleMap[96] = {};
  uint16_t volumePoints[24] = {}, panningPoints[24] = {};
  uint8_t volumeCount = 0, panningCount = 0, volumeSustain = 0, volumeLoopStart = 0, volumeLoopEnd = 0;
  uint8_t panningSustain = 0, panningLoopStart = 0, panningLoopEnd = 0, volumeType = 0, panningType = 0;
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  uint16_t fadeout = 0;
  std::vector<ReadBackSample> samples;
};

struct ReadBackPattern {
  uint32_t headerLength = 0;
  uint16_t rows = 0, packedSize = 0;
  std::vector<TrackerCell> cells;
};

struct ReadBackModule {
  std::string signature, name, trackerName;
  uint8_t marker = 0;
  uint16_t version = 0;
  uint32_t headerSize = 0;
  uint16_t songLength = 0, restart = 0, channels = 0, patternCount = 0, instrumentCount = 0, flags = 0;
  uint16_t speed = 0, bpm = 0;
  uint8_t orders[256] = {};
  std::vector<ReadBackPattern> patterns;
  std::vector<ReadBackInstrument> instruments;
  size_t endOffset = 0;  // where the last sample's data ended
};

// Returns false (with a reason) when the bytes run out before the module does.
bool ReadBack(const std::vector<uint8_t>& bytes, ReadBackModule& module, std::string& error);

}  // namespace vantoris::test
