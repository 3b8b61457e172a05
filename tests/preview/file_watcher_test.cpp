// The preview's file watcher on real files with real inotify: each way an editor saves is reported
// once, after the file is complete; files that are not watched are not reported.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "preview/file_watcher.h"
#include "support/test_paths.h"

namespace vantoris::preview {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

using test::ReadText;
using test::WriteText;

// Reports gathered from the watching thread, with what the file held when each came.
class Reports {
 public:
  void Add(const std::vector<std::string>& files, const std::string& content) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.push_back(files);
    contents_.push_back(content);
    added_.notify_all();
  }
  bool WaitFor(size_t count, milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return added_.wait_for(lock, timeout, [&] { return files_.size() >= count; });
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.size();
  }
  std::vector<std::string> files(size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_[i];
  }
  std::string content(size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return contents_[i];
  }

 private:
  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::vector<std::string>> files_;
  std::vector<std::string> contents_;
};

struct SaveCase {
  const char* name;
  std::function<void(const std::string& dir, const std::string& file, const std::string& text)> save;
};

void PrintTo(const SaveCase& save, std::ostream* out) { *out << save.name; }

class FileWatcherTest : public testing::TestWithParam<SaveCase> {};

TEST_P(FileWatcherTest, ASaveIsReportedOnceWithTheWholeFile) {
  const std::string dir = test::MakeTempDir(std::string("watch-") + GetParam().name);
  const std::string file = fs::path(dir) / "show.yaml";
  WriteText(file, "old\n");
  Reports reports;
  FileWatcher watcher([&](const std::vector<std::string>& files, FileWatcher::Clock::time_point) {
    reports.Add(files, ReadText(file));
  });
  std::string error;
  ASSERT_TRUE(watcher.Start(&error)) << error;
  watcher.SetFiles({file});
  std::this_thread::sleep_for(milliseconds(50));  // the folder's watch is in place

  const std::string text = "new content, long enough to be written in two halves\n";
  GetParam().save(dir, file, text);
  ASSERT_TRUE(reports.WaitFor(1, milliseconds(4000))) << "no report";
  EXPECT_EQ(reports.files(0), std::vector<std::string>{file});
  EXPECT_EQ(reports.content(0), text);
  std::this_thread::sleep_for(milliseconds(600));
  EXPECT_EQ(reports.count(), 1u) << "one save was reported more than once";
  fs::remove_all(dir);
}

const SaveCase kSaves[] = {
    {"in_place", [](const std::string&, const std::string& file, const std::string& text) { WriteText(file, text); }},
    {"rename_over",
     [](const std::string& dir, const std::string& file, const std::string& text) {
       WriteText(dir + "/show.yaml.tmp", text);
       fs::rename(dir + "/show.yaml.tmp", file);
     }},
    {"half_written",
     [](const std::string&, const std::string& file, const std::string& text) {
       std::ofstream out(file, std::ios::binary | std::ios::trunc);
       out << text.substr(0, 10) << std::flush;
       std::this_thread::sleep_for(milliseconds(400));
       out << text.substr(10);
     }},
    {"delete_then_create",
     [](const std::string&, const std::string& file, const std::string& text) {
       fs::remove(file);
       std::this_thread::sleep_for(milliseconds(300));
       WriteText(file, text);
     }},
    {"backup_rename_then_write",
     [](const std::string&, const std::string& file, const std::string& text) {
       fs::rename(file, file + "~");
       WriteText(file, text);
     }},
};

