/*
 * Turns an in-memory module into the bytes of an XM file in two stages, first checking the whole
 * description and then writing it. WriteXm is the entry; CheckModule runs to its end before the
 * output is cleared, so a refused module leaves the caller's vector as it was. The writing
 * functions report no errors and depend on the limits already checked. They share one ByteWriter,
 * so the order of calls is the order of bytes in the file.
 */
#include "compose/xm_writer.h"

#include <cstring>

namespace vantoris {
namespace {

// Appends little-endian values to a vector it only refers to, which must outlive the writer. U8
// silently drops all but the low eight bits; 0x0104 through U16 becomes 04 01.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
  void U8(unsigned v) { out_.push_back(static_cast<uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // Fixed-width text, cut or padded with zero bytes.
  void Text(const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) U8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  }
  void Zeros(size_t count) { out_.insert(out_.end(), count, 0); }
  size_t Size() const { return out_.size(); }
  // Overwrites two bytes already written, so at + 1 must be below Size().
  void PatchU16(size_t at, unsigned v) {
    out_[at] = static_cast<uint8_t>(v & 0xFF);
    out_[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }

 private:
  std::vector<uint8_t>& out_;
};

bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// Disabled envelopes are checked too, since their points are written regardless. An envelope
// without points passes if all three flags are off. The limit of 12 matches the slots in
// WriteEnvelopePoints, which would drop further points.
bool CheckEnvelope(const XmEnvelope& envelope, const std::string& what, std::string& error) {
  if (envelope.points.size() > 12) return Fail(error, what + " has more than 12 points");
  for (size_t i = 1; i < envelope.points.size(); ++i)
    if (envelope.points[i].x <= envelope.points[i - 1].x)
      return Fail(error, what + ": point " + std::to_string(i) + " does not come after the one before");
  for (const XmEnvelopePoint& p : envelope.points)
    if (p.y > 64) return Fail(error, what + ": values are 0..64");
  if (envelope.enabled && envelope.points.size() < 2) return Fail(error, what + " needs at least 2 points");
  size_t count = envelope.points.size();
  if (envelope.sustainEnabled && envelope.sustainPoint >= count)
    return Fail(error, what + ": sustain point " + std::to_string(envelope.sustainPoint) + " is not a point");
  if (envelope.loopEnabled &&
      (envelope.loopStart >= count || envelope.loopEnd >= count || envelope.loopStart > envelope.loopEnd))
    return Fail(error, what + ": loop " + std::to_string(envelope.loopStart) + ".." +
                           std::to_string(envelope.loopEnd) + " is not a range of its points");
  return true;
}

bool CheckModule(const XmModule& m, std::string& error) {
  if (m.channels < 1 || m.channels > 32) return Fail(error, "channels must be 1..32");
  if (m.speed < 1 || m.speed > 31) return Fail(error, "speed must be 1..31");
  if (m.bpm < 32 || m.bpm > 255) return Fail(error, "tempo must be 32..255");
  if (m.orders.empty() || m.orders.size() > 256) return Fail(error, "the order list needs 1..256 entries");
  if (m.restartPosition < 0 || m.restartPosition >= static_cast<int>(m.orders.size()))
    return Fail(error, "the restart position is not in the order list");
  if (m.patterns.empty() || m.patterns.size() > 256) return Fail(error, "a module needs 1..256 patterns");
  for (uint8_t order : m.orders)
    if (order >= m.patterns.size())
      return Fail(error, "the order list names pattern " + std::to_string(order) + ", which does not exist");
  for (size_t i = 0; i < m.patterns.size(); ++i) {
    const XmPattern& p = m.patterns[i];
    if (p.rows < 1 || p.rows > 256) return Fail(error, "pattern " + std::to_string(i) + " must have 1..256 rows");
    // The packed cells carry no row or channel marks, so the count must be exact: 64 rows of 4
    // channels need 256 cells.
    if (p.cells.size() != static_cast<size_t>(p.rows) * m.channels)
      return Fail(error, "pattern " + std::to_string(i) + " does not hold rows x channels cells");
  }
  if (m.instruments.size() > 128) return Fail(error, "a module holds at most 128 instruments");
  for (size_t i = 0; i < m.instruments.size(); ++i) {
    const XmInstrument& inst = m.instruments[i];
    std::string what = "instrument " + std::to_string(i + 1);
    if (inst.samples.size() > 16) return Fail(error, what + " has more than 16 samples");
    if (!CheckEnvelope(inst.volumeEnvelope, what + " volume envelope", error)) return false;
    if (!CheckEnvelope(inst.panningEnvelope, what + " panning envelope", error)) return false;
    if (inst.vibratoType > 3) return Fail(error, what + ": auto-vibrato type must be 0..3");
    if (inst.vibratoDepth > 15) return Fail(error, what + ": auto-vibrato depth must be 0..15");
    if (inst.vibratoRate > 63) return Fail(error, what + ": auto-vibrato rate must be 0..63");
    // Without samples the map is not checked, because even its default entries of 0 would name a
    // missing sample.
    if (!inst.samples.empty())
      for (uint8_t slot : inst.sampleMap)
        if (slot >= inst.samples.size()) return Fail(error, what + ": the note map names a missing sample");
    for (size_t s = 0; s < inst.samples.size(); ++s) {
      const XmSample& sample = inst.samples[s];
      std::string swhat = what + " sample " + std::to_string(s + 1);
      // Counted as stored bytes in 64 bits, so that the 32-bit lengths in WriteInstrument still
      // fit after doubling.
      uint64_t bytes = static_cast<uint64_t>(sample.data.size()) * (sample.sixteenBit ? 2 : 1);
      if (bytes > 0x7FFFFFFF) return Fail(error, swhat + " is too long");
      if (sample.volume > 64) return Fail(error, swhat + ": volume must be 0..64");
      // The loop may end exactly at the sample's end. In 32 bits, a start of 0xFFFFFFFF and a
      // length of 2 would wrap to 1 and pass, hence the wider sum.
      if (sample.loopType != XmLoopType::None &&
          (sample.loopLength == 0 ||
           static_cast<uint64_t>(sample.loopStart) + sample.loopLength > sample.data.size()))
        return Fail(error, swhat + ": the loop does not lie inside the sample");
    }
  }
  return true;
}

// One cell in FastTracker's packing: a flag byte naming the fields present, then those fields.
// A cell with all five fields is stored as the five plain bytes, which is one byte shorter.
void PackCell(const TrackerCell& c, ByteWriter& w) {
  // This order fixes both the flag bits, from bit 0 for the note to bit 4 for the parameter, and
  // the order of the bytes. Note 49 with instrument 1 and nothing else gives flags 3 and the hex
  // bytes 83 31 01.
  uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
  unsigned flags = 0;
  for (int i = 0; i < 5; ++i)
    if (fields[i]) flags |= 1u << i;
  // The form without a flag byte needs the note's top bit clear, since a first byte of 0x80 or
  // more reads as flags.
  if (flags == 31 && c.note < 0x80) {
    for (uint8_t f : fields) w.U8(f);
    return;
  }
  w.U8(0x80 | flags);
  for (int i = 0; i < 5; ++i)
    if (fields[i]) w.U8(fields[i]);
}

void WritePattern(const XmPattern& p, ByteWriter& w) {
  w.U32(9);  // pattern header length
  w.U8(0);   // packing type
  w.U16(p.rows);
  // Remembers where the size goes, to be patched once the cells are packed; it stays 0 for an
  // empty pattern. It fits 16 bits: 256 rows of 32 channels at no more than 6 bytes a cell make
  // 49152.
  size_t sizeAt = w.Size();
  w.U16(0);
  bool empty = true;
  for (const TrackerCell& c : p.cells)
    if (!(c == TrackerCell{})) empty = false;
  if (empty) return;  // an all-empty pattern is stored without data
  size_t start = w.Size();
  for (const TrackerCell& c : p.cells) PackCell(c, w);
  w.PatchU16(sizeAt, static_cast<unsigned>(w.Size() - start));
}

void WriteEnvelopePoints(const XmEnvelope& e, ByteWriter& w) {
  for (size_t i = 0; i < 12; ++i) {
    w.U16(i < e.points.size() ? e.points[i].x : 0);
    w.U16(i < e.points.size() ? e.points[i].y : 0);
  }
}

unsigned EnvelopeType(const XmEnvelope& e) {
  return (e.enabled ? 1 : 0) | (e.sustainEnabled ? 2 : 0) | (e.loopEnabled ? 4 : 0);
}

// Stores each value as its difference from the one before, starting from 0. Unsigned arithmetic
// lets large jumps wrap: from 30000 to -30000 the delta is 5536, and adding it modulo 65536 gives
// the value back.
void WriteSampleData(const XmSample& s, ByteWriter& w) {
  if (s.sixteenBit) {
    uint16_t previous = 0;
    for (int16_t value : s.data) {
      uint16_t v = static_cast<uint16_t>(value);
      w.U16(static_cast<uint16_t>(v - previous));
      previous = v;
    }
  } else {
    uint8_t previous = 0;
    for (int16_t value : s.data) {
      // The high byte is taken before the difference, so rounding does not build up along the
      // sample.
      uint8_t v = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
      w.U8(static_cast<uint8_t>(v - previous));
      previous = v;
    }
  }
}

void WriteInstrument(const XmInstrument& inst, ByteWriter& w) {
  size_t start = w.Size();
  w.U32(kXmInstrumentHeaderSize);
  w.Text(inst.name, 22);
  w.U8(0);  // type
  w.U16(static_cast<unsigned>(inst.samples.size()));
  w.U32(kXmSampleHeaderSize);
  for (uint8_t slot : inst.sampleMap) w.U8(slot);
  WriteEnvelopePoints(inst.volumeEnvelope, w);
  WriteEnvelopePoints(inst.panningEnvelope, w);
  w.U8(static_cast<unsigned>(inst.volumeEnvelope.points.size()));
  w.U8(static_cast<unsigned>(inst.panningEnvelope.points.size()));
  w.U8(inst.volumeEnvelope.sustainPoint);
  w.U8(inst.volumeEnvelope.loopStart);
  w.U8(inst.volumeEnvelope.loopEnd);
  w.U8(inst.panningEnvelope.sustainPoint);
  w.U8(inst.panningEnvelope.loopStart);
  w.U8(inst.panningEnvelope.loopEnd);
  w.U8(EnvelopeType(inst.volumeEnvelope));
  w.U8(EnvelopeType(inst.panningEnvelope));
  w.U8(inst.vibratoType);
  w.U8(inst.vibratoSweep);
  w.U8(inst.vibratoDepth);
  w.U8(inst.vibratoRate);
  w.U16(inst.fadeout);
  // The fields above take 241 bytes, so 22 zeros follow. A new field shrinks the padding by
  // itself, but going past 263 bytes would wrap this unsigned subtraction.
  w.Zeros(kXmInstrumentHeaderSize - (w.Size() - start));  // reserved

  // All sample headers come before all sample data, hence two loops over the list in the same
  // order.
  for (const XmSample& s : inst.samples) {
    uint32_t scale = s.sixteenBit ? 2 : 1;
    bool looped = s.loopType != XmLoopType::None;
    w.U32(static_cast<uint32_t>(s.data.size()) * scale);
    // Loops are stored in bytes, so a 16-bit loop starting at sample 100 is written as 200.
    // Unlooped samples get 0, as CheckModule does not check their loop values.
    w.U32(looped ? s.loopStart * scale : 0);
    w.U32(looped ? s.loopLength * scale : 0);
    w.U8(s.volume);
    w.U8(static_cast<uint8_t>(s.finetune));
    w.U8(static_cast<unsigned>(s.loopType) | (s.sixteenBit ? 0x10 : 0));
    w.U8(s.panning);
    w.U8(static_cast<uint8_t>(s.relativeNote));
    w.U8(0);  // reserved
    w.Text(s.name, 22);
  }
  for (const XmSample& s : inst.samples) WriteSampleData(s, w);
}

}  // namespace

bool WriteXm(const XmModule& m, std::vector<uint8_t>& out, std::string& error) {
  if (!CheckModule(m, error)) return false;
  out.clear();
  ByteWriter w(out);
  w.Text("Extended Module: ", 17);
  w.Text(m.name, 20);
  w.U8(0x1A);
  w.Text(m.trackerName, 20);
  w.U16(kXmVersion);
  // The size counts from this field itself: 4 bytes, eight 16-bit fields and the 256-byte order
  // table make 276.
  w.U32(kXmHeaderSize);
  w.U16(static_cast<unsigned>(m.orders.size()));
  w.U16(m.restartPosition);
  w.U16(m.channels);
  w.U16(static_cast<unsigned>(m.patterns.size()));
  w.U16(static_cast<unsigned>(m.instruments.size()));
  w.U16(m.linearFrequencies ? 1 : 0);
  w.U16(m.speed);
  w.U16(m.bpm);
  for (size_t i = 0; i < 256; ++i) w.U8(i < m.orders.size() ? m.orders[i] : 0);
  for (const XmPattern& p : m.patterns) WritePattern(p, w);
  for (const XmInstrument& inst : m.instruments) WriteInstrument(inst, w);
  return true;
}

}  // namespace vantoris
