// vANTORIS music: an XM module played tick by tick and mixed in software into a looping
// two-second ring that an audio device plays. The song time recorded for each mixed block is the
// program clock; every visual event is timed by it.
//
// Glossary
//   song      a loaded XM module (Song, song.h): orders, patterns of 5-byte cells, instruments, samples
//   tick      the player's time step (SongTick): 2.5 / bpm seconds; a row lasts `speed` ticks
//   channel   one pattern column's playing state (Channel, 32 of them)
//   voice     one sample being mixed (Voice, 256, of which 0..63 sound); channel i alternates between
//             voices i and i + 32 so that a replaced note fades out while the new one fades in
//   block     20 ms of output (884 frames at 44100 Hz); the ring holds 100 of them
//   clock     GetSongTimeMs: the song time at the end of the block being heard (the device's
//             BytesHeard: what it has played, less what it and the sound server still hold)
//
// How it is fed
//   The mixing thread polls the device every 5 ms and re-mixes every block the device has finished
//   (PollSoundOutput). Tools do the same without a thread: play with an OfflineAudioDevice and
//   `startThread` false, advance the device by hand and call PollSoundOutput themselves, so an
//   offline render goes through exactly the path the show hears (offline_render.h wraps this).
//
// Without a sound device
//   Pass the silent device (MakeSilentAudioDevice): it counts bytes by the steady clock, so the
//   clock runs in real time and the show plays and ends as usual, just without sound.
//
// All state lives in a MusicEngine; tests make fresh ones and two engines can play side by side.
//
// The show's calls, in order:
//   SongMemoryFile file{musicModule.data, size, 0};
//   SetSongFileCallbacks(engine, MemoryFileCallbacks(&file));
//   OpenSoundOutput(engine, 44100, OpenAudioDevice(44100, &note));
//   Song* song = LoadSong(engine);             // null (with engine.lastError) for a refused module
//   PlaySong(engine, song);                    // pre-mixes the ring and starts the mixing thread
//   each frame: clockMs = GetSongTimeMs(engine, song) + 20;
#pragma once

#include <memory>
#include <string>

#include "music/channel.h"
#include "music/song.h"
#include "music/song_file.h"
#include "music/sound_output.h"
#include "music/voice.h"
#include "platform/audio_device.h"

namespace vantoris {

struct MusicEngine {
  SongFileCallbacks fileCallbacks;
  SoundOutput output;
  Channel channels[kMaxChannels];
  Voice voices[kVoiceCount];
  std::string lastError;    // why the last LoadSong refused its module, or PlaySong could not start mixing
  std::string loadWarning;  // what the last loaded module lacks (a file cut short), or empty

  MusicEngine() = default;
  MusicEngine(const MusicEngine&) = delete;
  MusicEngine& operator=(const MusicEngine&) = delete;
  ~MusicEngine();  // stops any song still playing and closes the output
};

// Registers the five file callbacks LoadSong reads through.
void SetSongFileCallbacks(MusicEngine& engine, const SongFileCallbacks& callbacks);

// Prepares the output at `sampleRate` over `device` (any AudioDevice; the tools pass an
// OfflineAudioDevice). False when the file callbacks are not registered, the device is null or
// the rate is not positive.
bool OpenSoundOutput(MusicEngine& engine, int sampleRate, std::unique_ptr<AudioDevice> device);
void CloseSoundOutput(MusicEngine& engine);

// Reads the module through the registered callbacks. Returns the new song, or null with the
// reason in engine.lastError (the song is then already released). A module cut short loads as
// far as it goes, with one line in engine.loadWarning saying where the file ends.
Song* LoadSong(MusicEngine& engine);
// Stops the song if it is playing and releases it. False for null.
bool FreeSong(MusicEngine& engine, Song* song);

// Resets the song to its start, pre-mixes the whole ring, starts the device and, when
// `startThread` is true, the mixing thread. False for a null song or when the output is not open.
bool PlaySong(MusicEngine& engine, Song* song, bool startThread = true);
// PlaySong from a later place: the song is first played from its start without being heard, up to
// the first block whose song time at its end reaches `songTimeMs`, and the device starts with that
// block. The state there is exactly the one a plain play reaches (nothing is skipped by jumping).
bool PlaySongFrom(MusicEngine& engine, Song* song, int32_t songTimeMs, bool startThread = true);
// Stops the mixing thread and the device. False for null.
bool StopSong(MusicEngine& engine, Song* song);

// The clock: song time in ms at the end of the block being heard (by the device's BytesHeard, but
// never beyond the block the mixing thread last saw the device in); 0 when no song plays.
int GetSongTimeMs(const MusicEngine& engine, const Song* song);

// One poll of the mixing thread: asks the device where it is and re-mixes every block it has
// finished, advancing playBlock to the device's block. The thread calls this every 5 ms; offline
// renderers call it after advancing their device.
void PollSoundOutput(MusicEngine& engine);

// Mixes the block at fillBlock and advances fillBlock (internal; exposed for tests).
void FillBlock(MusicEngine& engine);

}  // namespace vantoris
