// H.264 video and AAC sound in an MP4 file, made by the ffmpeg program: raw RGBA frames (rows top
// first) are written to its standard input while it reads the sound from a WAV file written
// beforehand. Its messages go to a temporary file, and the last of them is the error when it fails.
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
  std::string soundPath;   // a WAV file as long as the frames
  std::string outputPath;  // written as MP4 whatever its name
};

// The path under which `program` would run: itself when it holds a '/', else the first
// executable of that name on PATH; "" when there is none.
std::string FindProgram(const std::string& program);

class VideoEncoder {
 public:
  // Starts the encoder; null with one line in `error` when it cannot be started.
  static std::unique_ptr<VideoEncoder> Start(const EncoderSettings& settings, std::string* error);
  ~VideoEncoder();  // an encoder not finished is stopped

  // One frame of width x height RGBA pixels. False when the encoder has stopped taking frames.
  bool WriteFrame(const uint8_t* rgba, std::string* error);
  // Ends the frames and waits for the file to be complete. False with the encoder's reason.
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
  FILE* messages_ = nullptr;
  double cpuSeconds_ = 0;
};

}  // namespace vantoris
