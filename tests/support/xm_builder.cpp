/*
 * Writes small XM modules byte by byte from a layout, loads them through memory callbacks, and
 * rewrites a module so that one channel remains. BuildXm takes counts, lengths and header sizes
 * separately from the data they describe, so a test can make them disagree. Cells and sample data
 * go in already encoded; FullCell and DeltaEncode8 prepare them.
 */
#include "support/xm_builder.h"

#include <algorithm>
#include <cstring>

namespace vantoris::test {

namespace {

// Least significant byte first: 276 in 4 bytes becomes 14 01 00 00 in hex.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Fills exactly `size` bytes, cutting long text and padding short text with zeros; text that fits
// exactly gets no terminator.
void PutText(std::vector<uint8_t>& out, const char* text, size_t size) {
  size_t n = std::strlen(text);
  for (size_t i = 0; i < size; ++i) out.push_back(i < n ? static_cast<uint8_t>(text[i]) : 0);
}

}  // namespace

std::vector<uint8_t> BuildXm(const XmLayout& layout) {
  std::vector<uint8_t> out;
  PutText(out, "Extended Module: ", 17);
  PutText(out, "test", 20);
  out.push_back(0x1A);
  PutText(out, "builder", 20);
  Put(out, layout.version, 2);
  // The header size counts from this field at offset 60: 4 bytes for itself, eight 2-byte fields
  // and 256 orders make 276.
  Put(out, 276, 4);
  Put(out, layout.songLength, 2);
  Put(out, layout.restart, 2);
  Put(out, layout.channels, 2);
  Put(out, layout.filePatternsOverride >= 0 ? layout.filePatternsOverride : layout.patterns.size(), 2);
  Put(out, layout.instrumentCountOverride >= 0 ? layout.instrumentCountOverride : layout.instruments.size(), 2);
  Put(out, layout.flags, 2);
  Put(out, layout.speed, 2);
  Put(out, layout.bpm, 2);
  for (int i = 0; i < 256; ++i) out.push_back(i < static_cast<int>(layout.orders.size()) ? layout.orders[i] : 0);
  // Version 0x0102 stores all instrument headers, then the patterns, then all sample data.
  // Otherwise patterns come first and each instrument's sample data follows its own headers.
  const bool old = layout.version == 0x0102;
  auto patterns = [&] {
    for (const XmPatternLayout& p : layout.patterns) {
      const uint32_t standard = old ? 8 : 9;
      // A length of 9 stands for the version's standard one, so it turns into 8 for the old
      // layout; other values are written as given.
      const uint32_t length = p.headerLength == 9 ? standard : p.headerLength;
      Put(out, length, 4);
      out.push_back(0);
      // The old header has one byte for the rows, stored less one: 64 rows are written as 63.
      if (old) out.push_back(static_cast<uint8_t>(p.rows - 1));
      else Put(out, p.rows, 2);
      Put(out, static_cast<uint32_t>(p.packed.size()), 2);
      // Filler stops at 64 header bytes, so a huge length is declared without that many bytes
      // behind it.
      for (uint32_t i = standard; i < length && i < 64; ++i) out.push_back(0xEE);  // extra header bytes
      out.insert(out.end(), p.packed.begin(), p.packed.end());
    }
  };
  auto sampleData = [&](const XmInstrumentLayout& in) {
    for (const XmSampleLayout& s : in.samples) out.insert(out.end(), s.data.begin(), s.data.end());
  };
  if (!old) patterns();
  for (const XmInstrumentLayout& in : layout.instruments) {
    bool hasSamples = !in.samples.empty();
    // 29 bytes cover the size, name, type and sample count; the sample fields bring it to 243 and
    // 20 reserved bytes to 263.
    uint32_t size = hasSamples ? 263 : 29;
    // An override changes only the stored number; the block that follows keeps its usual size.
    Put(out, in.headerSizeOverride >= 0 ? static_cast<uint32_t>(in.headerSizeOverride) : size, 4);
    PutText(out, "instrument", 22);
    out.push_back(0);
    Put(out, static_cast<uint32_t>(in.samples.size()), 2);
    if (hasSamples) {
      Put(out, 40, 4);
      out.insert(out.end(), in.sampleMap, in.sampleMap + 96);
      for (int i = 0; i < 12; ++i) {
        EnvelopePoint p = i < static_cast<int>(in.volumePoints.size()) ? in.volumePoints[i] : EnvelopePoint{0, 0};
        Put(out, p.x, 2);
        Put(out, p.y, 2);
      }
      for (int i = 0; i < 12; ++i) Put(out, 0, 4);
      out.push_back(static_cast<uint8_t>(in.volumePoints.size()));
      out.push_back(0);
      out.push_back(in.volumeSustain);
      out.push_back(0);
      out.push_back(0);
      out.push_back(0);
      out.push_back(0);
      out.push_back(0);
      out.push_back(in.volumeType);
      out.push_back(0);
      out.push_back(in.vibratoType);
      out.push_back(in.vibratoSweep);
      out.push_back(in.vibratoDepth);
      out.push_back(in.vibratoRate);
      Put(out, in.fadeout, 2);
      Put(out, 0, 2);
      for (size_t i = 243; i < size; ++i) out.push_back(0);  // reserved bytes up to the header size
      for (const XmSampleLayout& s : in.samples) {
        // The declared length is independent of how many bytes `data` holds.
        Put(out, s.length, 4);
        Put(out, s.loopStart, 4);
        Put(out, s.loopLength, 4);
        out.push_back(s.volume);
        out.push_back(static_cast<uint8_t>(s.finetune));
        out.push_back(s.type);
        out.push_back(s.panning);
        out.push_back(static_cast<uint8_t>(s.relativeNote));
        out.push_back(s.reserved);
        PutText(out, "sample", 22);
      }
      if (!old) sampleData(in);
    }
  }
  if (old) {
    patterns();
    for (const XmInstrumentLayout& in : layout.instruments) sampleData(in);
  }
  return out;
}

// 0x9F is the packed marker 0x80 plus all five field bits, so zero fields are stored too.
std::vector<uint8_t> FullCell(uint8_t note, uint8_t instrument, uint8_t volume, uint8_t effect, uint8_t param) {
  return {0x9F, note, instrument, volume, effect, param};
}

// Stores differences modulo 256: 10, 30, 20 becomes 10, 20, 246. A decoder adding in 8 bits wraps
// back to the same values.
std::vector<uint8_t> DeltaEncode8(const std::vector<int8_t>& pcm) {
  std::vector<uint8_t> out;
  int8_t previous = 0;
  for (int8_t v : pcm) {
    out.push_back(static_cast<uint8_t>(v - previous));
    previous = v;
  }
  return out;
}

// `file` points into `bytes` and the callbacks point at `file`, so both must stay in place while
// the engine may read.
LoadedModule::LoadedModule(std::vector<uint8_t> data) : bytes(std::move(data)) {
  file = SongMemoryFile{bytes.data(), static_cast<int32_t>(bytes.size()), 0};
  SetSongFileCallbacks(engine, MemoryFileCallbacks(&file));
  song = LoadSong(engine);
}

LoadedModule::~LoadedModule() {
  if (song) FreeSong(engine, song);
}

// Unpacks each pattern, blanks the cells of other channels and packs it again, keeping the channel
// count and copying everything after the patterns unchanged. `channel` is zero-based. The result
// is empty for a header that is too short, a version other than 0x0104 or a truncated pattern.
std::vector<uint8_t> KeepOneChannel(const std::vector<uint8_t>& xm, int channel) {
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(xm[at] | (xm[at + 1] << 8)); };
  auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
  if (xm.size() < 80 || u16(58) != 0x0104) return {};
  const uint32_t channels = u16(68), patterns = u16(70);
  size_t at = 60 + u32(60);
  std::vector<uint8_t> out(xm.begin(), xm.begin() + static_cast<std::ptrdiff_t>(std::min(at, xm.size())));
  for (uint32_t p = 0; p < patterns; ++p) {
    if (at + 9 > xm.size()) return {};
    const uint32_t headerLength = u32(at), rows = u16(at + 5), packedSize = u16(at + 7);
    const size_t data = at + headerLength;
    if (data + packedSize > xm.size()) return {};
    std::vector<uint8_t> packed;
    size_t r = data;
    // Also stops where the packed data ends, so a pattern stored with no data stays empty.
    for (uint32_t cell = 0; cell < rows * channels && r < data + packedSize; ++cell) {
      uint8_t fields[5] = {};
      const uint8_t first = xm[r];
      // With the top bit set, the low five bits tell which fields follow; otherwise this byte is
      // itself the first of five.
      if (first & 0x80) {
        ++r;
        for (int k = 0; k < 5; ++k)
          if (first & (1 << k)) fields[k] = r < xm.size() ? xm[r++] : 0;
      } else {
        for (int k = 0; k < 5; ++k) fields[k] = r < xm.size() ? xm[r++] : 0;
      }
      if (cell % channels != static_cast<uint32_t>(channel)) std::memset(fields, 0, sizeof fields);
      // Only nonzero fields are stored: 49, 1, 0, 0, 0 packs to 0x83, 49, 1. A blanked cell still
      // takes one byte, 0x80, which keeps later cells in their columns.
      uint8_t flags = 0x80;
      for (int k = 0; k < 5; ++k)
        if (fields[k]) flags |= static_cast<uint8_t>(1 << k);
      packed.push_back(flags);
      for (int k = 0; k < 5; ++k)
        if (fields[k]) packed.push_back(fields[k]);
    }
    // Copies the header up to the packed size, which is written anew because repacking changes it;
    // any extra header bytes follow.
    out.insert(out.end(), xm.begin() + static_cast<std::ptrdiff_t>(at), xm.begin() + static_cast<std::ptrdiff_t>(at + 7));
    out.push_back(static_cast<uint8_t>(packed.size()));
    out.push_back(static_cast<uint8_t>(packed.size() >> 8));
    out.insert(out.end(), xm.begin() + static_cast<std::ptrdiff_t>(at + 9), xm.begin() + static_cast<std::ptrdiff_t>(data));
    out.insert(out.end(), packed.begin(), packed.end());
    at = data + packedSize;
  }
  out.insert(out.end(), xm.begin() + static_cast<std::ptrdiff_t>(at), xm.end());
  return out;
}

}  // namespace vantoris::test
