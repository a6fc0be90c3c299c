// A copy of a built tool folder for a test to run its programs from: what
// a program writes beside itself (the IDE makes its chip headers there)
// stays out of the folder the other tests use. Test and benchmark code only.
#pragma once

#include <filesystem>

namespace testing_support {

// Makes `to` hold `from`'s folders and links to its files (hard links,
// copies where the file system takes none; symbolic links point where
// theirs did). Settings a run left beside the programs (.ini) are not
// carried over, so the programs start as on a fresh install.
inline void LinkFolder(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path rel = it->path().lexically_relative(from);
    const fs::path target = to / rel;
    if (it->is_symlink()) {
      fs::create_symlink(fs::canonical(it->path()), target);
    } else if (it->is_directory()) {
      fs::create_directories(target);
    } else if (rel.extension() != ".ini" && rel.extension() != ".INI") {
      std::error_code linked;
      fs::create_hard_link(it->path(), target, linked);
      if (linked) fs::copy_file(it->path(), target);
    }
  }
}

}  // namespace testing_support
