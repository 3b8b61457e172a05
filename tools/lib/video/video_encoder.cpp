/*
 * Runs an external encoder as a child process and judges its result. Start finds the program,
 * builds its arguments and forks it with standard error going to a temporary file; WriteFrame
 * feeds raw pictures through a pipe; Finish closes the pipe, reaps the child and checks the file
 * it left. Given a list of pieces, the child reads those and takes nothing from the pipe. Finish
 * sets input_ and pid_ to -1, so that neither it nor the destructor closes or reaps twice.
 */
#include "video/video_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "video/mp4_check.h"

namespace vantoris {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The video is input 0 in both modes and the sound, if there is one, input 1; the -map options
// rely on that order. The log level matters to Finish, which takes any message as a failure.
std::vector<std::string> EncoderArguments(const EncoderSettings& s, const std::string& program) {
  std::vector<std::string> a = {program, "-hide_banner", "-nostats", "-loglevel", "error", "-y"};
  const bool joining = !s.piecesListPath.empty();
  if (joining) {
    a.insert(a.end(), {"-f", "concat", "-safe", "0", "-i", s.piecesListPath});
  } else {
    // The pictures as they are read back: bottom row first, the fourth byte unused.
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    a.insert(a.end(), {"-f", "rawvideo", "-pix_fmt", "rgb0", "-video_size", size, "-framerate",
                       std::to_string(s.fps), "-i", "pipe:0"});
  }
  if (!s.soundPath.empty()) a.insert(a.end(), {"-i", s.soundPath});
  a.insert(a.end(), {"-map", "0:v:0"});
  if (!s.soundPath.empty()) a.insert(a.end(), {"-map", "1:a:0"});
  if (joining) {
    // Pieces are joined without encoding them again, so no filter runs here and they must already
    // be upright.
    a.insert(a.end(), {"-c:v", "copy"});
  } else {
    a.insert(a.end(), {"-vf", "vflip", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p"});
  }
  if (!s.soundPath.empty()) a.insert(a.end(), {"-c:a", "aac", "-b:a", "192k"});
  if (s.indexFirst) a.insert(a.end(), {"-movflags", "+faststart"});
  a.insert(a.end(), {"-f", "mp4", s.outputPath});
  return a;
}

}  // namespace

std::string FindProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return IsExecutableFile(program) ? program : "";
  const char* path = std::getenv("PATH");
  const std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The <= lets a trailing colon count as an empty entry, which stands for the current directory:
  // for "/bin:" the size is 5, the first pass moves start to 5, and the second tries "./" before
  // start becomes 6.
  while (start <= dirs.size()) {
    const size_t colon = std::min(dirs.find(':', start), dirs.size());
    const std::string_view dir = dirs.substr(start, colon - start);
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate.append(1, '/').append(program);
    if (IsExecutableFile(candidate)) return candidate;
    start = colon + 1;
  }
  return "";
}

std::unique_ptr<VideoEncoder> VideoEncoder::Start(const EncoderSettings& settings, std::string* error) {
  const std::string program = FindProgram(settings.program);
  if (program.empty()) {
    *error = "the video encoder '" + settings.program + "' is not installed (not found on PATH)";
    return nullptr;
  }
  // A writer whose reader has gone gets EPIPE instead of being killed.
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<VideoEncoder> encoder(new VideoEncoder());
  encoder->settings_ = settings;
  encoder->messages_ = std::tmpfile();
  int pipeFds[2];
  // Close-on-exec keeps the write end out of the encoder; if it held a copy, closing input_ in
  // Finish would never give it end of input. The dup2 copies made in the child do not carry the
  // flag.
  if (!encoder->messages_ || pipe2(pipeFds, O_CLOEXEC) != 0) {
    *error = std::string("cannot start the video encoder (") + std::strerror(errno) + ")";
    return nullptr;
  }
  // Built before the fork because the child may not allocate. The vector must outlive argv, which
  // points into its strings.
  const std::vector<std::string> arguments = EncoderArguments(settings, program);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const bool fromPipe = settings.piecesListPath.empty();
  const int messagesFd = fileno(encoder->messages_);
  const pid_t parent = getpid();
  // fork rather than posix_spawn: the encoder must die with the tool (a parent-death signal), or a
  // killed render would leave it finishing a temporary nobody removes. Between fork and exec only
  // async-signal-safe calls.
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no signal would come; a changed parent id shows
    // that. The signal is tied to the thread that forked, so the encoder also dies when that
    // thread ends.
    if (getppid() != parent) _exit(127);
    // An ignored signal stays ignored across exec, so the default is put back for the encoder.
    signal(SIGPIPE, SIG_DFL);
    const int in = fromPipe ? pipeFds[0] : open("/dev/null", O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        dup2(messagesFd, STDERR_FILENO) < 0)
      _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  const int spawned = child < 0 ? errno : 0;
  encoder->pid_ = child;
  // The parent must drop its read end, or write would block on a full pipe instead of failing with
  // EPIPE once the encoder is gone.
  close(pipeFds[0]);
  if (spawned != 0) {
    close(pipeFds[1]);
    encoder->pid_ = -1;
    *error = "cannot start the video encoder " + program + " (" + std::strerror(spawned) + ")";
    return nullptr;
  }
  encoder->input_ = pipeFds[1];
  return encoder;
}

VideoEncoder::~VideoEncoder() {
  if (input_ >= 0) close(input_);
  if (pid_ > 0) {
    // Still set only when Finish has not reaped the encoder: it is ended here, then waited for so
    // that no zombie is left.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (messages_) std::fclose(messages_);
}

bool VideoEncoder::WriteFrame(const uint8_t* bottomUpRgba, std::string* error) {
  size_t left = static_cast<size_t>(settings_.width) * settings_.height * 4;
  const uint8_t* at = bottomUpRgba;
  while (left > 0) {
    // A pipe may take only part of a picture, so the rest is offered again; 1920 x 1080 is 8294400
    // bytes.
    const ssize_t n = write(input_, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The encoder stopped reading: its own message says why.
      std::string ignored;
      // This reaps the encoder, so a later Finish returns false and leaves its error argument
      // alone.
      Finish(&ignored);
      *error = ignored.empty() ? "the video encoder stopped taking frames" : ignored;
      return false;
    }
    at += n;
    left -= static_cast<size_t>(n);
  }
  ++framesWritten_;
  return true;
}

bool VideoEncoder::Finish(std::string* error) {
  if (input_ >= 0) {
    // End of input tells the encoder to complete the file, so this must come before the wait.
    close(input_);
    input_ = -1;
  }
  if (pid_ <= 0) return false;
  int status = 0;
  struct rusage usage {};
  pid_t got;
  do got = wait4(pid_, &status, 0, &usage);
  while (got < 0 && errno == EINTR);
  pid_ = -1;
  cpuSeconds_ = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  const bool exited = got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // At the level it runs with, anything the encoder says is an error, even when it exits with 0
  // (as ffmpeg does when the disk fills while it writes the index).
  const std::string message = LastMessage();
  if (exited && message.empty()) {
    Mp4Expectation expected;
    expected.videoFrames = settings_.piecesListPath.empty() ? framesWritten_ : settings_.joinedFrames;
    expected.sound = !settings_.soundPath.empty();
    std::string broken;
    if (CheckMp4File(settings_.outputPath, expected, FindProgram("ffprobe"), &broken)) return true;
    *error = "the video encoder left a broken file: " + broken;
    return false;
  }
  if (!message.empty()) {
    *error = "the video encoder failed: " + message;
  } else if (got > 0 && WIFSIGNALED(status)) {
    *error = "the video encoder was killed by signal " + std::to_string(WTERMSIG(status));
  } else {
    *error = "the video encoder failed (exit status " + std::to_string(got > 0 ? WEXITSTATUS(status) : -1) + ")";
  }
  return false;
}

// Gives the last non-empty line, with or without a line break after it. Call it once the child is
// reaped, because rewinding moves the file offset that the child shares for its writes.
std::string VideoEncoder::LastMessage() const {
  if (!messages_) return "";
  std::fflush(messages_);
  std::rewind(messages_);
  std::string last, line;
  int c;
  while ((c = std::fgetc(messages_)) != EOF) {
    if (c == '\n' || c == '\r') {
      if (!line.empty()) last = line;
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) last = line;
  return last;
}

}  // namespace vantoris