INSTANTIATE_TEST_SUITE_P(Saves, FileWatcherTest, testing::ValuesIn(kSaves),
                         [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// An editor that saves in several bursts (each opened, written and closed, quicker than the settle
// time apart) is reported once, a settle time after its last burst, with the whole file: the quiet
// is counted from the last event of the burst, not the first. The settle time here is long
// enough that a busy machine cannot stretch the gaps between bursts past it.
TEST(FileWatcherOthersTest, ASaveInSeveralBurstsIsReportedOnceAfterTheLast) {
  const std::string dir = test::MakeTempDir("watch-bursts");
  const std::string file = fs::path(dir) / "show.yaml";
  WriteText(file, "old\n");
  constexpr int kSettleMs = 400, kGapMs = 100, kBursts = 8;
  Reports reports;
  std::atomic<int64_t> firstReportNs{0};  // steady clock, since its epoch
  FileWatcher watcher(
      [&](const std::vector<std::string>& files, FileWatcher::Clock::time_point) {
        int64_t none = 0;
        firstReportNs.compare_exchange_strong(none, FileWatcher::Clock::now().time_since_epoch().count());
        reports.Add(files, ReadText(file));
      },
      WatchTimes{kSettleMs, 2000, 1000});
  std::string error;
  ASSERT_TRUE(watcher.Start(&error)) << error;
  watcher.SetFiles({file});
  std::this_thread::sleep_for(milliseconds(50));

  std::string whole;
  FileWatcher::Clock::time_point lastBurst;
  for (int burst = 0; burst < kBursts; ++burst) {
    const std::string part = "part " + std::to_string(burst) + " of the save\n";
    whole += part;
    std::ofstream(file, burst == 0 ? std::ios::binary | std::ios::trunc : std::ios::binary | std::ios::app) << part;
    lastBurst = FileWatcher::Clock::now();
    if (burst + 1 < kBursts) std::this_thread::sleep_for(milliseconds(kGapMs));
  }
  ASSERT_TRUE(reports.WaitFor(1, milliseconds(4000))) << "no report";
  std::this_thread::sleep_for(milliseconds(kSettleMs + 300));
  ASSERT_EQ(reports.count(), 1u) << "one save was reported more than once";
  EXPECT_EQ(reports.content(0), whole) << "reported before the last burst";
  const FileWatcher::Clock::time_point reportedAt{FileWatcher::Clock::duration(firstReportNs.load())};
  EXPECT_GE(reportedAt - lastBurst, milliseconds(kSettleMs - 5));
  fs::remove_all(dir);
}

TEST(FileWatcherOthersTest, OtherFilesInTheFolderAndAFileThatStaysGoneAreToldApart) {
  const std::string dir = test::MakeTempDir("watch-others");
  const std::string file = fs::path(dir) / "music.score";
  WriteText(file, "x\n");
  Reports reports;
  FileWatcher watcher([&](const std::vector<std::string>& files, FileWatcher::Clock::time_point) {
    reports.Add(files, "");
  }, WatchTimes{40, 2000, 300});
  std::string error;
  ASSERT_TRUE(watcher.Start(&error)) << error;
  watcher.SetFiles({file});
  std::this_thread::sleep_for(milliseconds(50));

  WriteText(dir + "/notes.txt", "unrelated\n");
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(reports.count(), 0u) << "a file that is not watched was reported";

  // A deleted file that does not come back is reported once its grace has passed.
  fs::remove(file);
  ASSERT_TRUE(reports.WaitFor(1, milliseconds(3000)));
  EXPECT_EQ(reports.files(0), std::vector<std::string>{file});
  fs::remove_all(dir);
}

// Whether some notice so far holds `text`, waiting up to two seconds for it.
bool NoticeSays(FileWatcher& watcher, std::vector<FileWatcher::Notice>& seen, const std::string& text) {
  for (int i = 0; i < 200; ++i) {
    for (FileWatcher::Notice& notice : watcher.TakeNotices()) seen.push_back(std::move(notice));
    for (const FileWatcher::Notice& notice : seen)
      if (notice.message.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return false;
}

// The folder deleted and made again, or replaced by another folder, is watched again, and says so;
// a file given through a symbolic link is followed at its target, in another folder.
TEST(FileWatcherOthersTest, AFolderMadeAgainOrReplacedAndALinksTargetAreFollowed) {
  const std::string dir = test::MakeTempDir("watch-folders");
  const std::string folder = dir + "/show", file = folder + "/show.yaml";
  fs::create_directories(folder);
  fs::create_directories(dir + "/elsewhere");
  WriteText(file, "1\n");
  WriteText(dir + "/elsewhere/real.score", "1\n");
  fs::create_symlink(dir + "/elsewhere/real.score", dir + "/link.score");
  Reports reports;
  FileWatcher watcher([&](const std::vector<std::string>& files, FileWatcher::Clock::time_point) {
    reports.Add(files, files.size() == 1 && fs::exists(files[0]) ? ReadText(files[0]) : "");
  }, WatchTimes{40, 2000, 300});
  std::string error;
  ASSERT_TRUE(watcher.Start(&error)) << error;
  watcher.SetFiles({file, dir + "/link.score"});
  std::this_thread::sleep_for(milliseconds(50));
  std::vector<FileWatcher::Notice> notices;

  // Deleted with its folder, then made again: the new file is reported, with the file whole.
  fs::remove_all(folder);
  ASSERT_TRUE(NoticeSays(watcher, notices, folder + " is gone"));
  fs::create_directories(folder);
  WriteText(file, "2\n");
  ASSERT_TRUE(NoticeSays(watcher, notices, "watching " + folder + " again"));
  ASSERT_TRUE(reports.WaitFor(1, milliseconds(3000)));
  const size_t afterRemake = reports.count();
  EXPECT_EQ(reports.files(afterRemake - 1), std::vector<std::string>{file});
  EXPECT_EQ(reports.content(afterRemake - 1), "2\n");
  // Saves go on being seen there.
  WriteText(file, "3\n");
  ASSERT_TRUE(reports.WaitFor(afterRemake + 1, milliseconds(3000)));
  EXPECT_EQ(reports.content(reports.count() - 1), "3\n");

  // Replaced by another folder renamed over it.
  fs::create_directories(dir + "/next");
  WriteText(dir + "/next/show.yaml", "4\n");
  notices.clear();
  fs::remove_all(folder);
  fs::rename(dir + "/next", folder);
  ASSERT_TRUE(NoticeSays(watcher, notices, "watching " + folder + " again"));
  const size_t beforeEdit = reports.count();
  WriteText(file, "5\n");
  ASSERT_TRUE(reports.WaitFor(beforeEdit + 1, milliseconds(3000)));
  EXPECT_EQ(reports.content(reports.count() - 1), "5\n");

  // The link's target edited in its own folder: the link is what changed.
  const size_t beforeLink = reports.count();
  WriteText(dir + "/elsewhere/real.score", "6\n");
  ASSERT_TRUE(reports.WaitFor(beforeLink + 1, milliseconds(3000)));
  EXPECT_EQ(reports.files(reports.count() - 1), std::vector<std::string>{dir + "/link.score"});
  EXPECT_EQ(reports.content(reports.count() - 1), "6\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantoris::preview
