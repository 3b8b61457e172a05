// Reads an XM module through the song stream into a Song. Modules come from outside the program,
// so every size and index is checked against the file and the data model's limits: a module that
// cannot be read safely is refused with one reason; data that is merely missing (a file cut off
// inside pattern or sample data) is kept as silence.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "music/music.h"
#include "music/player.h"

namespace vantoris {

namespace {

constexpr char kSignature[] = "Extended Module: ";
constexpr int kSignatureLength = 17;
constexpr int32_t kHeaderOffset = 60;
constexpr int32_t kSampleHeaderBytes = 40;
constexpr int kMaxEnvelopeValue = 64;

// Little-endian reads through the stream; bytes beyond the end of the file read as zero.
class Reader {
 public:
  explicit Reader(SongStream& stream) : stream_(stream) {}
  int32_t Read(void* buffer, int32_t size) {
    std::memset(buffer, 0, static_cast<size_t>(size));
    int32_t got = ReadSongStream(stream_, buffer, size);
    if (got < size) shortRead = true;
    return got;
  }
  uint8_t U8() {
    uint8_t b[1];
    Read(b, 1);
    return b[0];
  }
  uint16_t U16() {
    uint8_t b[2];
    Read(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  uint32_t U32() {
    uint8_t b[4];
    Read(b, 4);
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
  }
  void Skip(int32_t bytes) { SeekSongStream(stream_, bytes, 1); }
  void SeekTo(int64_t position) { SeekSongStream(stream_, static_cast<int32_t>(position), 0); }
  int64_t Tell() { return TellSongStream(stream_); }

  bool shortRead = false;

 private:
  SongStream& stream_;
};

struct LoadError {
  std::string* message;
  bool Fail(const char* format, long a = 0, long b = 0) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b);
    *message = text;
    return false;
  }
};

bool ReadPatterns(Song& song, Reader& in, int filePatterns, int64_t fileLength, LoadError& error) {
  const int channels = song.channelCount;
  std::vector<uint8_t> packed;
  for (int p = 0; p < filePatterns; ++p) {
    int64_t start = in.Tell();
    uint32_t headerLength = in.U32();
    in.U8();  // packing type
    uint16_t rows = in.U16();
    uint16_t packedSize = in.U16();
    if (in.shortRead) return error.Fail("pattern %ld: the file ends inside its header", p);
    if (start + int64_t{headerLength} > fileLength)
      return error.Fail("pattern %ld: header length %ld points past the end of the file", p, long{headerLength});
    if (rows > kMaxPatternRows) return error.Fail("pattern %ld has %ld rows (at most 256)", p, rows);
    in.SeekTo(start + headerLength);

    Pattern& pattern = song.patterns[static_cast<size_t>(p)];
    pattern.rows = rows;
    pattern.cells.assign(static_cast<size_t>(rows) * static_cast<size_t>(channels), PatternCell{});
    if (packedSize == 0) continue;
    int64_t dataStart = in.Tell();
    packed.resize(packedSize);
    in.Read(packed.data(), packedSize);  // a file cut off here leaves the rest of the pattern empty
    in.shortRead = false;
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < packed.size() ? packed[at++] : 0; };
    for (PatternCell& cell : pattern.cells) {
      if (at >= packed.size()) break;
      uint8_t b = next();
      uint8_t fields[5] = {};
      if (b & 0x80) {
        for (int f = 0; f < 5; ++f)
          if (b & (1 << f)) fields[f] = next();
      } else {
        fields[0] = b;
        for (int f = 1; f < 5; ++f) fields[f] = next();
      }
      cell.note = fields[0];
      cell.instrument = fields[1];
      cell.volume = fields[2];
      cell.effect = fields[3];
      cell.param = fields[4];
      if (cell.note == 97) cell.note = kKeyOffNote;
      else if (cell.note > 97) cell.note = 0;  // not a note of the format
      if (cell.instrument > kMaxInstruments) cell.instrument = 0;
    }
    in.SeekTo(dataStart + packedSize);
  }
  return true;
}

void ReadEnvelope(Reader& in, EnvelopePoint* points) {
  for (int i = 0; i < kFileEnvelopePoints; ++i) {
    points[i].x = in.U16();
    points[i].y = std::min<uint16_t>(in.U16(), kMaxEnvelopeValue);
  }
}

// Clips a sample's loop to its data; a loop with nothing left in it is switched off.
void ClipLoop(Sample& s) {
  if (s.loopMode != kLoopOff) {
    if (s.loopStart >= s.length) s.loopLength = 0;
    else if (uint64_t{s.loopStart} + s.loopLength > s.length) s.loopLength = s.length - s.loopStart;
  }
  if (s.loopMode == kLoopOff || s.loopLength == 0) {
    s.loopMode = kLoopOff;
    s.loopStart = 0;
    s.loopLength = s.length;
  }
}

bool ReadSampleData(Sample& s, uint32_t byteLength, Reader& in, int64_t fileLength, int instrument,
                    int slot, LoadError& error) {
  int64_t available = std::max<int64_t>(0, fileLength - in.Tell());
  int64_t bytes = std::min<int64_t>(byteLength, available);
  std::vector<uint8_t> raw(static_cast<size_t>(bytes));
  if (bytes > 0) in.Read(raw.data(), static_cast<int32_t>(bytes));
  in.shortRead = false;
  // Modules with Ogg Vorbis compressed samples are a different format that only looks like XM.
  for (size_t at : {size_t{0}, size_t{4}})
    if (raw.size() >= at + 4 && std::memcmp(raw.data() + at, "OggS", 4) == 0)
      return error.Fail("instrument %ld sample %ld holds Ogg Vorbis data (compressed modules are not supported)",
                        instrument + 1, slot);
  const bool wide = s.bits == 16;
  s.length = static_cast<uint32_t>(wide ? bytes / 2 : bytes);  // a file cut off shortens the sample
  ClipLoop(s);
  s.bits = 16;
  if (s.length == 0) return true;
  s.data.assign(size_t{s.length} + kSampleGuardValues, 0);
  // Deltas: a running 16-bit sum with wrap-around; 8-bit values sit in the high byte.
  uint16_t sum = 0;
  for (uint32_t i = 0; i < s.length; ++i) {
    uint16_t value = wide ? static_cast<uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8))
                          : static_cast<uint16_t>(raw[i] << 8);
    sum = static_cast<uint16_t>(sum + value);
    s.data[i] = static_cast<int16_t>(sum);
  }
  uint32_t end = s.loopStart + s.loopLength;
  if (s.loopMode == kLoopPingPong) s.data[end] = s.data[end - 1];
  else if (s.loopMode == kLoopForward) s.data[end] = s.data[s.loopStart];
  return true;
}

