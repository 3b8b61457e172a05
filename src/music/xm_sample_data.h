// How an XM sample's bytes are stored and how they become the mixer's 16-bit values.
//   plain   delta-coded 8- or 16-bit values (a running sum with wrap-around gives the sample)
//   stereo  (type bit 5) the left channel's values, then the right channel's, each delta-coded on
//           its own; lengths and loop points count the bytes of both, so they are halved once more.
//           The two channels are mixed down to one, which the voice then places by its panning.
//   ADPCM   (reserved byte 0xAD, 8-bit mono only) a table of 16 signed deltas, then two 4-bit table
//           indices per byte, low nibble first; a running 8-bit sum of the chosen deltas gives the
//           values themselves.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantoris {

struct Sample;

inline constexpr uint8_t kSampleType16Bit = 0x10;
inline constexpr uint8_t kSampleTypeStereo = 0x20;
inline constexpr uint8_t kSampleReservedAdpcm = 0xAD;
inline constexpr int kAdpcmTableBytes = 16;

struct SampleEncoding {
  bool sixteenBit = false;
  bool stereo = false;
  bool adpcm = false;
};

// Bytes the sample's data takes in the file, for a header length field of `lengthField`.
int64_t StoredSampleBytes(const SampleEncoding& encoding, uint32_t lengthField);
// Sample frames a header length (or loop) field of `field` stands for.
uint32_t FramesOfField(const SampleEncoding& encoding, uint32_t field);

// Decodes the `available` stored bytes at `raw` (fewer than StoredSampleBytes when the file is cut
// short) into s.data. s.length is the frame count the header declares and is shortened to the
// frames the bytes hold; the loop is then clipped to the data and the loop guard written.
void DecodeSampleData(Sample& s, const SampleEncoding& encoding, const uint8_t* raw, size_t available);

}  // namespace vantoris
