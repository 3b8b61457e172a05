#include "offline/offline_render.h"

#include "music/mixer.h"

#include <algorithm>
#include <cstring>

namespace vantoris {

OfflineSongRenderer::~OfflineSongRenderer() {
  if (song_) FreeSong(engine_, song_);
}

bool OfflineSongRenderer::Open(const uint8_t* data, size_t size, int sampleRate, std::string* error) {
  if (size > 0x7FFFFFFF) {
    if (error) *error = "the module is larger than 2 GiB";
    return false;
  }
  file_ = SongMemoryFile{data, static_cast<int32_t>(size), 0};
  SetSongFileCallbacks(engine_, MemoryFileCallbacks(&file_));
  auto device = std::make_unique<OfflineAudioDevice>();
  device_ = device.get();
  if (!OpenSoundOutput(engine_, sampleRate, std::move(device))) {
    if (error) *error = "unusable sample rate";
    return false;
  }
  engine_.output.limiter = LimitBlock;
  SelectMixPath(MixPath::kAuto);
  song_ = LoadSong(engine_);
  if (!song_) {
    if (error) *error = engine_.lastError;
    return false;
  }
  PlaySong(engine_, song_, /*startThread=*/false);
  framesHeard_ = 0;
  return true;
}

void OfflineSongRenderer::Advance(int64_t frames) {
  device_->Advance(static_cast<uint64_t>(frames) * 4);
  framesHeard_ += frames;
  PollSoundOutput(engine_);
}

void OfflineSongRenderer::Render(int16_t* out, int64_t frames) {
  const SoundOutput& o = engine_.output;
  while (frames > 0) {
    // The block the device is in was mixed one ring earlier and is not re-mixed until it is left.
    int64_t inRing = framesHeard_ % o.ringFrames;
    int64_t inBlock = inRing % o.blockFrames;
    int64_t n = std::min<int64_t>(frames, o.blockFrames - inBlock);
    std::memcpy(out, o.outputRing.get() + inRing * 2, static_cast<size_t>(n) * 4);
    out += n * 2;
    frames -= n;
    Advance(n);
  }
}

void OfflineSongRenderer::AdvanceTo(int64_t frame) {
  const int64_t blockFrames = engine_.output.blockFrames;
  // Step at most one block at a time so every heard block is re-mixed in order, as the thread does.
  while (framesHeard_ < frame) Advance(std::min<int64_t>(blockFrames, frame - framesHeard_));
}

}  // namespace vantoris
