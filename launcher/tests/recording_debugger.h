// A stand-in for the debugger in a tool folder: <folder>/<name>, a
// script that records the arguments it was started with and ends with
// code 3.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.h"
#include "testing/temp_folder.h"

namespace launcher_test {

inline void InstallRecordingDebugger(const testing_support::TempFolder& folder,
                                     const std::string& name) {
  const std::string path = folder.Write(
      name,
      "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.argv\"\n"
      "printf '%s' \"$QTMZ71_INI_PATH\" > \"$0.ini\"\nexit 3\n");
  ::chmod(path.c_str(), 0755);
}

// The arguments of the last start; empty when it never started.
inline std::vector<std::string> RecordedArgs(const testing_support::TempFolder& folder,
                                             const std::string& name) {
  std::vector<std::string> args;
  if (!platform::FileExists(folder.File(name + ".argv"))) return args;
  const std::string bytes = folder.Read(name + ".argv");
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\0') {
      args.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  return args;
}

}  // namespace launcher_test
