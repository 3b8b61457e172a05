/*
 * Accepts or rejects a finished MP4 in two passes. CheckMp4Boxes walks the top-level boxes by
 * their length fields, without looking inside them, and must land on the exact end of the file.
 * CheckMp4File runs that first, then has ffprobe count packets through Capture and compares the
 * report with the expected frames and sound; with an empty ffprobe path the box walk alone
 * decides.
 */
#include "video/mp4_check.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace vantoris {

namespace {

// Most significant byte first, as MP4 stores lengths: 00 00 00 20 gives 32. A count above 8 would
// shift the leading bytes out.
uint64_t BigEndian(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// Runs `argv` with its standard output in `out`; true when it exits with 0.
bool Capture(const std::vector<std::string>& arguments, std::string* out) {
  // The output goes to a temporary file, not a pipe, so the child cannot stall on a full pipe
  // while the parent waits for it to exit.
  FILE* captured = std::tmpfile();
  if (!captured) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fileno(captured), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  bool ok = spawned == 0;
  if (ok) {
    pid_t got;
    do got = waitpid(pid, &status, 0);
    while (got < 0 && errno == EINTR);
    ok = got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::rewind(captured);
  out->clear();
  for (int c; (c = std::fgetc(captured)) != EOF;) out->push_back(static_cast<char>(c));
  std::fclose(captured);
  return ok;
}

}  // namespace

bool CheckMp4Boxes(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    *error = "the encoder wrote no file";
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(in.tellg());
  bool sawIndex = false, sawMedia = false;
  uint64_t at = 0;
  for (int box = 0; at < size; ++box) {
    uint8_t header[16];
    in.seekg(static_cast<std::streamoff>(at));
    // A last box may be just 8 bytes long, and asking for 16 there would fail the stream, so the
    // read is cut to what remains.
    const uint64_t available = std::min<uint64_t>(16, size - at);
    in.read(reinterpret_cast<char*>(header), static_cast<std::streamsize>(available));
    if (available < 8 || !in) {
      *error = "the file ends inside a box header";
      return false;
    }
    const std::string type(reinterpret_cast<const char*>(header + 4), 4);
    uint64_t length = BigEndian(header, 4);
    // A 32-bit length of 1 means that the real length is in the 8 bytes after the type.
    if (length == 1) {
      if (available < 16) {
        *error = "the file ends inside the " + type + " box's header";
        return false;
      }
      length = BigEndian(header + 8, 8);
    } else if (length == 0) {
      length = size - at;  // to the end of the file
    }
    // A length counts its own header, so less than 8 is invalid, and a 64-bit length of 0 would
    // keep the walk in place for ever. Comparing with size - at avoids overflow in at + length: in
    // a 1000-byte file with a 32-byte ftyp, the next box may have at most 968 bytes.
    if (length < 8 || length > size - at) {
      *error = "the file ends inside its " + type + " box";
      return false;
    }
    if (box == 0 && type != "ftyp") {
      *error = "the file does not start with an ftyp box";
      return false;
    }
    sawIndex |= type == "moov";
    sawMedia |= type == "mdat";
    at += length;
  }
  if (size == 0 || !sawIndex || !sawMedia) {
    *error = size == 0 ? "the file is empty" : !sawIndex ? "the file has no index (moov box)" : "the file has no media (mdat box)";
    return false;
  }
  return true;
}

bool CheckMp4File(const std::string& path, const Mp4Expectation& expected, const std::string& ffprobe,
                  std::string* error) {
  if (!CheckMp4Boxes(path, error)) return false;
  if (ffprobe.empty()) return true;
  std::string report;
  if (!Capture({ffprobe, "-v", "error", "-count_packets", "-show_entries", "stream=codec_type,nb_read_packets",
                "-of", "csv=p=0", path},
               &report)) {
    *error = "ffprobe cannot read the finished file";
    return false;
  }
  int64_t videoPackets = -1;
  bool sound = false;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    const std::string kind = line.substr(0, comma);
    // A report line reads like video,300. Only the first video stream is counted; -1 stays when
    // there is none, which fails even an expectation of 0 frames.
    if (kind == "video" && videoPackets < 0) videoPackets = std::atoll(line.c_str() + comma + 1);
    sound |= kind == "audio";
  }
  if (videoPackets != expected.videoFrames) {
    *error = "the finished file holds " + std::to_string(videoPackets < 0 ? 0 : videoPackets) + " of " +
             std::to_string(expected.videoFrames) + " frames";
    return false;
  }
  if (sound != expected.sound) {
    *error = expected.sound ? "the finished file has no sound" : "the finished file has an unexpected sound track";
    return false;
  }
  return true;
}

}  // namespace vantoris
