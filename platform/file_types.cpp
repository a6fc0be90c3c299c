/*
 * Turns one document type into desktop entry text and mime package text, puts both with the icon
 * under the data folder, and can put the program first in a mimeapps.list. Values are checked
 * before any text is built, and text is built before any file is touched, so a bad value leaves
 * the disk as it was. The text builders and the list editor work on strings alone; the writing
 * goes through two functions that compare with the present contents first. A repeated registration
 * with the same values therefore writes nothing and starts no cache tool.
 */
#include "platform/file_types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/user_folders.h"

namespace platform {

namespace {

// The result is false in every case, so a caller can set the message and leave in one return
// statement.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// UTF-8 without control characters: what both file forms can carry.
bool PlainText(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Newline is among the refused bytes, so a value cannot end its line in the desktop entry and
    // begin a key of its own.
    if (c < 0x20 || c == 0x7f) return false;
    int extra = 0;
    uint32_t cp = c;
    if (c >= 0xf0 && c <= 0xf4) {
      extra = 3;
      cp = c & 0x07;
    } else if (c >= 0xe0) {
      extra = 2;
      cp = c & 0x0f;
    } else if (c >= 0xc2 && c <= 0xdf) {
      extra = 1;
      cp = c & 0x1f;
    } else if (c >= 0x80) {
      // Reached by 0x80 to 0xbf, which can only continue a character, and by 0xc0 and 0xc1, which
      // could only begin overlong forms.
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      // The text ends inside a character.
      if (i + k >= s.size()) return false;
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xc0) != 0x80) return false;
      // Each continuation byte adds six bits: for c3 a9 the lead byte leaves 3, and 3 * 64 + 0x29
      // gives 0xe9.
      cp = (cp << 6) | (t & 0x3f);
    }
    // Overlong forms, surrogates and values past the last code point.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10ffff))) {
      return false;
    }
    i += 1 + extra;
  }
  return true;
}

