// How the module reader gets its bytes: five file callbacks (open, close, read, seek, tell) and a
// stream that forwards to them. LoadSong serves them from an in-memory file over the module's
// bytes, so no file is ever opened.
#pragma once

#include <cstdint>

namespace vantoris {

using SongFileHandle = intptr_t;  // 0 means no file

struct SongFileCallbacks {
  void* user = nullptr;  // passed to every callback (the memory file for the show's callbacks)
  SongFileHandle (*open)(void* user, const char* name) = nullptr;
  void (*close)(void* user, SongFileHandle handle) = nullptr;
  int32_t (*read)(void* user, void* buffer, int32_t size, SongFileHandle handle) = nullptr;
  void (*seek)(void* user, SongFileHandle handle, int32_t offset, int mode) = nullptr;  // 0 start, 1 current, 2 end
  int32_t (*tell)(void* user, SongFileHandle handle) = nullptr;

  bool Complete() const { return open && close && read && seek && tell; }
};

struct SongMemoryFile {
  const uint8_t* data = nullptr;
  int32_t length = 0;
  int32_t position = 0;
};

SongFileHandle OpenSongFile(void* memoryFile, const char* name);
void CloseSongFile(void* memoryFile, SongFileHandle handle);
int32_t ReadSongFile(void* memoryFile, void* buffer, int32_t size, SongFileHandle handle);
void SeekSongFile(void* memoryFile, SongFileHandle handle, int32_t offset, int mode);
int32_t TellSongFile(void* memoryFile, SongFileHandle handle);

// The five callbacks above over `file`.
SongFileCallbacks MemoryFileCallbacks(SongMemoryFile* file);

// One open file, as the reader sees it.
struct SongStream {
  const SongFileCallbacks* callbacks = nullptr;
  SongFileHandle handle = 0;
};

bool OpenSongStream(SongStream& stream, const SongFileCallbacks& callbacks, const char* name);
int32_t ReadSongStream(SongStream& stream, void* buffer, int32_t size);
void SeekSongStream(SongStream& stream, int32_t offset, int mode);
int32_t TellSongStream(SongStream& stream);
void CloseSongStream(SongStream& stream);

}  // namespace vantoris
