#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/format_message.h"
#include "music/mixer.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/thread_priority.h"

namespace vantoris {

namespace {

constexpr int kPollMs = 5;
constexpr size_t kMixAlignment = 16;

MixSettings MixSettingsOf(const SoundOutput& out) { return {out.rampFrames, out.inverseRampFrames}; }

void* MixThreadMain(void* context) {
  MusicEngine* engine = static_cast<MusicEngine*>(context);
  SoundOutput& out = engine->output;
  RaiseThreadPriority();  // refused for ordinary users, which is fine
  while (!out.stopRequested.load(std::memory_order_relaxed)) {
    PollSoundOutput(*engine);
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  out.threadFinished.store(true, std::memory_order_relaxed);
  return nullptr;
}

// Every voice silent, numbered, at a step of one frame.
void ResetVoices(MusicEngine& engine) {
  for (int i = 0; i < kVoiceCount; ++i) {
    engine.voices[i] = Voice{};
    engine.voices[i].index = i;
    engine.voices[i].stepInt = 1;
  }
}

void ReleaseBuffers(SoundOutput& out) {
  out.mixRingStorage.reset();
  out.mixRing = nullptr;
  out.outputRing.reset();
  out.blockRecords.reset();
  out.heardHistory.reset();
}

}  // namespace

int32_t BlockFramesFor(int32_t sampleRate) { return ((sampleRate * 20) / 1000 + 3) & ~3; }
int32_t RingFramesFor(int32_t sampleRate) { return (kRingLengthMs / 20) * BlockFramesFor(sampleRate); }
int32_t RampFramesFor(int32_t sampleRate) { return static_cast<int32_t>(int64_t{sampleRate} * 128 / 44100); }

MusicEngine::~MusicEngine() {
  if (output.currentSong) StopSong(*this, output.currentSong);
  CloseSoundOutput(*this);
}

void SetSongFileCallbacks(MusicEngine& engine, const SongFileCallbacks& callbacks) {
  engine.fileCallbacks = callbacks;
}

bool OpenSoundOutput(MusicEngine& engine, int sampleRate, std::unique_ptr<AudioDevice> device) {
  if (!engine.fileCallbacks.Complete()) return false;
  CloseSoundOutput(engine);
  // Rates below 50 Hz would make blocks of no frames.
  if (!device || sampleRate < 50 || sampleRate > 1000000) return false;
  SoundOutput& out = engine.output;
  out.device = std::move(device);
  out.sampleRate = sampleRate;
  out.inverseRate = 1.0f / static_cast<float>(sampleRate);
  out.playBlock.store(0, std::memory_order_relaxed);
  out.fillBlock = 0;
  out.blockFrames = BlockFramesFor(sampleRate);
  out.ringFrames = RingFramesFor(sampleRate);
  out.blockCount = out.ringFrames / out.blockFrames;
  out.rampFrames = RampFramesFor(sampleRate);
  if (out.rampFrames < 1) out.rampFrames = 1;
  out.inverseRampFrames = static_cast<float>(1.0 / out.rampFrames);
  ResetVoices(engine);
  return true;
}

void CloseSoundOutput(MusicEngine& engine) {
  SoundOutput& out = engine.output;
  if (out.currentSong) StopSong(engine, out.currentSong);
  if (out.device) out.device->Stop();
  out.device.reset();
}

bool PlaySong(MusicEngine& engine, Song* song, bool startThread) {
  return PlaySongFrom(engine, song, 0, startThread);
}

bool PlaySongFrom(MusicEngine& engine, Song* song, int32_t songTimeMs, bool startThread) {
  if (!song) return false;
  SoundOutput& out = engine.output;
  if (!out.device) return false;
  if (out.currentSong) StopSong(engine, out.currentSong);

  // Voices may still point at another song's samples; every play starts from silence.
  ResetVoices(engine);
  ResetSongPlayback(engine, *song);

  out.currentSong = song;
  out.limiterGain = 1;
  size_t samples = static_cast<size_t>(out.ringFrames) * 2;
  out.blockRecords = std::make_unique<BlockRecord[]>(static_cast<size_t>(out.blockCount));
  out.heardHistory = std::make_unique<BlockRecord[]>(static_cast<size_t>(out.blockCount) * 2);
  out.blocksMixed = 0;
  out.outputRing = std::make_unique<int16_t[]>(samples);  // value-initialised: zero
  out.mixRingStorage = std::make_unique<float[]>(samples + kMixAlignment / sizeof(float));
  auto address = reinterpret_cast<uintptr_t>(out.mixRingStorage.get());
  out.mixRing = out.mixRingStorage.get() + ((kMixAlignment - address % kMixAlignment) % kMixAlignment) / sizeof(float);

  // The blocks before the one that reaches `songTimeMs` are mixed into the first block's place and
  // dropped; that block then stays first, and the rest of the ring follows it.
  do {
    out.fillBlock = 0;
    FillBlock(engine);
  } while (out.blockRecords[0].timeMs.load(std::memory_order_relaxed) < songTimeMs);
  // The block kept first is the first one the device plays.
  out.heardHistory[0].timeMs.store(out.blockRecords[0].timeMs.load(std::memory_order_relaxed),
                                   std::memory_order_relaxed);
  out.blocksMixed = 1;
  while (out.fillBlock != 0) FillBlock(engine);
  out.playBlock.store(0, std::memory_order_relaxed);
  out.blocksPlayed.store(0, std::memory_order_relaxed);

  out.device->Start(out.outputRing.get(), static_cast<uint32_t>(samples * sizeof(int16_t)));
  out.stopRequested.store(false, std::memory_order_relaxed);
  if (startThread) {
    out.threadFinished.store(false, std::memory_order_relaxed);
    if (const int failed = pthread_create(&out.thread, nullptr, MixThreadMain, &engine); failed != 0) {
      StopSong(engine, song);  // without the thread nothing would mix the ring again
      engine.lastError = FormatMessage("the mixing thread cannot start (%s)", std::strerror(failed));
      return false;
    }
    out.threadRunning = true;
  }
  return true;
}

void FillBlock(MusicEngine& engine) {
  SoundOutput& out = engine.output;
  Song& song = *out.currentSong;
  MixSettings settings = MixSettingsOf(out);
  int32_t base = out.fillBlock * out.blockFrames;
  float* block = out.mixRing + static_cast<size_t>(base) * 2;
  std::memset(block, 0, sizeof(float) * static_cast<size_t>(out.blockFrames) * 2);
  int32_t left = song.samplesLeftInTick;
  int32_t done = 0;
  while (done < out.blockFrames) {
    if (left <= 0) {
      song.tickHandler(engine, song);
      left = song.samplesPerTick;
    }
    int32_t n = left < out.blockFrames - done ? left : out.blockFrames - done;
    MixVoices(engine.voices, settings, block + static_cast<size_t>(done) * 2, n);
    // The clock: each piece's length in ms, truncated on its own, from the single-precision rate.
    song.timeMs += static_cast<int32_t>(n * static_cast<double>(out.inverseRate) * 1000.0);
    song.framesMixed += static_cast<uint64_t>(n);
    done += n;
    left -= n;
  }
  out.blockRecords[out.fillBlock].timeMs.store(song.timeMs, std::memory_order_relaxed);
  out.heardHistory[out.blocksMixed % (2 * out.blockCount)].timeMs.store(song.timeMs, std::memory_order_relaxed);
  ++out.blocksMixed;
  song.samplesLeftInTick = left;
  if (out.limiter) out.limiter(block, out.blockFrames, out.limiterGain);
  ClipToPcm16(out.outputRing.get() + static_cast<size_t>(base) * 2, block, out.blockFrames);
  out.fillBlock = (out.fillBlock + 1) % out.blockCount;
}

void PollSoundOutput(MusicEngine& engine) {
  SoundOutput& out = engine.output;
  if (!out.device || !out.currentSong) return;
  uint64_t framesPlayed = out.device->BytesPlayed() / 4;
  int32_t deviceBlock = static_cast<int32_t>((framesPlayed % static_cast<uint64_t>(out.ringFrames)) /
                                             static_cast<uint64_t>(out.blockFrames));
  while (out.fillBlock != deviceBlock) {
    out.mixBusy.store(true, std::memory_order_relaxed);
    FillBlock(engine);
    out.playBlock.store((out.playBlock.load(std::memory_order_relaxed) + 1) % out.blockCount,
                        std::memory_order_relaxed);
    out.blocksPlayed.fetch_add(1, std::memory_order_relaxed);
    out.mixBusy.store(false, std::memory_order_relaxed);
  }
}

int GetSongTimeMs(const MusicEngine& engine, const Song*) {
  const SoundOutput& out = engine.output;
  if (!out.blockRecords || !out.heardHistory || !out.device) return 0;
  // The block being heard, but never one beyond the block the mixing thread last saw the device
  // in: for a device that hears what it hands over this is exactly playBlock's record.
  const int64_t played = out.blocksPlayed.load(std::memory_order_relaxed);
  int64_t heard = static_cast<int64_t>(out.device->BytesHeard() / 4 / static_cast<uint64_t>(out.blockFrames));
  // The history reaches back one ring behind the block handed over; a device holding more than
  // that (two seconds) is read at the oldest block kept.
  heard = std::clamp<int64_t>(heard, std::max<int64_t>(0, played - (out.blockCount - 1)), played);
  return out.heardHistory[heard % (2 * out.blockCount)].timeMs.load(std::memory_order_relaxed);
}

bool StopSong(MusicEngine& engine, Song* song) {
  if (!song) return false;
  SoundOutput& out = engine.output;
  out.stopRequested.store(true, std::memory_order_relaxed);
  while (out.mixBusy.load(std::memory_order_relaxed)) std::this_thread::yield();
  if (out.threadRunning) pthread_join(out.thread, nullptr);  // the thread sets threadFinished as it ends
  out.threadRunning = false;
  out.threadFinished.store(true, std::memory_order_relaxed);
  // The device must stop reading the ring before it is released.
  if (out.device) out.device->Stop();
  if (out.currentSong == song || !out.currentSong) {
    out.currentSong = nullptr;
    ReleaseBuffers(out);
  }
  return true;
}

}  // namespace vantoris
