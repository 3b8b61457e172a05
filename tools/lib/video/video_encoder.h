// H.264 video and AAC sound in an MP4 file, made by the ffmpeg program: raw frames are written to
// its standard input as the framebuffer holds them (rows bottom first, which the encoder flips; the
// fourth byte of each pixel is ignored) while it reads the sound from a WAV file written beforehand.
// It can also join pieces encoded that way, copying their video, and add the sound. Its messages go
// to a temporary file, and the last of them is the error when it fails. A finished file is checked
// before it counts as made (see mp4_check.h): ffmpeg can exit with success after a failed write.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace vantoris {

struct EncoderSettings {
  std::string program = "ffmpeg";  // looked up on PATH unless it holds a '/'
  int width = 640;
  int height = 480;
  int fps = 60;
  std::string soundPath;   // a WAV file as long as the frames; empty: no sound track
  std::string outputPath;  // written as MP4 whatever its name
  // Pieces to join instead of frames on the standard input: an ffmpeg concat list of MP4 files
  // made by this encoder with the same size and rate, holding `joinedFrames` frames in all.
  std::string piecesListPath;
  int64_t joinedFrames = 0;
  bool indexFirst = true;  // the index at the start of the file, for playing while it downloads
};

// The path under which `program` would run: itself when it holds a '/', else the first
// executable of that name on PATH; "" when there is none.
std::string FindProgram(const std::string& program);

class VideoEncoder {
 public:
  // Starts the encoder; null with one line in `error` when it cannot be started.
  static std::unique_ptr<VideoEncoder> Start(const EncoderSettings& settings, std::string* error);
  ~VideoEncoder();  // an encoder not finished is stopped

  // One frame of width x height pixels, four bytes each, rows bottom first. False when the encoder
  // has stopped taking frames.
  bool WriteFrame(const uint8_t* bottomUpRgba, std::string* error);
  // Ends the frames, waits for the encoder and checks the file it made. False with the reason.
  bool Finish(std::string* error);
  // The encoder's process while it runs, else -1.
  pid_t pid() const { return pid_; }
  // Processor time the encoder has used, known once it has finished.
  double cpuSeconds() const { return cpuSeconds_; }

 private:
  VideoEncoder() = default;
  std::string LastMessage() const;

  EncoderSettings settings_;
  pid_t pid_ = -1;
  int input_ = -1;
  int64_t framesWritten_ = 0;
  FILE* messages_ = nullptr;
  double cpuSeconds_ = 0;
};

}  // namespace vantoris
