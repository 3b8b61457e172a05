/*
 * Lets the module reader treat a block of memory as a file. Stream calls pass through the callback
 * table to the memory versions, which share one read position in the SongMemoryFile. Opening does
 * not rewind that position, so a reader must seek before its first read.
 */
#include "music/song_file.h"

#include <cstring>

namespace vantoris {

// Any nonzero handle will do; OpenSongStream takes 0 as failure.
SongFileHandle OpenSongFile(void*, const char*) { return 1; }

void CloseSongFile(void*, SongFileHandle) {}

int32_t ReadSongFile(void* memoryFile, void* buffer, int32_t size, SongFileHandle) {
  auto* file = static_cast<SongMemoryFile*>(memoryFile);
  if (size <= 0 || file->position >= file->length) return 0;
  // Comparing with the bytes left avoids overflow in position + size. With length 100 and position
  // 90, a request for 20 copies and returns 10; the next returns 0.
  if (size > file->length - file->position) size = file->length - file->position;
  std::memcpy(buffer, file->data + file->position, static_cast<size_t>(size));
  file->position += size;
  return size;
}

void SeekSongFile(void* memoryFile, SongFileHandle, int32_t offset, int mode) {
  auto* file = static_cast<SongMemoryFile*>(memoryFile);
  // Summed in 64 bits so that a large offset cannot wrap before the limits below apply.
  int64_t position = file->position;
  if (mode == 0) position = offset;
  else if (mode == 1) position += offset;
  else if (mode == 2) position = int64_t{file->length} + offset;
  // Kept inside the file at both ends, so a later read never starts outside the data.
  if (position > file->length) position = file->length;
  if (position < 0) position = 0;
  file->position = static_cast<int32_t>(position);
}

int32_t TellSongFile(void* memoryFile, SongFileHandle) {
  return static_cast<SongMemoryFile*>(memoryFile)->position;
}

SongFileCallbacks MemoryFileCallbacks(SongMemoryFile* file) {
  SongFileCallbacks callbacks;
  callbacks.user = file;
  callbacks.open = OpenSongFile;
  callbacks.close = CloseSongFile;
  callbacks.read = ReadSongFile;
  callbacks.seek = SeekSongFile;
  callbacks.tell = TellSongFile;
  return callbacks;
}

bool OpenSongStream(SongStream& stream, const SongFileCallbacks& callbacks, const char* name) {
  // Cleared first, so after a failed open reads and tells give 0 and seeks do nothing.
  stream = {};
  if (!callbacks.Complete()) return false;
  SongFileHandle handle = callbacks.open(callbacks.user, name);
  if (handle == 0) return false;
  // Only the address is kept: the callback table must outlive the stream.
  stream.callbacks = &callbacks;
  stream.handle = handle;
  return true;
}

int32_t ReadSongStream(SongStream& stream, void* buffer, int32_t size) {
  if (!stream.callbacks) return 0;
  return stream.callbacks->read(stream.callbacks->user, buffer, size, stream.handle);
}

void SeekSongStream(SongStream& stream, int32_t offset, int mode) {
  if (stream.callbacks) stream.callbacks->seek(stream.callbacks->user, stream.handle, offset, mode);
}

int32_t TellSongStream(SongStream& stream) {
  if (!stream.callbacks) return 0;
  return stream.callbacks->tell(stream.callbacks->user, stream.handle);
}

void CloseSongStream(SongStream& stream) {
  if (stream.callbacks) stream.callbacks->close(stream.callbacks->user, stream.handle);
  stream = {};
}

}  // namespace vantoris
