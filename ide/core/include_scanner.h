// The include-dependency scanner: fills an entry's include list by reading
// its file and every file reached through "#INCLUDE" lines, resolving each
// name against an ordered list of search folders. Text lines only: it knows
// no preprocessor conditions, and lines holding both '<' and '>' never count.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "ide/core/src_info.h"

namespace ide {

// What a scan takes from the application and the project.
struct IncludeScanSettings {
  std::string project_folder;  // names resolve against it, as the current folder
  std::string include_path;    // the application's INCLUDE_PATH, ';'-separated
  std::string tool_folder;     // what a leading '@' of an INCLUDE_PATH element stands for;
                               // its KiwanInc folders are searched after the INCLUDE_PATH
};

// The lists of one top-level scan. Search folders are prefixes that end with
// a separator, except the first, which is empty (the project folder).
// The sets mirror the lists for quick look-ups; both grow only through
// ScanIncludes and ScanIncludeFile.
struct IncludeScanState {
  std::string base;  // the project folder, full
  std::vector<std::string> search_folders;
  std::vector<std::string> found;
  std::unordered_set<std::string> search_set;
  std::unordered_set<std::string> found_set;
};

// An entry's include list holds at most this many files: the project tree
// keys an include by a 13-bit position.
constexpr size_t kMaxIncludes = 8192;

// Top-level scan of one entry (types 1, 2, 3 and 8 only; others give false).
// True when the entry's include list changed.
bool ScanIncludes(CSrcInfo& entry, const IncludeScanSettings& settings);
// The recursive step: collects the file's include names, resolves them all,
// then reads each newly found file in order. A file that cannot be read
// contributes nothing.
void ScanIncludeFile(const std::string& path, IncludeScanState& state);
// The times and sizes of the entry's file and of its includes now.
std::string IncludeStamp(const CSrcInfo& entry, const std::string& project_folder);
// Scans the entry again when its file or one of its includes was saved since
// its list was taken, so that a build never works from a stale list; true
// when the list changed. A file that is no regular file is not read.
bool RescanWhenSaved(CSrcInfo& entry, const IncludeScanSettings& settings);
// The include names of one text (the "#INCLUDE" lines' second tokens).
std::vector<std::string> CollectIncludeNames(const std::string& text);

}  // namespace ide
