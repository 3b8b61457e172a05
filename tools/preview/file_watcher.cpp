/*
 * Turns inotify events on folders into one callback per settled burst of file changes. SetFiles
 * stores the files under the mutex and writes a byte to a pipe, which wakes the thread in Run.
 * That thread brings its folder watches in line, reads events and keeps the latest state of each
 * changed file in pending_ until DueTime has passed. Folders that cannot be watched sit in lost_
 * and are tried again on a timer. The file set and the notices are shared through mutex_; the
 * watch maps and pending_ belong to the thread.
 */
#include "preview/file_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace vantoris::preview {

namespace {

constexpr uint32_t kFolderEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_DELETE |
                                   IN_MOVED_FROM | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// How often a folder that is gone is looked for again.
constexpr int kLostFolderRetryMs = 200;

std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// The result has to equal the folder-plus-name strings ReadEvents builds, because Note compares
// them as text: "/a/x/../b.txt" becomes "/a/b.txt". The tidying is lexical and leaves symbolic
// links unresolved, which keeps the link itself in files_.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

}  // namespace

FileWatcher::FileWatcher(Callback changed, WatchTimes times) : changed_(std::move(changed)), times_(times) {}

FileWatcher::~FileWatcher() {
  if (thread_.joinable()) {
    // The byte 's' ends Run. The descriptors are closed only after the join, since the thread uses
    // them until then.
    const char stop = 's';
    (void)!write(wake_[1], &stop, 1);
    thread_.join();
  }
  for (int fd : {inotify_, wake_[0], wake_[1]})
    if (fd >= 0) close(fd);
}

bool FileWatcher::Start(std::string* error) {
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0 || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    if (error) *error = std::string("cannot watch files (") + std::strerror(errno) + ")";
    return false;
  }
  thread_ = std::thread(&FileWatcher::Run, this);
  return true;
}

void FileWatcher::SetFiles(const std::vector<std::string>& files) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.clear();
    targets_.clear();
    for (const std::string& file : files) {
      const std::string absolute = Absolute(file);
      files_.insert(absolute);
      // A link is watched at its final target too: an edit there changes what the link reads.
      std::error_code ec;
      const std::filesystem::path target = std::filesystem::canonical(absolute, ec);
      // canonical fails for a file that does not exist, and then no target is recorded. It also
      // resolves links among the parent folders, so a plain file below a linked folder gets a
      // target entry as well.
      if (!ec && target.string() != absolute) targets_[target.string()] = absolute;
    }
    foldersChanged_ = true;
  }
  const char update = 'u';
  // Before Start there is no pipe, but foldersChanged_ is already set and the first pass of Run
  // picks the files up. If the pipe is full, the bytes waiting in it wake the thread anyway.
  if (wake_[1] >= 0) (void)!write(wake_[1], &update, 1);
}

std::vector<FileWatcher::Notice> FileWatcher::TakeNotices() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(notices_, {});
}

void FileWatcher::Tell(const std::string& message, bool problem) {
  std::lock_guard<std::mutex> lock(mutex_);
  notices_.push_back({message, problem});
}

void FileWatcher::WatchFolders() {
  std::set<std::string> wanted;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!foldersChanged_) return;
    foldersChanged_ = false;
    for (const std::string& file : files_) wanted.insert(FolderOf(file));
    for (const auto& [target, file] : targets_) wanted.insert(FolderOf(target));
  }
  // After this loop `wanted` holds just the folders without a watch. Those already watched keep
  // theirs, so no event is missed by removing and adding them again.
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (wanted.count(it->second)) {
      wanted.erase(it->second);
      ++it;
    } else {
      inotify_rm_watch(inotify_, it->first);
      it = folders_.erase(it);
    }
  }
  for (auto it = lost_.begin(); it != lost_.end();) it = wanted.count(*it) ? std::next(it) : lost_.erase(it);
  // Folders still in lost_ are left to RetryLostFolders, which passes `again` as true, so that
  // their return is told and their files count as saved.
  for (const std::string& folder : wanted)
    if (!lost_.count(folder)) AddWatch(folder, false, Clock::now());
}

void FileWatcher::AddWatch(const std::string& folder, bool again, Clock::time_point now) {
  const int wd = inotify_add_watch(inotify_, folder.c_str(), kFolderEvents);
  if (wd < 0) {
    // A folder that is not there (yet) is looked for again; one that cannot be watched is told.
    if (errno == ENOSPC || errno == ENOMEM)
      Tell("cannot watch " + folder + ": inotify's limit of watches is reached (fs.inotify.max_user_watches)", true);
    else if (errno != ENOENT && errno != ENOTDIR)
      Tell("cannot watch " + folder + " (" + std::strerror(errno) + ")", true);
    lost_.insert(folder);
    return;
  }
  lost_.erase(folder);
  folders_[wd] = folder;
  if (!again) return;
  Tell("watching " + folder + " again", false);
  // Its files may have been written before the watch was back: they count as saved.
  std::vector<std::string> inside;
  {
    // Collected under the lock but noted after its release: Note locks mutex_ itself, and one
    // thread must not lock a std::mutex twice.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& file : files_)
      if (FolderOf(file) == folder) inside.push_back(file);
    for (const auto& [target, file] : targets_)
      if (FolderOf(target) == folder) inside.push_back(target);
  }
  for (const std::string& file : inside)
    if (std::filesystem::exists(file)) Note(file, FileState::kWritten, now);
}

