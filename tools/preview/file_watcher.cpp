#include "preview/file_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vantoris::preview {

namespace {

constexpr uint32_t kFolderEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_DELETE |
                                   IN_MOVED_FROM | IN_ATTRIB;

std::string Absolute(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

}  // namespace

FileWatcher::FileWatcher(Callback changed, WatchTimes times) : changed_(std::move(changed)), times_(times) {}

FileWatcher::~FileWatcher() {
  if (thread_.joinable()) {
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
    for (const std::string& file : files) files_.insert(Absolute(file));
    foldersChanged_ = true;
  }
  const char update = 'u';
  if (wake_[1] >= 0) (void)!write(wake_[1], &update, 1);
}

void FileWatcher::WatchFolders() {
  std::set<std::string> wanted;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!foldersChanged_) return;
    foldersChanged_ = false;
    for (const std::string& file : files_) wanted.insert(std::filesystem::path(file).parent_path().string());
  }
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (wanted.count(it->second)) {
      wanted.erase(it->second);
      ++it;
    } else {
      inotify_rm_watch(inotify_, it->first);
      it = folders_.erase(it);
    }
  }
  for (const std::string& folder : wanted) {
    const int wd = inotify_add_watch(inotify_, folder.c_str(), kFolderEvents);
    if (wd >= 0) folders_[wd] = folder;  // a folder that does not exist yet is simply not watched
  }
}

void FileWatcher::Note(const std::string& path, FileState state, Clock::time_point now) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!files_.count(path)) return;
  }
  if (pending_.empty()) firstEvent_ = now;
  Pending& entry = pending_[path];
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
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      auto folder = folders_.find(event->wd);
      if (folder == folders_.end() || event->len == 0) continue;
      const std::string path = (std::filesystem::path(folder->second) / event->name).string();
      if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
        Note(path, FileState::kGone, now);
      } else if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
        Note(path, FileState::kWritten, now);
      } else if (event->mask & (IN_MODIFY | IN_CREATE)) {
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
      timeoutMs = static_cast<int>(std::max<long>(0, std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
    }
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
    if (!pending_.empty() && Clock::now() >= DueTime()) {
      std::vector<std::string> changed;
      for (const auto& [path, entry] : pending_) changed.push_back(path);
      pending_.clear();
      changed_(changed, firstEvent_);
    }
  }
}

}  // namespace vantoris::preview
