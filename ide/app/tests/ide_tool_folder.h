// The tool folder an IDE session under Xvfb runs in: the built suite's
// folder, linked file by file, with the probe builds of the IDE and the
// editor under their programs' names. Test and benchmark code only.
#pragma once

#include <filesystem>
#include <string>

namespace ide_testing {

inline void MakeToolFolder(const std::string& tool, const std::string& suite_folder, const std::string& ide_probe,
                           const std::string& editor_probe) {
  namespace fs = std::filesystem;
  const fs::path suite = suite_folder;
  for (auto it = fs::recursive_directory_iterator(suite); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path rel = it->path().lexically_relative(suite);
    const fs::path to = fs::path(tool) / rel;
    if (it->is_symlink()) {
      fs::create_symlink(fs::canonical(it->path()), to);
    } else if (it->is_directory()) {
      fs::create_directories(to);
    } else if (rel.extension() != ".ini" && rel.extension() != ".INI") {
      fs::create_hard_link(it->path(), to);
    }
  }
  fs::remove(fs::path(tool) / "IdeQnts");
  fs::create_hard_link(ide_probe, fs::path(tool) / "IdeQnts");
  fs::remove(fs::path(tool) / "Scrivo");
  fs::create_symlink(editor_probe, fs::path(tool) / "Scrivo");
}

}  // namespace ide_testing
