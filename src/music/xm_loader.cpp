// Reads an XM module through the song stream into a Song. Modules come from outside the program,
// so every size and index is checked against the file and the data model's limits: a module that
// cannot be read safely is refused with one reason that says where in the file it lies; a file cut
// off early is read as far as it goes (what is missing stays silent or empty) and the engine's
// loadWarning says where it ends.
//
// Two layouts exist. Version 1.04 (every tracker since early FastTracker 2): the song header, the
// patterns (9-byte headers), then each instrument's header, its sample headers and their data.
// Version 1.02 (early FastTracker 2): the song header, every instrument's header with its sample
// headers but no data, the patterns (8-byte headers, row count minus one in one byte), then the
// data of every sample in instrument and sample order.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "base/format_message.h"
#include "music/music.h"
#include "music/player.h"
#include "music/xm_sample_data.h"

namespace vantoris {

namespace {

constexpr char kSignature[] = "Extended Module: ";
constexpr int kSignatureLength = 17;
constexpr int32_t kTrackerNameOffset = 38;
constexpr int kTrackerNameLength = 20;
constexpr int32_t kVersionOffset = 58;
constexpr int32_t kHeaderOffset = 60;
constexpr uint16_t kVersionOld = 0x0102;       // instruments before patterns
constexpr uint16_t kVersionUnknown = 0x0103;   // a layout no file we have seen shows
constexpr int32_t kSampleHeaderBytes = 40;
constexpr int32_t kInstrumentFixedBytes = 29;  // size, name, type, sample count
constexpr int kMaxEnvelopeValue = 64;
// Header sizes beyond these are damage, not a file cut short: real headers are 9 (8 in 1.02)
// and 263 bytes.
constexpr int64_t kMaxPatternHeaderBytes = 4096;
constexpr int64_t kMaxInstrumentHeaderBytes = 65536;

// How the players of each tracker differ where the format leaves it open, measured on files that
// name them. FastTracker 2 (and the trackers that follow it, files without a name, unknown names)
// counts arpeggio ticks from the row's end and pans with equal power.
struct TrackerRule {
  const char* namePrefix;
  uint8_t rules;
};
constexpr TrackerRule kTrackerRules[] = {
    {"MadTracker", kRowStartArpeggio | kLinearPanning},
    {"Skale Tracker", kRowStartArpeggio | kLinearPanning},
    {"XMLiTE", kLinearPanning},
    // OpenMPT pans with equal power from version 1.23 on.
    {"OpenMPT 1.1", kLinearPanning},
    {"OpenMPT 1.20", kLinearPanning},
    {"OpenMPT 1.21", kLinearPanning},
    {"OpenMPT 1.22", kLinearPanning},
    {"vantoris-tool", kLinearPanning},  // the composer's modules are balanced for this law
};

uint8_t TrackerRulesOf(const char* name) {
  for (const TrackerRule& rule : kTrackerRules)
    if (std::strncmp(name, rule.namePrefix, std::strlen(rule.namePrefix)) == 0) return rule.rules;
  return 0;
}

// Little-endian reads through the stream; bytes beyond the end of the file read as zero.
class Reader {
 public:
  explicit Reader(SongStream& stream) : stream_(stream) {}
  int32_t Read(void* buffer, int32_t size) {
    std::memset(buffer, 0, static_cast<size_t>(size));
    return ReadSongStream(stream_, buffer, size);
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
  void SeekTo(int64_t position) {
    SeekSongStream(stream_, static_cast<int32_t>(std::clamp<int64_t>(position, 0, fileLength)), 0);
  }
  int64_t Tell() { return TellSongStream(stream_); }
  int64_t Left() { return std::max<int64_t>(0, fileLength - Tell()); }

  int64_t fileLength = 0;

 private:
  SongStream& stream_;
};

// A sample whose header is read and whose data comes later in the file.
struct PendingSample {
  Sample* sample;
  SampleEncoding encoding;
  int64_t storedBytes;
  int instrument;  // 1-based, as trackers number them
  int slot;
};

struct Loader {
  Song& song;
  Reader in;
  std::string* error;
  std::string* warning;
  bool truncated = false;  // the file ended before something it declares; the rest stays empty

  bool Fail(std::string message) {
    *error = std::move(message);
    return false;
  }
  // Notes the first place the file falls short; whatever follows is missing too.
  void Truncated(const std::string& where) {
    if (truncated) return;
    truncated = true;
    *warning = FormatMessage("truncated: the file ends at byte %lld, %s", static_cast<long long>(in.fileLength),
                             where.c_str());
  }