bool ReadInstrument(Song& song, Instrument& ins, int index, Reader& in, int64_t fileLength, LoadError& error) {
  for (Sample*& slot : ins.samples) slot = &song.emptySample;
  int64_t start = in.Tell();
  // Trackers leave out the headers of trailing empty instruments: they stay empty.
  if (start >= fileLength) return true;
  uint32_t size = in.U32();
  int64_t next = start + size;
  in.Skip(23);
  uint16_t sampleCount = in.U16();
  if (sampleCount > kMaxSamplesPerInstrument)
    return error.Fail("instrument %ld has %ld samples (at most 16)", index + 1, sampleCount);
  if (sampleCount == 0) {  // the header of an empty instrument may be cut short by the end of the file
    in.SeekTo(std::min(next, fileLength));
    return true;
  }
  if (next > fileLength)
    return error.Fail("instrument %ld: header size %ld points past the end of the file", index + 1, long{size});
  ins.sampleCount = sampleCount;
  in.U32();  // sample header size: the headers are 40 bytes whatever it says
  in.Read(ins.sampleMap, kNoteCount);
  ReadEnvelope(in, ins.volumePoints);
  ReadEnvelope(in, ins.panningPoints);
  ins.volumePointCount = std::min<uint8_t>(in.U8(), kFileEnvelopePoints);
  ins.panningPointCount = std::min<uint8_t>(in.U8(), kFileEnvelopePoints);
  ins.volumeSustain = in.U8();
  ins.volumeLoopStart = in.U8();
  ins.volumeLoopEnd = in.U8();
  ins.panningSustain = in.U8();
  ins.panningLoopStart = in.U8();
  ins.panningLoopEnd = in.U8();
  ins.volumeType = in.U8();
  ins.panningType = in.U8();
  ins.vibratoType = in.U8();
  ins.vibratoSweep = in.U8();
  ins.vibratoDepth = in.U8();
  ins.vibratoRate = in.U8();
  ins.fadeout = static_cast<uint16_t>(in.U16() * 2);
  if (ins.volumePointCount < 2) ins.volumeType = 0;
  if (ins.panningPointCount < 2) ins.panningType = 0;
  in.SeekTo(next);

  uint32_t byteLengths[kMaxSamplesPerInstrument] = {};
  for (int i = 0; i < sampleCount; ++i) {
    if (in.Tell() + kSampleHeaderBytes > fileLength)
      return error.Fail("instrument %ld: the file ends inside sample header %ld", index + 1, i);
    auto sample = std::make_unique<Sample>();
    Sample& s = *sample;
    s.length = in.U32();
    s.loopStart = in.U32();
    s.loopLength = in.U32();
    s.volume = std::min<uint8_t>(in.U8(), 64);
    s.finetune = static_cast<int8_t>(in.U8());
    uint8_t type = in.U8();
    s.panning = in.U8();
    s.relativeNote = static_cast<int8_t>(in.U8());
    in.Skip(23);
    s.loopMode = (type & 2) ? kLoopPingPong : (type & 1) ? kLoopForward : kLoopOff;
    s.bits = (type & 16) ? 16 : 8;
    byteLengths[i] = s.length;
    if (s.loopMode == kLoopOff) {
      s.loopStart = 0;
      s.loopLength = s.length;
    }
    if (s.bits == 16) {  // bytes to samples; an odd last byte is skipped with the data
      s.length /= 2;
      s.loopStart /= 2;
      s.loopLength /= 2;
    }
    if (s.loopLength == 0) {
      s.loopStart = 0;
      s.loopLength = s.length;
      s.loopMode = kLoopOff;
    }
    ins.samples[i] = sample.get();
    song.sampleStore.push_back(std::move(sample));
  }
  for (int i = 0; i < sampleCount; ++i) {
    Sample& s = *ins.samples[i];
    int64_t dataStart = in.Tell();
    if (!ReadSampleData(s, byteLengths[i], in, fileLength, index, i, error)) return false;
    in.SeekTo(std::min<int64_t>(dataStart + byteLengths[i], fileLength));
  }
  return true;
}

