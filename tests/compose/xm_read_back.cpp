/*
 * Decodes the bytes of an XM module into plain structs that tests can compare field by field. One
 * cursor moves through the module header, the patterns and then the instruments, each with its
 * sample headers and sample data. After each header the cursor jumps by the size stored in the
 * file, so a wrong size shows up as misplaced data. Reading past the end yields zeros and sets a
 * flag that is examined once, at the end.
 */
#include "xm_read_back.h"

namespace vantoris::test {
namespace {

struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t pos = 0;
  bool ok = true;
  uint8_t U8() {
    if (pos >= bytes.size()) {
      ok = false;
      return 0;
    }
    return bytes[pos++];
  }
  // The low byte is read in a statement of its own because C++ does not fix the order in which the
  // operands of | are evaluated. The bytes 04 01 give 0x0104.
  uint16_t U16() {
    uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  // Consumes exactly n bytes but drops every zero byte, so padded names compare equal to plain
  // strings.
  std::string Text(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      char c = static_cast<char>(U8());
      if (c) s += c;
    }
    return s;
  }
};

}  // namespace

// Patterns and instruments are appended, so m must start out empty; on failure it keeps what was
// read so far.
bool ReadBack(const std::vector<uint8_t>& bytes, ReadBackModule& m, std::string& error) {
  Reader r{bytes};
  m.signature = r.Text(17);
  m.name = r.Text(20);
  m.marker = r.U8();
  m.trackerName = r.Text(20);
  m.version = r.U16();
  m.headerSize = r.U32();
  m.songLength = r.U16();
  m.restart = r.U16();
  m.channels = r.U16();
  m.patternCount = r.U16();
  m.instrumentCount = r.U16();
  m.flags = r.U16();
  m.speed = r.U16();
  m.bpm = r.U16();
  for (uint8_t& o : m.orders) o = r.U8();
  // The header size counts from its own field at offset 60 (17 + 20 + 1 + 20 + 2). A size of 276
  // puts the first pattern at 336.
  r.pos = 60 + m.headerSize;
  for (int p = 0; p < m.patternCount; ++p) {
    ReadBackPattern pattern;
    size_t start = r.pos;
    pattern.headerLength = r.U32();
    r.U8();
    pattern.rows = r.U16();
    pattern.packedSize = r.U16();
    r.pos = start + pattern.headerLength;
    size_t dataEnd = r.pos + pattern.packedSize;
    pattern.cells.assign(static_cast<size_t>(pattern.rows) * m.channels, TrackerCell{});
    if (pattern.packedSize) {
      for (TrackerCell& c : pattern.cells) {
        uint8_t fields[5] = {};
        uint8_t b = r.U8();
        // With the top bit set, bits 0 to 4 tell which fields follow: 0x83 is followed by the
        // first two, 0x80 by none. Otherwise this byte is itself the first field and the other
        // four follow.
        if (b & 0x80) {
          for (int i = 0; i < 5; ++i)
            if (b & (1 << i)) fields[i] = r.U8();
        } else {
          fields[0] = b;
          for (int i = 1; i < 5; ++i) fields[i] = r.U8();
        }
        c = {fields[0], fields[1], fields[2], fields[3], fields[4]};
      }
      // A file that breaks off inside the cells also ends up here, because the cursor then stops
      // short of dataEnd.
      if (r.pos != dataEnd) {
        error = "pattern " + std::to_string(p) + " data does not match its packed size";
        return false;
      }
    }
    m.patterns.push_back(pattern);
  }
  for (int i = 0; i < m.instrumentCount; ++i) {
    ReadBackInstrument inst;
    size_t start = r.pos;
    inst.headerSize = r.U32();
    inst.name = r.Text(22);
    r.U8();
    uint16_t sampleCount = r.U16();
    if (sampleCount) {
      inst.sampleHeaderSize = r.U32();
      for (uint8_t& s : inst.sampleMap) s = r.U8();
      for (uint16_t& v : inst.volumePoints) v = r.U16();
      for (uint16_t& v : inst.panningPoints) v = r.U16();
      uint8_t* fields[] = {&inst.volumeCount,   &inst.panningCount,     &inst.volumeSustain, &inst.volumeLoopStart,
                           &inst.volumeLoopEnd, &inst.panningSustain,   &inst.panningLoopStart,
                           &inst.panningLoopEnd, &inst.volumeType,      &inst.panningType,   &inst.vibratoType,
                           &inst.vibratoSweep,  &inst.vibratoDepth,     &inst.vibratoRate};
      for (uint8_t* f : fields) *f = r.U8();
      inst.fadeout = r.U16();
    }
    // Skips the rest of the header: with samples 241 bytes have been read, so a size of 263 leaves
    // 22.
    r.pos = start + inst.headerSize;
    for (int s = 0; s < sampleCount; ++s) {
      ReadBackSample sample;
      size_t sampleStart = r.pos;
      sample.lengthBytes = r.U32();
      sample.loopStartBytes = r.U32();
      sample.loopLengthBytes = r.U32();
      sample.volume = r.U8();
      sample.finetune = static_cast<int8_t>(r.U8());
      sample.type = r.U8();
      sample.panning = r.U8();
      sample.relativeNote = static_cast<int8_t>(r.U8());
      r.U8();
      sample.name = r.Text(22);
      r.pos = sampleStart + inst.sampleHeaderSize;
      inst.samples.push_back(sample);
    }
    // A second loop is needed because all of an instrument's sample headers come before the data
    // of its first sample.
    for (ReadBackSample& sample : inst.samples) {
      bool sixteen = sample.type & 0x10;
      uint16_t sum = 0;
      for (uint32_t b = 0; b < sample.lengthBytes; b += sixteen ? 2 : 1) {
        if (sixteen) {
          sum = static_cast<uint16_t>(sum + r.U16());
          sample.values.push_back(static_cast<int16_t>(sum));
        } else {
          // The running sum wraps at 8 bits: the deltas 0x10, 0xF0 give 0x10, then 0x00.
          sum = static_cast<uint8_t>(sum + r.U8());
          sample.values.push_back(static_cast<int16_t>(static_cast<uint16_t>(sum << 8)));
        }
      }
    }
    m.instruments.push_back(inst);
  }
  m.endOffset = r.pos;
  if (!r.ok) {
    error = "the module ends early";
    return false;
  }
  return true;
}

}  // namespace vantoris::test
