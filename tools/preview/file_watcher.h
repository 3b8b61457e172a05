// Watches a set of files for saves, with Linux inotify on the folders that hold them, so that every
// way an editor saves is seen: writing in place, writing a new file and renaming it over the old
// one, deleting and creating it again. A burst of events is reported once, after it has settled:
//   - a file written and closed, or renamed into place, settles after `settleMs` of quiet;
//   - a file still open for writing (modified, not yet closed) is waited for, up to `openWaitMs`;
//   - a file deleted or renamed away is given `goneWaitMs` to come back before it is reported.
// The watching thread sleeps in poll() between events; it never spins.
//
// Watching is not lost on the way: a folder deleted and made again, or replaced by another, is
// watched again as soon as it is back (its watched files then count as saved), and a file given
// through a symbolic link is watched at its target too, so that an edit there is a save. What
// happens to the watching itself (a folder gone, back again, a folder that cannot be watched, as
// when inotify's limit of watches is reached) is told in notices the preview shows.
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
  // Replaces the set of files watched (paths as given; their folders are watched, and the folders
  // of their link targets).
  void SetFiles(const std::vector<std::string>& files);

  struct Notice {
    std::string message;  // one line, e.g. "watching /a/b again: the folder was made again"
    bool problem;         // watching is impossible for now (shown until a notice without one)
  };
  // What happened to the watching since the last call.
  std::vector<Notice> TakeNotices();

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
  void AddWatch(const std::string& folder, bool again, Clock::time_point now);
  void FolderLost(int wd, Clock::time_point now);
  void RetryLostFolders(Clock::time_point now);
  void Tell(const std::string& message, bool problem);

  Callback changed_;
  WatchTimes times_;
  int inotify_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;

  std::mutex mutex_;  // guards files_ and foldersChanged_ against SetFiles
  std::set<std::string> files_;        // absolute paths
  std::map<std::string, std::string> targets_;  // a link target's absolute path -> the file given
  std::vector<Notice> notices_;
  bool foldersChanged_ = false;
  std::map<int, std::string> folders_;  // watch descriptor -> folder (thread only)
  std::set<std::string> lost_;          // wanted folders that cannot be watched now (thread only)
  std::map<std::string, Pending> pending_;  // thread only
  Clock::time_point firstEvent_{};
};

}  // namespace vantoris::preview