// Empty text fails; `extra` widens the permitted set for one call, as the mime type needs for its
// slash and plus.
bool IdChars(std::string_view s, std::string_view extra) {
  if (s.empty()) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-' || extra.find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

bool CheckType(const DocumentType& t, std::string* error) {
  // The id becomes a file name stem, and without a slash or a leading dot it stays inside its
  // folder and is not hidden. IdChars refuses an empty id first, so reading t.id[0] is sound.
  if (!IdChars(t.id, "") || t.id[0] == '.') return Fail(error, "bad document type id \"" + t.id + "\"");
  // Exactly one slash with text on both sides: "a/b" passes, while "/b", "a/" and "a/b/c" fail.
  const size_t slash = t.mime_type.find('/');
  if (!IdChars(t.mime_type, "/+") || slash == std::string::npos || slash == 0 ||
      slash + 1 == t.mime_type.size() || t.mime_type.find('/', slash + 1) != std::string::npos) {
    return Fail(error, "bad mime type \"" + t.mime_type + "\"");
  }
  if (!IsAbsolutePath(t.program)) return Fail(error, "the program path is not absolute");
  for (const std::string* s : {&t.program, &t.name, &t.comment, &t.type_name}) {
    if (!PlainText(*s)) return Fail(error, "a value holds control characters or is not UTF-8");
  }
  if (t.patterns.empty()) return Fail(error, "no file pattern");
  for (const std::string& p : t.patterns) {
    if (p.empty() || !PlainText(p)) return Fail(error, "bad file pattern");
  }
  return true;
}

// A desktop entry's string value: backslash is its escape character.
std::string EntryValue(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// One argument of the Exec key: quoted, with the characters that are
// special inside quotes escaped, and '%' doubled so it is no field code.
std::string ExecArgument(std::string_view s) {
  // For /a$b the result is "/a\$b" with its quotes, and a path with spaces stays one argument.
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// Works character by character, so the ampersand of an entity just added is not escaped again.
// Attribute values must stand in double quotes, since a single quote passes unchanged.
std::string Xml(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Writes `text` to `path` unless it already holds exactly that.
bool Place(const std::string& path, const std::string& text, bool& changed, std::string* error) {
  std::string old;
  // Any failed read, be it a missing file or one over 4 MiB, counts as different contents and
  // leads to a write.
  if (ReadWholeFile(path, old, nullptr, uint64_t{4} << 20) && old == text) return true;
  if (!MakeDirectories(FolderOf(path), 0755)) return Fail(error, "cannot create the folder of " + path);
  std::string why;
  if (!AtomicWriteFile(path, text, &why)) return Fail(error, "cannot write " + path + ": " + why);
  // Set only after a successful write and never cleared here, so the caller must start it at
  // false.
  changed = true;
  return true;
}

// Reports no failure: files already written stay registered even when the tool cannot start or is
// ended.
void Refresh(const std::string& program, const std::string& folder) {
  if (program.empty()) return;
  ProcessOptions o;
  o.argv = {program, folder};
  o.in = o.out = o.err = StreamMode::kNull;
  Process p;
  if (!p.Start(o)) return;
  // A cache is only a speed-up for the desktop: a tool that hangs is ended.
  if (!p.Wait(10000)) {
    p.Terminate(9);
    p.Wait();
  }
}

constexpr std::string_view kDefaultsGroup = "[Default Applications]";

// A carriage return is dropped at the end only, which lets lines of a CR LF list compare equal to
// plain ones.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The size check keeps a lone "[" or "]" from passing as a header.
bool IsGroupHeader(std::string_view line) {
  const std::string_view t = Trim(line);
  return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

// The value of `line` when it is the key `key` (MIME types ignore case).
std::optional<std::string_view> KeyValue(std::string_view line, std::string_view key) {
  // With the key text/plain, the line "Text/Plain = a.desktop;" yields "a.desktop;". The result is
  // a view into `line` and is valid only while that text is unchanged.
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos || !SameNoCase(Trim(line.substr(0, eq)), key)) return std::nullopt;
  return Trim(line.substr(eq + 1));
}

}  // namespace

std::string WithDefaultApplication(std::string_view list, std::string_view mime_type,
                                   std::string_view desktop_id) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < list.size();) {
    // Without a further newline the line runs to the end of the text. A final newline adds no
    // empty line: "a\n" gives just "a".
    const size_t end = std::min(list.find('\n', at), list.size());
    lines.emplace_back(list.substr(at, end - at));
    at = end + 1;
  }
  // A list written with CR LF gets its added lines the same way.
  const std::string cr = !lines.empty() && !lines.front().empty() && lines.front().back() == '\r' ? "\r" : "";
  const auto joined = [&lines] {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
  };

  std::string entry = std::string(mime_type) + "=" + std::string(desktop_id) + ";";
  // `group` is the header of the first defaults group and `last` its last line that is not blank,
  // the place for a new entry. Later groups of the same name are still searched for the key, but
  // do not move that place.
  size_t group = std::string::npos, last = std::string::npos;
  bool in_defaults = false, in_first = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (IsGroupHeader(lines[i])) {
      in_defaults = Trim(lines[i]) == kDefaultsGroup;
      in_first = in_defaults && group == std::string::npos;
      if (in_first) group = last = i;
      continue;
    }
    if (!in_defaults) continue;
    if (in_first && !Trim(lines[i]).empty()) last = i;
    const auto value = KeyValue(lines[i], mime_type);
    if (!value) continue;
    // The other programs the user listed stay, after this one.
    std::string_view rest = *value;
    while (!rest.empty()) {
      const size_t semi = rest.find(';');
      const std::string_view one = Trim(rest.substr(0, semi));
      if (!one.empty() && one != desktop_id) entry += std::string(one) + ";";
      if (semi == std::string_view::npos) break;
      rest.remove_prefix(semi + 1);
    }
    // Hands back the input itself rather than the joined lines, which would add a missing final
    // newline and make an unchanged list look changed.
    if (lines[i] == entry + cr) return std::string(list);
    lines[i] = entry + cr;
    return joined();
  }
  if (group == std::string::npos) {
    // Puts one blank line between the existing text and the new group, unless the text is empty or
    // already ends in a blank line.
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back(cr);
    lines.push_back(std::string(kDefaultsGroup) + cr);
    lines.push_back(entry + cr);
  } else {
    // Inserting after `last` keeps blank lines before the next group where they are: with the
    // header at 0, an entry at 1 and a blank line at 2, the new entry goes to 2.
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(last + 1), entry + cr);
  }
  return joined();
}

bool SetDefaultApplication(const std::string& mime_type, const std::string& desktop_id,
                           const std::string& config_folder, bool* changed, std::string* error) {
  if (changed) *changed = false;
  const std::string path = JoinPath(config_folder, "mimeapps.list");
  std::string old;
  // A missing list counts as empty, but one that exists and cannot be read, or exceeds 4 MiB,
  // stops the call; otherwise a list holding only the new entry would replace the user's choices.
  if (FileExists(path)) {
    std::string why;
    if (!ReadWholeFile(path, old, &why, uint64_t{4} << 20)) return Fail(error, "cannot read " + path + ": " + why);
  }
  const std::string text = WithDefaultApplication(old, mime_type, desktop_id);
  if (text == old) return true;
  if (!MakeDirectories(config_folder, 0700)) return Fail(error, "cannot create " + config_folder);
  std::string why;
  if (!AtomicWriteFile(path, text, &why)) return Fail(error, "cannot write " + path + ": " + why);
  if (changed) *changed = true;
  return true;
}

