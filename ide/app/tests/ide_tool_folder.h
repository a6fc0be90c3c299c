// The tool folder an IDE session under Xvfb runs in: the built suite's
// folder, linked file by file, with the probe builds of the IDE and the
// editor under their programs' names. Test and benchmark code only.
#pragma once

#include <filesystem>
#include <string>

#include "testing/linked_folder.h"

namespace ide_testing {

// The headers the IDE writes beside itself at its start: a run of the
// delivered program from the build's folder leaves them there, and a test's
// folder starts without them, as a fresh install does.
inline void LeaveOutWhatTheIdeWrote(const std::string& tool) {
  namespace fs = std::filesystem;
  for (const char* name : {"KiwanHeader.h", "KiwanHeader.inc", "QentraHeader.h", "QentraHeader.inc"})
    fs::remove(fs::path(tool) / "KiwanInc" / name);
}

inline void MakeToolFolder(const std::string& tool, const std::string& suite_folder, const std::string& ide_probe,
                           const std::string& editor_probe) {
  namespace fs = std::filesystem;
  testing_support::LinkFolder(suite_folder, tool);
  LeaveOutWhatTheIdeWrote(tool);
  fs::remove(fs::path(tool) / "IdeQnts");
  fs::create_hard_link(ide_probe, fs::path(tool) / "IdeQnts");
  fs::remove(fs::path(tool) / "Scrivo");
  fs::create_symlink(editor_probe, fs::path(tool) / "Scrivo");
}

}  // namespace ide_testing