  bool ReadPatterns(int filePatterns, bool oldLayout);
  // Samples whose headers are read and whose data is still to come, in file order: the first
  // pendingCount entries of a list with room for every sample the headers to read can declare.
  PendingSample* pending = nullptr;
  size_t pendingCount = 0;

  bool ReadInstrumentHeader(Instrument& ins, int index);
  bool ReadSampleData(const PendingSample& p);
  bool ReadModule(uint16_t version);
};

bool Loader::ReadPatterns(int filePatterns, bool oldLayout) {
  const int channels = song.channelCount;
  const int64_t minimumHeader = oldLayout ? 8 : 9;
  for (int p = 0; p < filePatterns; ++p) {
    Pattern& pattern = song.patterns[static_cast<size_t>(p)];
    const int64_t start = in.Tell();
    if (truncated || in.Left() < minimumHeader) {
      Truncated(FormatMessage("inside the header of pattern %d (of %d) at byte %lld", p, filePatterns,
                              static_cast<long long>(start)));
      pattern.rows = kMissingPatternRows;
      pattern.cells = std::vector<PatternCell>(size_t{kMissingPatternRows} * channels);
      continue;
    }
    uint32_t headerLength = in.U32();
    in.U8();  // packing type: there is only one
    int rows = oldLayout ? in.U8() + 1 : in.U16();
    uint16_t packedSize = in.U16();
    if (start + int64_t{headerLength} > in.fileLength) {
      if (headerLength > kMaxPatternHeaderBytes)
        return Fail(FormatMessage("pattern %d at byte %lld: header length %u points past the end of the file", p,
                                  static_cast<long long>(start), headerLength));
      Truncated(FormatMessage("inside the header of pattern %d (of %d) at byte %lld", p, filePatterns,
                              static_cast<long long>(start)));
    }
    if (rows > kMaxPatternRows)
      return Fail(
          FormatMessage("pattern %d at byte %lld has %d rows (at most 256)", p, static_cast<long long>(start), rows));
    in.SeekTo(start + headerLength);

    pattern.rows = rows;
    pattern.cells = std::vector<PatternCell>(static_cast<size_t>(rows) * static_cast<size_t>(channels));
    if (packedSize == 0 || truncated) continue;
    const int64_t dataStart = in.Tell();
    if (in.Left() < packedSize)
      Truncated(FormatMessage("inside the cells of pattern %d (%u bytes declared from byte %lld)", p, packedSize,
                              static_cast<long long>(dataStart)));
    std::vector<uint8_t> packed(packedSize);
    in.Read(packed.data(), packedSize);  // what the file lacks leaves the rest of the pattern empty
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

// Reads the instrument's header and its sample headers; the samples' data is queued in `pending`.
bool Loader::ReadInstrumentHeader(Instrument& ins, int index) {
  const int number = index + 1;
  const long long start = in.Tell();
  if (truncated) return true;
  if (in.Left() == 0) {
    Truncated(FormatMessage("before the header of instrument %d (of %d); the instruments from there on are empty",
                            number, song.instrumentCount));
    return true;
  }
  const uint32_t size = in.U32();
  const int64_t next = start + size;
  in.Skip(23);  // name and type
  const uint16_t sampleCount = in.U16();
  if (next > in.fileLength || start + kInstrumentFixedBytes > in.fileLength) {
    if (size > kMaxInstrumentHeaderBytes)
      return Fail(FormatMessage("instrument %d at byte %lld: header size %u points past the end of the file", number,
                                start, size));
    Truncated(
        FormatMessage("inside the header of instrument %d (of %d) at byte %lld", number, song.instrumentCount, start));
    return true;
  }
  if (sampleCount > kMaxSamplesPerInstrument)
    return Fail(FormatMessage("instrument %d at byte %lld has %u samples (its note map can name at most %d)", number,
                              start, sampleCount, kMaxSamplesPerInstrument));
  if (sampleCount == 0) {
    in.SeekTo(next);
    return true;
  }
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

  ins.sampleStore = std::make_unique<Sample[]>(sampleCount);
  for (int i = 0; i < sampleCount; ++i) {
    const long long headerAt = in.Tell();
    if (in.Left() < kSampleHeaderBytes) {
      Truncated(FormatMessage("inside sample header %d of instrument %d at byte %lld", i, number, headerAt));
      return true;
    }
    Sample& s = ins.sampleStore[i];
    const uint32_t length = in.U32();
    uint32_t loopStart = in.U32();
    uint32_t loopLength = in.U32();
    s.volume = std::min<uint8_t>(in.U8(), 64);
    s.finetune = static_cast<int8_t>(in.U8());
    const uint8_t type = in.U8();
    s.panning = in.U8();
    s.relativeNote = static_cast<int8_t>(in.U8());
    const uint8_t reserved = in.U8();
    in.Skip(22);  // name
    SampleEncoding encoding;
    encoding.sixteenBit = (type & kSampleType16Bit) != 0;
    encoding.stereo = (type & kSampleTypeStereo) != 0;
    encoding.adpcm = reserved == kSampleReservedAdpcm;
    if (encoding.adpcm && (encoding.sixteenBit || encoding.stereo))
      return Fail(
          FormatMessage("instrument %d sample %d (header at byte %lld): ADPCM compression of a %s sample is not a "
                        "known format",
                        number, i, headerAt, encoding.sixteenBit ? "16-bit" : "stereo"));
    s.loopMode = (type & 2) ? kLoopPingPong : (type & 1) ? kLoopForward : kLoopOff;
    s.bits = encoding.sixteenBit ? 16 : 8;
    s.length = FramesOfField(encoding, length);
    s.loopStart = FramesOfField(encoding, loopStart);
    s.loopLength = FramesOfField(encoding, loopLength);
    if (s.loopMode == kLoopOff || s.loopLength == 0) {
      s.loopMode = kLoopOff;
      s.loopStart = 0;
      s.loopLength = s.length;
    }
    ins.samples[i] = &s;
    ins.sampleCount = i + 1;
    pending[pendingCount++] = {&s, encoding, StoredSampleBytes(encoding, length), number, i};
  }
  return true;
}

bool Loader::ReadSampleData(const PendingSample& p) {
  Sample& s = *p.sample;
  const int64_t start = in.Tell();
  const int64_t available = truncated ? 0 : std::min(p.storedBytes, in.Left());
  if (available < p.storedBytes)
    Truncated(FormatMessage("inside the data of instrument %d sample %d (%lld bytes declared from byte %lld)",
                            p.instrument, p.slot, static_cast<long long>(p.storedBytes),
                            static_cast<long long>(start)));
  std::vector<uint8_t> raw(static_cast<size_t>(available));
  if (available > 0) in.Read(raw.data(), static_cast<int32_t>(available));
  // Modules with Ogg Vorbis compressed samples are a different format that only looks like XM.
  for (size_t at : {size_t{0}, size_t{4}})
    if (raw.size() >= at + 4 && std::memcmp(raw.data() + at, "OggS", 4) == 0)
      return Fail(
          FormatMessage("instrument %d sample %d at byte %lld holds Ogg Vorbis data (compressed modules are not "
                        "supported)",
                        p.instrument, p.slot, static_cast<long long>(start)));
  DecodeSampleData(s, p.encoding, raw.data(), raw.size());
  in.SeekTo(start + available);
  return true;
}

bool Loader::ReadModule(uint16_t version) {
  in.SeekTo(kHeaderOffset);
  const uint32_t headerSize = in.U32();
  uint16_t songLength = in.U16();
  const uint16_t restart = in.U16();
  const uint16_t channels = in.U16();
  const uint16_t filePatterns = in.U16();
  const uint16_t instruments = in.U16();
  song.flags = in.U16();
  song.defaultSpeed = static_cast<int16_t>(in.U16());
  song.defaultBpm = static_cast<int16_t>(in.U16());
  if (in.fileLength < kHeaderOffset + 20) return Fail("the file ends inside the song header (at byte 60)");
  if (kHeaderOffset + int64_t{headerSize} > in.fileLength)
    return Fail(FormatMessage("header size %u at byte 60 points past the end of the file", headerSize));
  if (channels == 0) return Fail("0 channels (byte 68): the module has no pattern channels to play");
  if (channels > kMaxChannels) return Fail(FormatMessage("%u channels at byte 68 (at most 32)", channels));
  if (filePatterns > kMaxPatterns) return Fail(FormatMessage("%u patterns at byte 70 (at most 256)", filePatterns));
  if (instruments > kMaxInstruments) return Fail(FormatMessage("%u instruments at byte 72 (at most 128)", instruments));
  if (songLength > kMaxOrders) return Fail(FormatMessage("song length %u at byte 64 (at most 256)", songLength));
  // The order table is what the header holds: a shorter header holds fewer orders.
  const int64_t orderBytes = std::clamp<int64_t>(int64_t{headerSize} - 20, 0, kMaxOrders);
  in.Read(song.orders, static_cast<int32_t>(orderBytes));
  if (songLength > orderBytes) songLength = static_cast<uint16_t>(orderBytes);
  if (songLength == 0) return Fail("the order list is empty (song length 0 at byte 64)");
  song.songLength = static_cast<int16_t>(songLength);
  song.restartPosition = static_cast<int16_t>(restart < songLength ? restart : 0);
  song.channelCount = static_cast<int16_t>(channels);
  song.instrumentCount = static_cast<int16_t>(instruments);
  in.SeekTo(kHeaderOffset + int64_t{headerSize});

  int largest = -1;
  for (int i = 0; i < songLength; ++i) largest = std::max<int>(largest, song.orders[i]);
  song.usedPatternCount = largest + 1;
  song.patternCount = std::max<int32_t>(filePatterns, song.usedPatternCount);
  song.patterns = std::vector<Pattern>(static_cast<size_t>(song.patternCount));
  for (int p = filePatterns; p < song.patternCount; ++p) {
    song.patterns[static_cast<size_t>(p)].rows = kMissingPatternRows;
    song.patterns[static_cast<size_t>(p)].cells = std::vector<PatternCell>(size_t{kMissingPatternRows} * channels);
  }
  song.instruments = std::vector<Instrument>(instruments);
  for (Sample*& slot : song.emptyInstrument.samples) slot = &song.emptySample;
  for (Instrument& ins : song.instruments)
    for (Sample*& slot : ins.samples) slot = &song.emptySample;

  const bool oldLayout = version == kVersionOld;
  // The old layout holds every instrument's sample data back until after the patterns, the new
  // one only that of the instrument just read.
  std::vector<PendingSample> queue(size_t{kMaxSamplesPerInstrument} * (oldLayout ? instruments : 1));
  pending = queue.data();
  if (oldLayout) {
    for (int i = 0; i < instruments; ++i)
      if (!ReadInstrumentHeader(song.instruments[static_cast<size_t>(i)], i)) return false;
    if (!ReadPatterns(filePatterns, true)) return false;
    for (size_t p = 0; p < pendingCount; ++p)
      if (!ReadSampleData(pending[p])) return false;
    return true;
  }
  if (!ReadPatterns(filePatterns, false)) return false;
  for (int i = 0; i < instruments; ++i) {
    pendingCount = 0;
    if (!ReadInstrumentHeader(song.instruments[static_cast<size_t>(i)], i)) return false;
    for (size_t p = 0; p < pendingCount; ++p)
      if (!ReadSampleData(pending[p])) return false;
  }
  return true;
}

bool ReadXmModule(Song& song, SongStream& stream, std::string* message, std::string* warning) {
  Loader loader{song, Reader(stream), message, warning};
  Reader& in = loader.in;
  SeekSongStream(stream, 0, 2);
  in.fileLength = in.Tell();
  in.SeekTo(0);
  char signature[kSignatureLength];
  in.Read(signature, kSignatureLength);
  if (std::memcmp(signature, kSignature, kSignatureLength) != 0)
    return loader.Fail("not an XM module (no \"Extended Module: \" signature at byte 0)");
  song.tickHandler = SongTick;
  song.defaultGlobalVolume = 64;
  char trackerName[kTrackerNameLength + 1] = {};
  in.SeekTo(kTrackerNameOffset);
  in.Read(trackerName, kTrackerNameLength);
  song.trackerRules = TrackerRulesOf(trackerName);
  in.SeekTo(kVersionOffset);
  const uint16_t version = in.U16();
  if (version == kVersionUnknown)
    return loader.Fail("format version 1.03 (byte 58) is not supported: only the 1.02 and 1.04 layouts are known");
  return loader.ReadModule(version);
}

}  // namespace

Song* LoadSong(MusicEngine& engine) {
  engine.lastError.clear();
  engine.loadWarning.clear();
  SongStream stream;
  if (!OpenSongStream(stream, engine.fileCallbacks, nullptr)) {
    engine.lastError = "the module cannot be opened";
    return nullptr;
  }
  Song* song = new Song;
  bool ok = ReadXmModule(*song, stream, &engine.lastError, &engine.loadWarning);
  CloseSongStream(stream);
  if (!ok) {
    engine.loadWarning.clear();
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
