// The pattern player: turns a Song into voice settings one tick at a time. On the first tick of a
// row it reads the cells; on every tick it runs envelopes, fadeout, auto-vibrato and the effects,
// then hands each channel's state to its voice (UpdateVoice).
#pragma once

#include <cstdint>

#include "music/music.h"

namespace vantoris {

// Stores the tempo and the frames per tick it gives at the output's sample rate.
void SetBpm(MusicEngine& engine, Song& song, int bpm);

void SongTick(MusicEngine& engine, Song& song);
void ProcessRow(MusicEngine& engine, Song& song);
void ProcessTick(MusicEngine& engine, Song& song);

// The instrument and sample a channel plays (the song's empty ones when it has none).
struct Selection {
  Instrument* instrument;
  Sample* sample;
};
Selection SelectInstrument(Song& song, const Channel& channel);

void StartNote(MusicEngine& engine, Channel& channel, const Sample& sample);
void UpdateVoice(MusicEngine& engine, Channel& channel, const Sample& sample, const Song& song);

// Resets the song's playing state and the first channelCount channels (bound to voices 0..n-1).
void ResetSongPlayback(MusicEngine& engine, Song& song);

// The current pattern, or null when the order names none.
const Pattern* CurrentPattern(const Song& song);

}  // namespace vantoris
