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
// The same for an instrument (0-based) and a note (0-based) given apart from a channel.
Selection SelectSample(Song& song, uint8_t instrument, uint8_t note);
inline Selection SelectInstrument(Song& song, const Channel& channel) {
  return SelectSample(song, channel.instrument, channel.note);
}

// What a cell's note and instrument number do, as FastTracker 2 plays them:
//   a note triggers the sample the instrument maps it to; an instrument number resets the
//   volume and panning to the playing sample's defaults and restarts the envelopes, fadeout and
//   auto-vibrato; a note without an instrument number keeps them all; a tone-portamento note only
//   sets the slide's target; a key-off (or K00) releases the note.
// PlayCell does this for one cell, then (with effectsToo) its volume column and first-tick effect;
// a delayed note calls it on its delay tick with effectsToo false.
void PlayCell(MusicEngine& engine, Song& song, Channel& channel, const PatternCell& cell, bool effectsToo);
void TriggerNote(Song& song, Channel& channel, const PatternCell& cell);
// Starts the playing note's sample again from its start, at the note's pitch.
void RetriggerNote(Channel& channel);
// The volume and panning become the sample's defaults (none: they stay).
void ResetVolumes(Channel& channel, const Sample* defaults);
void TriggerInstrument(Channel& channel);
void KeyOff(Channel& channel);
void UpdateVoice(MusicEngine& engine, Channel& channel, const Sample& sample, const Song& song);

// Ends the song where it is (effect F00): the ticks go on for the clock, but play nothing.
void HaltSong(MusicEngine& engine, Song& song);

// Resets the song's playing state and the first channelCount channels (bound to voices 0..n-1).
void ResetSongPlayback(MusicEngine& engine, Song& song);

// Notes a sample can play: C-0 to B-9, counted with the sample's relative note.
inline constexpr int kPlayableNotes = 120;
// The period of a note (0-based, relative note included) in the song's frequency table.
int32_t NotePeriod(const Song& song, int note, int finetune);
// The note whose period lies nearest to `period` (the lower one of two as near).
int NearestNote(const Song& song, int32_t period, int finetune);

// The current pattern, or null when the order names none.
const Pattern* CurrentPattern(const Song& song);

}  // namespace vantoris