void FileWatcher::FolderLost(int wd, Clock::time_point now) {
  auto it = folders_.find(wd);
  // An unknown descriptor is normal here: removing a watch makes inotify send IN_IGNORED for it,
  // and by then it has been erased from folders_.
  if (it == folders_.end()) return;
  const std::string folder = it->second;
  inotify_rm_watch(inotify_, wd);  // a folder moved away would otherwise still be watched elsewhere
  folders_.erase(it);
  lost_.insert(folder);
  Tell(folder + " is gone; watching for it to come back", true);
  RetryLostFolders(now);  // a folder replaced by another is back at once
}

void FileWatcher::RetryLostFolders(Clock::time_point now) {
  // A copy, because AddWatch erases from and inserts into lost_ while this loop runs.
  const std::set<std::string> lost = lost_;
  for (const std::string& folder : lost) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) AddWatch(folder, true, now);
  }
}

void FileWatcher::Note(const std::string& path, FileState state, Clock::time_point now) {
  std::string file = path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!files_.count(path)) {
      auto target = targets_.find(path);
      if (target == targets_.end()) return;
      file = target->second;  // a link's target: the file given is what changed
    }
  }
  // Has to come before the insertion below, which makes pending_ non-empty: only the first event
  // of a burst sets its start time.
  if (pending_.empty()) firstEvent_ = now;
  Pending& entry = pending_[file];
  // The latest event decides: a file modified after it was closed is being written again.
  entry.state = state;
  entry.last = now;
}

void FileWatcher::ReadEvents(Clock::time_point now) {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t length = read(inotify_, buffer, sizeof buffer);
    if (length <= 0) return;
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      // Records vary in length, as `len` counts the name with its padding. Stepping on before the
      // `continue`s below keeps the loop from reading one record forever.
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        // Events were lost: every file may have changed.
        std::vector<std::string> all;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          all.assign(files_.begin(), files_.end());
        }
        for (const std::string& file : all) Note(file, FileState::kWritten, now);
        continue;
      }
      if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        FolderLost(event->wd, now);
        continue;
      }
      auto folder = folders_.find(event->wd);
      // Events may still be queued for a watch already removed, and events about the folder itself
      // carry no name.
      if (folder == folders_.end() || event->len == 0) continue;
      const std::string path = (std::filesystem::path(folder->second) / event->name).string();
      if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
        Note(path, FileState::kGone, now);
      } else if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
        Note(path, FileState::kWritten, now);
      } else if (event->mask & (IN_MODIFY | IN_CREATE)) {
        // The file is taken to be still open. A later IN_CLOSE_WRITE replaces kOpen by kWritten,
        // which shortens the wait from openWaitMs to settleMs.
        Note(path, FileState::kOpen, now);
      } else if (event->mask & IN_ATTRIB) {
        // A touch or a change of mode: counts as a save unless a write is under way.
        auto it = pending_.find(path);
        if (it == pending_.end() || it->second.state != FileState::kOpen) Note(path, FileState::kWritten, now);
      }
    }
  }
}

FileWatcher::Clock::time_point FileWatcher::DueTime() const {
  // With the default times, a file closed at 0 ms is due at 40 and one modified at 10 ms is due at
  // 2010, so both are reported at 2010 unless another event comes. With nothing pending the result
  // is the clock's epoch, so callers check pending_ first.
  Clock::time_point due{};
  for (const auto& [path, entry] : pending_) {
    const int waitMs = entry.state == FileState::kWritten ? times_.settleMs
                       : entry.state == FileState::kOpen  ? times_.openWaitMs
                                                          : times_.goneWaitMs;
    // The whole burst is reported together, once every file in it has settled.
    due = std::max(due, entry.last + std::chrono::milliseconds(std::max(waitMs, times_.settleMs)));
  }
  return due;
}

void FileWatcher::Run() {
  for (;;) {
    WatchFolders();
    int timeoutMs = -1;
    if (!pending_.empty()) {
      const auto wait = DueTime() - Clock::now();
      // Rounded up: with 0.4 ms left, a timeout of 0 would make poll return at once, over and
      // over, until the time is reached.
      timeoutMs = static_cast<int>(std::max<long>(0, std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
    }
    if (!lost_.empty()) timeoutMs = timeoutMs < 0 ? kLostFolderRetryMs : std::min(timeoutMs, kLostFolderRetryMs);
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int ready = poll(fds, 2, timeoutMs);
    if (ready < 0 && errno != EINTR) return;
    if (fds[1].revents & POLLIN) {
      char command[64];
      const ssize_t n = read(wake_[0], command, sizeof command);
      if (n > 0 && std::memchr(command, 's', static_cast<size_t>(n))) return;
    }
    const auto now = Clock::now();
    if (fds[0].revents & POLLIN) ReadEvents(now);
    if (!lost_.empty()) RetryLostFolders(now);
    if (!pending_.empty() && Clock::now() >= DueTime()) {
      std::vector<std::string> changed;
      for (const auto& [path, entry] : pending_) changed.push_back(path);
      pending_.clear();
      // mutex_ is not held here, so the callback may call SetFiles or TakeNotices without a
      // deadlock.
      changed_(changed, firstEvent_);
    }
  }
}

}  // namespace vantoris::preview