// Valid input always gives some text, so an empty result can only mean a refused value.
std::string DesktopEntryText(const DocumentType& t, std::string* error) {
  if (!CheckType(t, error)) return {};
  std::string s = "[Desktop Entry]\nType=Application\n";
  s += "Name=" + EntryValue(t.name) + "\n";
  if (!t.comment.empty()) s += "Comment=" + EntryValue(t.comment) + "\n";
  // Two layers of escaping, in this order: the argument's quoting first, then the string value's
  // backslashes. /a$b becomes "/a\$b" and then "/a\\$b" in the file; a reader undoes them in
  // reverse. The %f stays outside the quotes as a real field code.
  s += "Exec=" + EntryValue(ExecArgument(t.program)) + " %f\n";
  // The icon is named by the id, which matches the stem of the SVG file that RegisterDocumentType
  // places.
  if (!t.icon_svg.empty()) s += "Icon=" + t.id + "\n";
  s += "MimeType=" + t.mime_type + ";\n";
  s += "Terminal=false\nCategories=Development;Electronics;\n";
  return s;
}

std::string MimePackageText(const DocumentType& t, std::string* error) {
  if (!CheckType(t, error)) return {};
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  // The mime type and the id go in unescaped because CheckType admits no character that XML treats
  // specially; names and patterns are freer and pass through Xml.
  s += "  <mime-type type=\"" + t.mime_type + "\">\n";
  s += "    <comment>" + Xml(t.type_name) + "</comment>\n";
  if (!t.icon_svg.empty()) s += "    <icon name=\"" + t.id + "\"/>\n";
  for (const std::string& p : t.patterns) s += "    <glob pattern=\"" + Xml(p) + "\"/>\n";
  s += "  </mime-type>\n</mime-info>\n";
  return s;
}

// Leaves both folders empty, which RegisterDocumentType takes as the user's own.
RegisterOptions FindCacheRefreshers() {
  RegisterOptions o;
  const std::string path = GetEnvOr("PATH", "/usr/bin:/bin");
  o.mime_refresher = FindProgram("update-mime-database", path);
  o.desktop_refresher = FindProgram("update-desktop-database", path);
  return o;
}

bool RegisterDocumentType(const DocumentType& type, const RegisterOptions& options, bool* changed,
                          std::string* error) {
  if (changed) *changed = false;
  const std::string entry = DesktopEntryText(type, error);
  if (entry.empty()) return false;
  // Needs no check of its own: the same CheckType has just passed for the desktop entry.
  const std::string package = MimePackageText(type, error);
  const std::string data = options.data_folder.empty() ? UserDataFolder() : options.data_folder;
  const std::string applications = JoinPath(data, "applications");
  const std::string mime = JoinPath(data, "mime");
  bool entry_changed = false, mime_changed = false, icon_changed = false;
  if (!type.icon_svg.empty() &&
      !Place(JoinPath(data, "icons/hicolor/scalable/apps/" + type.id + ".svg"), type.icon_svg, icon_changed,
             error)) {
    return false;
  }
  if (!Place(JoinPath(mime, "packages/" + type.id + ".xml"), package, mime_changed, error)) return false;
  // Placed after the icon and the package, so the entry never names an icon or type whose file
  // failed to be written in this call.
  if (!Place(JoinPath(applications, type.id + ".desktop"), entry, entry_changed, error)) return false;
  // Runs once all the files are in place; a changed icon alone starts no tool.
  if (mime_changed) Refresh(options.mime_refresher, mime);
  if (entry_changed) Refresh(options.desktop_refresher, applications);
  bool default_changed = false;
  if (type.default_application &&
      !SetDefaultApplication(type.mime_type, type.id + ".desktop",
                             options.config_folder.empty() ? UserConfigHome() : options.config_folder,
                             &default_changed, error)) {
    // The files placed above remain although the default could not be set, so `changed` still
    // reports them.
    if (changed) *changed = entry_changed || mime_changed || icon_changed;
    return false;
  }
  if (changed) *changed = entry_changed || mime_changed || icon_changed || default_changed;
  return true;
}

}  // namespace platform
