/*
 * Handles paths as text first: ToSlashes turns backslashes into '/', and splitting, joining and
 * normalising start from its result, so the code after it looks for one separator. FolderOf,
 * FileNameOf and ReplaceExtension are put together from SplitPath's three parts. The system is
 * asked for folder listings and the lookup built on them, the working folder in AbsolutePath, the
 * file test for options, and the program's own path.
 */
#include "platform/path.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/text.h"

namespace platform {

std::string ToSlashes(std::string_view path) {
  // A double-byte character of the code page is taken whole: its trail
  // byte may be 0x5C (CP932's katakana "so" is 0x83 0x5C) and is no '\\'.
  const int code_page = AnsiCodePage();
  std::string out(path);
  for (size_t i = 0; i < out.size(); ++i) {
    // A lead byte in the last position has no trail byte to skip and is looked at like any other.
    if (i + 1 < out.size() && IsDbcsLeadByte(code_page, static_cast<unsigned char>(out[i])))
      ++i;
    else if (out[i] == '\\')
      out[i] = '/';
  }
  return out;
}

// a\b.tar.gz gives folder "a/", name "b.tar" and ext ".gz"; ".profile" gives an empty name and ext
// ".profile".
PathParts SplitPath(std::string_view path) {
  std::string p = ToSlashes(path);
  PathParts parts;
  size_t slash = p.rfind('/');
  size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  parts.folder = p.substr(0, name_start);
  std::string file = p.substr(name_start);
  size_t dot = file.rfind('.');
  if (dot == std::string::npos) {
    parts.name = file;
  } else {
    parts.name = file.substr(0, dot);
    parts.ext = file.substr(dot);
  }
  return parts;
}

// The root keeps its slash: "/x" gives "/", where "a/b" gives "a".
std::string FolderOf(std::string_view path) {
  std::string folder = SplitPath(path).folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string FileNameOf(std::string_view path) {
  PathParts parts = SplitPath(path);
  return parts.name + parts.ext;
}

std::string ReplaceExtension(std::string_view path, std::string_view ext) {
  PathParts parts = SplitPath(path);
  return parts.folder + parts.name + std::string(ext);
}

bool IsAbsolutePath(std::string_view path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

std::string JoinPath(std::string_view a, std::string_view b) {
  std::string sb = ToSlashes(b);
  if (a.empty() || IsAbsolutePath(sb)) return sb;
  std::string out = ToSlashes(a);
  if (sb.empty()) return out;
  if (out.back() != '/') out.push_back('/');
  size_t skip = 0;
  while (skip < sb.size() && sb[skip] == '/') ++skip;
  out.append(sb, skip);
  return out;
}

std::string NormalisePath(std::string_view path) {
  std::string p = ToSlashes(path);
  bool absolute = !p.empty() && p[0] == '/';
  std::vector<std::string> parts;
  for (std::string& part : SplitString(p, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A kept ".." cannot be folded away by the next one: "a/../../b" drops a, keeps the second
      // ".." and ends as "../b".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
        continue;
      }
      if (absolute) continue;  // "/.." is "/"
    }
    parts.push_back(std::move(part));
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back('/');
    out += parts[i];
  }
  if (out.empty()) out = ".";
  return out;
}

std::string AbsolutePath(std::string_view path, std::string_view base) {
  if (IsAbsolutePath(path)) return NormalisePath(path);
  std::string b(base);
  if (b.empty()) {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf)) b = buf;
  }
  return NormalisePath(JoinPath(b, path));
}

bool IsOptionArgument(std::string_view arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return true;
  if (arg[0] != '/') return false;
  if (arg.find('/', 1) != std::string_view::npos) return false;
  return !FileExists(std::string(arg));
}

bool MakeShortPath(const std::string& path, std::string& out, std::string* error) {
  // out holds the long path even though the call fails.
  out = path;
  if (error) *error = "no short form";
  return false;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives the same empty list as one without entries.
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  ::closedir(d);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
  return names;
}

std::optional<std::string> FindFileNoCase(const std::string& folder, std::string_view name) {
  std::string wanted = ToSlashes(name);
  // A name with a separator is refused, and ".." finds nothing because ListFolder leaves it out,
  // so a result lies directly in the folder.
  if (wanted.empty() || wanted.find('/') != std::string::npos) return std::nullopt;
  std::vector<std::string> names = ListFolder(folder);
  // The exact name gets a pass of its own, since a variant in other case may sort ahead of it.
  for (const std::string& n : names) {
    if (n == wanted) return JoinPath(folder, n);
  }
  for (const std::string& n : names) {
    if (EqualsNoCase(n, wanted)) return JoinPath(folder, n);
  }
  return std::nullopt;
}

std::string ProgramPath() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

std::string ProgramFolder() { return FolderOf(ProgramPath()); }

}  // namespace platform
