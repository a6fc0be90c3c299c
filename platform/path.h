// The one path module. Separator '/'; '\' from files and command lines is
// accepted on input. No drive letters, no length limits, no 8.3 short names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// folder keeps its trailing '/', ext keeps its '.': folder + name + ext is
// the (slash-converted) path again. The extension starts at the last '.' of
// the last component, as Win32's splitter has it.
struct PathParts {
  std::string folder;
  std::string name;
  std::string ext;
};

std::string ToSlashes(std::string_view path);
PathParts SplitPath(std::string_view path);
std::string FolderOf(std::string_view path);     // without the trailing '/'; "" for a bare name
std::string FileNameOf(std::string_view path);   // name + ext
std::string ReplaceExtension(std::string_view path, std::string_view ext);
// Joins with one '/'; an absolute `b` stands alone.
std::string JoinPath(std::string_view a, std::string_view b);
// Slashes, repeated '/' and "." removed, "x/.." folded lexically as Win32's
// full-path function does; a leading ".." of a relative path stays.
std::string NormalisePath(std::string_view path);
bool IsAbsolutePath(std::string_view path);
// Normalised absolute path against `base` (the working folder when empty).
std::string AbsolutePath(std::string_view path, std::string_view base = {});

// The option-prefix rule: '-' always starts an option; '/' only when the
// argument holds no other '/' and names no existing file, so absolute paths
// stay paths.
bool IsOptionArgument(std::string_view arg);

// Win32 8.3 names do not exist here: always false with "no short form", and
// callers quote the long name instead.
bool MakeShortPath(const std::string& path, std::string& out, std::string* error = nullptr);

// The entries of a folder (without "." and ".."), sorted as LessNoCase does.
std::vector<std::string> ListFolder(const std::string& folder);
// Looks `name` up in `folder` ignoring case, over the sorted listing: an
// exact match wins, else the first case-insensitive one. Returns the full path.
std::optional<std::string> FindFileNoCase(const std::string& folder, std::string_view name);

// The running program's file and folder (from /proc/self/exe).
std::string ProgramPath();
std::string ProgramFolder();

}  // namespace platform
