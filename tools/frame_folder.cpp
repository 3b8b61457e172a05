/*
 * Makes an output folder and undoes that if the run does not finish. Create records the topmost
 * folder it had to make in made_, the destructor removes that tree, and Keep clears made_ to
 * prevent it. EarlierFramesNote reads the same field to tell a new folder from an old one, so it
 * belongs after Create and before Keep.
 */
#include "frame_folder.h"

#include <unistd.h>

#include <filesystem>

#include "base/format_message.h"

namespace vantoris::tool {

namespace fs = std::filesystem;

FrameFolder::~FrameFolder() {
  if (made_.empty()) return;
  std::error_code ec;
  fs::remove_all(made_, ec);
}

bool FrameFolder::Create(const std::string& path, std::string* error) {
  path_ = path;
  std::error_code ec;
  // The topmost missing folder is the one to remove should the run fail.
  fs::path missing;
  // With only /a present, the path /a/b/c sets missing to /a/b/c and then /a/b, where the walk
  // ends.
  for (fs::path p = fs::absolute(path, ec).lexically_normal(); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing = p;
    // The root is its own parent, so without this the loop would not end if even the root were
    // reported missing.
    if (p == p.parent_path()) break;
  }
  fs::create_directories(path, ec);
  if (!fs::is_directory(path, ec) || access(path.c_str(), W_OK | X_OK) != 0) {
    // made_ is not set yet, so the destructor would not remove what a partly failed creation left.
    if (!missing.empty()) fs::remove_all(missing, ec);
    *error = path + ": cannot create or write the output folder" + (ec ? " (" + ec.message() + ")" : "");
    return false;
  }
  made_ = missing.string();
  return true;
}

std::string FrameFolder::EarlierFramesNote(const std::function<bool(const std::string& name)>& written) const {
  if (!made_.empty()) return "";  // a new folder holds nothing earlier
  std::error_code ec;
  int earlier = 0;
  std::string example;
  for (const auto& entry : fs::directory_iterator(path_, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("frame_", 0) != 0 || name.size() < 10 || name.substr(name.size() - 4) != ".png") continue;
    if (written(name)) continue;
    // Directory order is unspecified; taking the smallest name gives the same example on each run.
    if (example.empty() || name < example) example = name;
    ++earlier;
  }
  if (earlier == 0) return "";
  return FormatMessage("%s holds %d frame%s of an earlier run that this one does not write (%s%s), left as they are",
                       path_.c_str(), earlier, earlier == 1 ? "" : "s", example.c_str(), earlier > 1 ? ", ..." : "");
}

}  // namespace vantoris::tool
