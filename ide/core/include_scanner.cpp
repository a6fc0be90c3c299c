#include "ide/core/include_scanner.h"

#include <sys/stat.h>

#include <cstdint>

#include "ide/core/ide_paths.h"
#include "ide/core/split_str.h"
#include "platform/file.h"
#include "platform/text.h"

namespace ide {
namespace {

// Sources are small; a larger file is not a source and is not read.
constexpr uint64_t kMaxScannedFileSize = uint64_t{64} << 20;

bool IsScannedType(int type) { return type == 1 || type == 2 || type == 3 || type == 8; }

void AddSearchFolder(IncludeScanState& state, std::string folder) {
  // A repeated folder could never win over its first place in the list.
  if (state.search_set.insert(folder).second) state.search_folders.push_back(std::move(folder));
}

std::string FolderPrefixOf(const std::string& full_path) {
  return WithTrailingBackslash(GetFolderOf(full_path));
}

// The INCLUDE_PATH elements as search folder prefixes: "@" stands for the
// tool folder, an empty element for the root, a trailing ';' adds nothing.
std::vector<std::string> IncludePathPrefixes(const IncludeScanSettings& settings) {
  std::vector<std::string> prefixes;
  if (settings.include_path.empty()) return prefixes;
  std::vector<std::string> elements = platform::SplitString(settings.include_path, ';');
  if (elements.back().empty()) elements.pop_back();
  for (const std::string& element : elements) {
    if (element.empty()) {
      prefixes.push_back("/");
    } else if (element[0] == '@') {
      prefixes.push_back(WithTrailingBackslash(settings.tool_folder) + element.substr(1) + "/");
    } else {
      prefixes.push_back(element + "/");
    }
  }
  return prefixes;
}

// The folders the compiler drivers search on their own, below the tool
// folder: a header found there is written into the makefile with its full
// path, which make can find, where the bare name would name a file of the
// project folder that does not exist.
std::vector<std::string> ToolChainPrefixes(const IncludeScanSettings& settings) {
  if (settings.tool_folder.empty()) return {};
  const std::string own = WithTrailingBackslash(settings.tool_folder) + "KiwanInc/";
  return {own, own + "itron/"};
}

// The first search folder that holds the name as a file, else the name
// itself in the project folder (recorded even though it exists nowhere).
std::string ResolveName(const std::string& name, const IncludeScanState& state) {
  for (size_t i = 0; i < state.search_folders.size(); ++i) {
    std::string candidate = NormalisePath(state.search_folders[i] + name, state.base);
    if (IsExistingFile(candidate)) return candidate;
  }
  return NormalisePath(name, state.base);
}

// Resolves the names of one file; returns the newly found files in order.
std::vector<std::string> ResolveNamesOf(const std::string& path, IncludeScanState& state) {
  std::vector<std::string> fresh;
  std::string text;
  if (!platform::ReadWholeFile(path, text, nullptr, kMaxScannedFileSize)) return fresh;
  for (const std::string& name : CollectIncludeNames(text)) {
    if (state.found.size() >= kMaxIncludes) break;
    std::string candidate = ResolveName(name, state);
    if (!state.found_set.insert(candidate).second) continue;
    state.found.push_back(candidate);
    AddSearchFolder(state, FolderPrefixOf(candidate));
    fresh.push_back(std::move(candidate));
  }
  return fresh;
}

}  // namespace

std::vector<std::string> CollectIncludeNames(const std::string& text) {
  std::vector<std::string> names;
  CSplitStr split;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.find('<') != std::string_view::npos && line.find('>') != std::string_view::npos)
      continue;
    split.Split(line);
    // A name of no characters names no file.
    if (split.GetSize() >= 2 && split[0] == "#INCLUDE" && !split[1].empty())
      names.push_back(split[1]);
  }
  return names;
}

void ScanIncludeFile(const std::string& path, IncludeScanState& state) {
  // Depth first over an explicit stack, so that a long include chain cannot
  // exhaust the call stack: all names of one file are resolved before any
  // of them is read, then each is scanned in order.
  std::vector<std::string> pending{path};
  while (!pending.empty()) {
    std::string next = std::move(pending.back());
    pending.pop_back();
    std::vector<std::string> fresh = ResolveNamesOf(next, state);
    for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) pending.push_back(std::move(*it));
  }
}

std::string IncludeStamp(const CSrcInfo& entry, const std::string& project_folder) {
  const std::string base = NormalisePath(project_folder);
  std::string stamp;
  auto add = [&](const std::string& path) {
    struct stat st {};
    if (::stat(NormalisePath(path, base).c_str(), &st) != 0) {
      stamp += "-\n";
      return;
    }
    stamp += std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
             std::to_string(st.st_size) + "\n";
  };
  add(entry.m_strPath);
  for (const std::string& include : entry.m_includes) add(include);
  return stamp;
}

bool RescanWhenSaved(CSrcInfo& entry, const IncludeScanSettings& settings) {
  if (!IsScannedType(entry.m_nType)) return false;
  if (IncludeStamp(entry, settings.project_folder) == entry.m_scanStamp) return false;
  if (!platform::IsRegularFile(NormalisePath(entry.m_strPath, NormalisePath(settings.project_folder)))) return false;
  return ScanIncludes(entry, settings);
}

bool ScanIncludes(CSrcInfo& entry, const IncludeScanSettings& settings) {
  if (!IsScannedType(entry.m_nType)) return false;
  struct Stamp {
    CSrcInfo& entry;
    const std::string& folder;
    ~Stamp() { entry.m_scanStamp = IncludeStamp(entry, folder); }
  } stamp{entry, settings.project_folder};
  IncludeScanState state;
  state.base = NormalisePath(settings.project_folder);
  std::string source = NormalisePath(entry.m_strPath, state.base);

  std::vector<std::string> folders{std::string(), FolderPrefixOf(source)};
  for (std::string& prefix : IncludePathPrefixes(settings)) folders.push_back(std::move(prefix));
  for (std::string& prefix : ToolChainPrefixes(settings)) folders.push_back(std::move(prefix));
  for (const std::string& include : entry.m_includes)
    folders.push_back(FolderPrefixOf(NormalisePath(include, state.base)));
  RemoveDuplicatePaths(folders);
  for (std::string& folder : folders) AddSearchFolder(state, std::move(folder));

  ScanIncludeFile(source, state);

  if (state.found.size() == entry.m_includes.size()) {
    bool same = true;
    for (size_t i = 0; same && i < state.found.size(); ++i)
      same = NormalisePath(entry.m_includes[i], state.base) == state.found[i];
    if (same) return false;
  }
  entry.m_includes = std::move(state.found);
  return true;
}

}  // namespace ide
