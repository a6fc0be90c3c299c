// Adapter-description records: the digit keys of the ZLD files, one record
// per key 9. The record being built carries over from one file to the next.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "launcher/loader_trace.h"

namespace launcher {

inline constexpr char kEmulationPrefix[] = "Emulation";

struct ZldRecord {
  std::string path;       // the ZLD file it came from
  std::string baseName;   // that file's name without folder and extension
  std::string title;      // key 1
  bool emulation = false; // key 2 "EMULATION", or any key 2 under the override
  std::string zcbPrefix;  // key 2; "Emulation" for an emulation record
  std::string logicFiles; // key 3: '/'-separated, relative to the file's folder
  std::string debuggerName;  // key 4
  std::string chipList;      // key 5 lines joined, upper-cased at key 9
};

class ZldReader {
 public:
  // Under the emulation override every record is an emulation record.
  ZldReader(bool emulation_override, const LoaderTrace& trace)
      : override_(emulation_override), trace_(trace) {}

  // The lines of one file; records end at key 9.
  void ReadText(const std::string& path, std::string_view text);
  // Every file under `root` named *.ZLD (any case), in search order; a
  // file that cannot be read is skipped.
  void ReadFiles(const std::string& root);

  const std::vector<ZldRecord>& Records() const { return records_; }
  std::vector<ZldRecord>& Records() { return records_; }

 private:
  void Key(const std::string& path, char key, const std::string& value);

  bool override_;
  const LoaderTrace& trace_;
  ZldRecord current_;
  std::vector<ZldRecord> records_;
};

}  // namespace launcher
