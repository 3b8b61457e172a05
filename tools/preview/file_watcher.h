// Watches a set of files for saves, with Linux inotify on the folders that hold them, so that every
// way an editor saves is seen: writing in place, writing a new file and renaming it over the old
// one, deleting and creating it again. A burst of events is reported once, after it has settled:
//   - a file written and closed, or renamed into place, settles after `settleMs` of quiet;
//   - a file still open for writing (modified, not yet closed) is waited for, up to `openWaitMs`;
//   - a file deleted or renamed away is given `goneWaitMs` to come back before it is reported.
// The watching thread sleeps in poll() between events; it never spins.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vantoris::preview {

struct WatchTimes {
  int settleMs = 40;
  int openWaitMs = 2000;
  int goneWaitMs = 1000;
};

class FileWatcher {
 public:
  using Clock = std::chrono::steady_clock;
  // `changed` runs on the watching thread with the files of one settled burst and the time of the
  // burst's first event.
  using Callback = std::function<void(const std::vector<std::string>& changed, Clock::time_point firstEvent)>;

  FileWatcher(Callback changed, WatchTimes times = {});
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  // False with the reason when inotify cannot be had.
  bool Start(std::string* error);
  // Replaces the set of files watched (paths as given; their folders are watched).
  void SetFiles(const std::vector<std::string>& files);

 private:
  enum class FileState { kWritten, kOpen, kGone };
  struct Pending {
    FileState state;
    Clock::time_point last;
  };

  void Run();
  void ReadEvents(Clock::time_point now);
  void Note(const std::string& path, FileState state, Clock::time_point now);
  Clock::time_point DueTime() const;
  void WatchFolders();

  Callback changed_;
  WatchTimes times_;
  int inotify_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;

  std::mutex mutex_;  // guards files_ and foldersChanged_ against SetFiles
  std::set<std::string> files_;        // absolute paths
  bool foldersChanged_ = false;
  std::map<int, std::string> folders_;  // watch descriptor -> folder (thread only)
  std::map<std::string, Pending> pending_;  // thread only
  Clock::time_point firstEvent_{};
};

}  // namespace vantoris::preview
