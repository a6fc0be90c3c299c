/*
 * Turns stored Windows paths and local ones into one form with '/' and builds the joining,
 * splitting, comparing and re-rooting of paths on it. Most functions work on the text alone
 * through NormalisePath; those that take a path apart by folder, name or extension may ask the
 * disk first, so their answer can change once a folder exists. SplitCommonTail and
 * ReplacePathPrefix work as a pair: one finds the old and new prefix, the other applies them to
 * further paths.
 */
#include "ide/core/ide_paths.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <unordered_set>

#include "platform/file.h"
#include "platform/path.h"

namespace ide {
namespace {

// A stored Windows path begins with a drive name; it is its own root here.
bool HasDrive(std::string_view s) {
  return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

bool HasBlank(std::string_view s) { return s.find(' ') != std::string_view::npos; }

// A double-byte character's trail byte may be 0x5C: the converted text says
// whether the last byte is a separator.
bool EndsWithSeparator(std::string_view s) {
  return !s.empty() && platform::ToSlashes(s).back() == '/';
}

}  // namespace

// A drive name is tested first, so such a path never reaches `base` or the current folder.
// "C:\A\..\b.c" gives "C:/b.c", and "C:\" gives "C:" without a separator. A relative `base` is
// itself resolved against the current folder by the second call.
std::string NormalisePath(std::string_view text, std::string_view base) {
  std::string s = platform::ToSlashes(text);
  if (s.empty()) return s;
  if (HasDrive(s)) {
    if (s.size() == 2) return s;
    // "C:x" is read as "C:/x": there is no current folder per drive here.
    std::string rest = platform::NormalisePath("/" + s.substr(2));
    return s.substr(0, 2) + (rest == "/" ? std::string() : rest);
  }
  if (platform::IsAbsolutePath(s)) return platform::NormalisePath(s);
  if (!base.empty()) return NormalisePath(platform::JoinPath(base, s));
  return platform::AbsolutePath(s);
}

// With an empty `path` no separator is added, so `name` is resolved against the current folder and
// not the root.
std::string AppendPath(std::string& path, std::string_view name) {
  path = NormalisePath(WithTrailingBackslash(path) + std::string(name));
  return path;
}

std::string WithTrailingBackslash(std::string_view path) {
  std::string out(path);
  if (!out.empty() && !EndsWithSeparator(out)) out.push_back('/');
  return out;
}

// Needed because NormalisePath shortens a drive's root to the bare name.
std::string DriveRootFix(std::string_view path) {
  std::string out(path);
  if (out.size() == 2 && out[1] == ':') out.push_back('/');
  return out;
}

std::string GetModulePath() { return NormalisePath(platform::ProgramPath()); }

std::string GetFolderOf(std::string_view path) {
  if (path.empty()) return {};
  if (IsExistingFolder(path)) return std::string(path);
  return GetParentPath(path);
}

std::string GetParentPath(std::string_view path) {
  if (path.empty()) return {};
  return NormalisePath(WithTrailingBackslash(path) + "..");
}

// A bare drive name gives "", which is what stops the loop in SplitCommonTail at a root.
std::string GetLastComponent(std::string_view path) {
  std::string s = platform::ToSlashes(path);
  if (HasDrive(s)) s.erase(0, 2);
  return platform::FileNameOf(s);
}

std::string GetFileNameExt(std::string_view path) {
  if (IsExistingFolder(path)) return {};
  return GetLastComponent(path);
}

std::string GetFileTitleOf(std::string_view path) {
  if (IsExistingFolder(path)) return {};
  return platform::SplitPath(GetLastComponent(path)).name;
}

std::string GetFileExtOf(std::string_view path) {
  if (IsExistingFolder(path)) return {};
  return platform::SplitPath(GetLastComponent(path)).ext;
}

bool IsExistingFile(std::string_view path) {
  return !path.empty() && platform::IsRegularFile(platform::ToSlashes(path));
}

bool IsExistingFolder(std::string_view path) {
  return !path.empty() && platform::IsDirectory(platform::ToSlashes(path));
}

// Only `text` is normalised; `path` merely gets its separators converted, so it should be in
// normal form already.
int SamePath(std::string_view path, std::string_view text) {
  int c = platform::ToSlashes(path).compare(NormalisePath(text));
  return (c > 0) - (c < 0);
}

bool CreateFolderPath(std::string_view path) {
  // Work on the full path, so that a relative one shrinks towards the root.
  std::string full = NormalisePath(path);
  if (full.empty()) return false;
  if (IsExistingFolder(full)) return true;
  std::string parent = GetParentPath(full);
  // A parent that is no shorter means a root was reached that does not exist; this ends the
  // recursion.
  if (parent.size() >= full.size() || !CreateFolderPath(parent)) return false;
  if (::mkdir(full.c_str(), 0777) == 0) return true;
  // Someone else may have made it in the meantime.
  return errno == EEXIST && IsExistingFolder(full);
}

std::string CommandLinePath(std::string_view path) {
  std::string p(path);
  if (!HasBlank(p)) return p;
  std::string short_form;
  if (IsExistingFolder(p)) return platform::MakeShortPath(p, short_form) ? short_form : p;
  std::string folder = GetFolderOf(p);
  if (HasBlank(folder) && platform::MakeShortPath(folder, short_form)) folder = short_form;
  std::string name = GetFileNameExt(p);
  if (HasBlank(name) && platform::MakeShortPath(p, short_form)) name = GetLastComponent(short_form);
  // Blanks that remain stay: a blank turned into '_' would name another file.
  return WithTrailingBackslash(folder) + name;
}

// "C:/old/src/x.c" and "D:/new/src/x.c" share src/x.c, so `prefix_a` becomes "C:/old/" and
// `prefix_b` "D:/new/". Note that `prefix_b` comes first among the results.
bool SplitCommonTail(std::string_view path_a, std::string_view path_b, std::string& prefix_b,
                     std::string& prefix_a) {
  prefix_b.clear();
  prefix_a.clear();
  if (SamePath(path_a, path_b) == 0) return false;
  std::string a(path_a), b(path_b);
  for (;;) {
    std::string last_a = GetLastComponent(a), last_b = GetLastComponent(b);
    if (last_a.empty() || last_b.empty() || last_a != last_b) break;
    a = GetParentPath(a);
    b = GetParentPath(b);
  }
  prefix_b = WithTrailingBackslash(b);
  prefix_a = WithTrailingBackslash(a);
  return true;
}

// The prefix is compared as plain text, so it needs its trailing separator: "C:/old" would also
// match "C:/older/x.c". On false `path` is unchanged.
bool ReplacePathPrefix(std::string_view old_prefix, std::string& path,
                       std::string_view new_prefix) {
  std::string p = platform::ToSlashes(path), old = platform::ToSlashes(old_prefix);
  if (p.compare(0, old.size(), old) != 0) return false;
  std::string candidate = std::string(new_prefix) + p.substr(old.size());
  // When neither file exists the move still goes ahead.
  if (!IsExistingFile(candidate) && IsExistingFile(path)) return false;
  path = NormalisePath(candidate);
  return true;
}

void RemoveDuplicatePaths(std::vector<std::string>& list) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> kept;
  kept.reserve(list.size());
  for (std::string& item : list) {
    // Compared as text, so "a.c" and "./a.c" both stay.
    if (seen.insert(item).second) kept.push_back(std::move(item));
  }
  list = std::move(kept);
}

}  // namespace ide