bool ReadXmModule(Song& song, SongStream& stream, std::string* message) {
  Reader in(stream);
  LoadError error{message};
  in.SeekTo(0);
  char signature[kSignatureLength];
  in.Read(signature, kSignatureLength);
  if (std::memcmp(signature, kSignature, kSignatureLength) != 0)
    return error.Fail("not an XM module (no \"Extended Module: \" signature)");
  song.tickHandler = SongTick;
  song.defaultGlobalVolume = 64;

  SeekSongStream(stream, 0, 2);
  int64_t fileLength = in.Tell();
  in.SeekTo(kHeaderOffset);
  uint32_t headerSize = in.U32();
  uint16_t songLength = in.U16();
  uint16_t restart = in.U16();
  uint16_t channels = in.U16();
  uint16_t filePatterns = in.U16();
  uint16_t instruments = in.U16();
  song.flags = in.U16();
  song.defaultSpeed = static_cast<int16_t>(in.U16());
  song.defaultBpm = static_cast<int16_t>(in.U16());
  if (in.shortRead) return error.Fail("the file ends inside the song header");
  if (kHeaderOffset + int64_t{headerSize} > fileLength)
    return error.Fail("header size %ld points past the end of the file", long{headerSize});
  if (channels > kMaxChannels) return error.Fail("%ld channels (at most 32)", channels);
  if (filePatterns > kMaxPatterns) return error.Fail("%ld patterns (at most 256)", filePatterns);
  if (instruments > kMaxInstruments) return error.Fail("%ld instruments (at most 128)", instruments);
  if (songLength > kMaxOrders) return error.Fail("song length %ld (at most 256)", songLength);
  // The order table is what the header holds: a shorter header holds fewer orders.
  int64_t orderBytes = std::clamp<int64_t>(int64_t{headerSize} - 20, 0, kMaxOrders);
  in.Read(song.orders, static_cast<int32_t>(orderBytes));
  in.shortRead = false;
  if (songLength > orderBytes) songLength = static_cast<uint16_t>(orderBytes);
  if (songLength == 0) return error.Fail("the order list is empty");
  song.songLength = static_cast<int16_t>(songLength);
  song.restartPosition = static_cast<int16_t>(restart < songLength ? restart : 0);
  song.channelCount = static_cast<int16_t>(channels);
  song.instrumentCount = static_cast<int16_t>(instruments);
  in.SeekTo(kHeaderOffset + int64_t{headerSize});

  int largest = -1;
  for (int i = 0; i < songLength; ++i) largest = std::max<int>(largest, song.orders[i]);
  song.usedPatternCount = largest + 1;
  song.patternCount = std::max<int32_t>(filePatterns, song.usedPatternCount);
  song.patterns.resize(static_cast<size_t>(song.patternCount));
  if (!ReadPatterns(song, in, filePatterns, fileLength, error)) return false;
  for (int p = filePatterns; p < song.patternCount; ++p) {
    song.patterns[static_cast<size_t>(p)].rows = kMissingPatternRows;
    song.patterns[static_cast<size_t>(p)].cells.assign(size_t{kMissingPatternRows} * channels, PatternCell{});
  }

  song.instruments.resize(instruments);
  for (Sample*& slot : song.emptyInstrument.samples) slot = &song.emptySample;
  for (int i = 0; i < instruments; ++i)
    if (!ReadInstrument(song, song.instruments[static_cast<size_t>(i)], i, in, fileLength, error)) return false;
  return true;
}

}  // namespace

Song* LoadSong(MusicEngine& engine) {
  engine.lastError.clear();
  SongStream stream;
  if (!OpenSongStream(stream, engine.fileCallbacks, nullptr)) {
    engine.lastError = "the module cannot be opened";
    return nullptr;
  }
  Song* song = new Song;
  bool ok = ReadXmModule(*song, stream, &engine.lastError);
  CloseSongStream(stream);
  if (!ok) {
    FreeSong(engine, song);
    return nullptr;
  }
  return song;
}

bool FreeSong(MusicEngine& engine, Song* song) {
  if (!song) return false;
  while (engine.output.mixBusy.load(std::memory_order_relaxed)) std::this_thread::yield();
  if (engine.output.currentSong == song) StopSong(engine, song);
  delete song;
  return true;
}

}  // namespace vantoris
