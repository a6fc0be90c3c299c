// The IDE's path functions. Every IDE part handles paths through these.
//
// Input may separate with '\' or '/' (project files written on Windows hold
// '\'); results use '/'. A leading drive name "X:" of such a stored path is
// kept as the path's root and never resolved against the current folder, so
// "C:\A\x.c" reads as "C:/A/x.c". There are no short (8.3) names and no
// length limit, and paths compare byte for byte: another case is another file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ide {

// "" for an empty text; a bare drive name ("C:") unchanged; otherwise the
// full path (relative texts against `base`, the current folder when empty),
// "." and ".." folded, without a trailing separator except for the root "/".
std::string NormalisePath(std::string_view text, std::string_view base = {});
// NormalisePath of WithTrailingBackslash(path) + name; `path` takes the result.
std::string AppendPath(std::string& path, std::string_view name);
// "" stays ""; a path ending in a separator stays; else one '/' is added.
std::string WithTrailingBackslash(std::string_view path);
// A bare drive name gets a separator so that it names the drive's root.
std::string DriveRootFix(std::string_view path);
// The running program's file, normalised; "" when the system gives none.
std::string GetModulePath();
// The path itself when it names an existing folder, else its parent.
std::string GetFolderOf(std::string_view path);
// The path joined with "..", with no existence test.
std::string GetParentPath(std::string_view path);
// Name and extension, title, extension with the dot: "" for an existing folder.
std::string GetFileNameExt(std::string_view path);
std::string GetFileTitleOf(std::string_view path);
std::string GetFileExtOf(std::string_view path);
// Name and extension of the last component, no existence test ("" for a root).
std::string GetLastComponent(std::string_view path);
bool IsExistingFile(std::string_view path);
bool IsExistingFolder(std::string_view path);
// 0 when `path` equals NormalisePath(text); otherwise the comparison's sign.
int SamePath(std::string_view path, std::string_view text);
// Creates the folder and the missing folders above it; true when it exists.
bool CreateFolderPath(std::string_view path);
// The form written into command lines and the makefile. Without short names
// a path with blanks keeps them: the caller quotes it.
std::string CommandLinePath(std::string_view path);
// Strips the equal trailing components of A and B; the leading folders that
// differ go, with a trailing separator, to `prefix_b` and `prefix_a`. False,
// with both empty, when A and B are the same path.
bool SplitCommonTail(std::string_view path_a, std::string_view path_b, std::string& prefix_b,
                     std::string& prefix_a);
// Moves `path` from below `old_prefix` to below `new_prefix`, unless that
// would turn an existing file into a missing one.
bool ReplacePathPrefix(std::string_view old_prefix, std::string& path,
                       std::string_view new_prefix);
// Removes every later element equal to an earlier one; the first stays.
void RemoveDuplicatePaths(std::vector<std::string>& list);

}  // namespace ide
