#include "platform/file_types.h"

#include <cstdint>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/user_folders.h"

namespace platform {

namespace {

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// UTF-8 without control characters: what both file forms can carry.
bool PlainText(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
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
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size()) return false;
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xc0) != 0x80) return false;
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
  if (!IdChars(t.id, "") || t.id[0] == '.') return Fail(error, "bad document type id \"" + t.id + "\"");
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
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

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
  if (ReadWholeFile(path, old, nullptr, uint64_t{4} << 20) && old == text) return true;
  if (!MakeDirectories(FolderOf(path), 0755)) return Fail(error, "cannot create the folder of " + path);
  std::string why;
  if (!AtomicWriteFile(path, text, &why)) return Fail(error, "cannot write " + path + ": " + why);
  changed = true;
  return true;
}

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

}  // namespace

std::string DesktopEntryText(const DocumentType& t, std::string* error) {
  if (!CheckType(t, error)) return {};
  std::string s = "[Desktop Entry]\nType=Application\n";
  s += "Name=" + EntryValue(t.name) + "\n";
  if (!t.comment.empty()) s += "Comment=" + EntryValue(t.comment) + "\n";
  s += "Exec=" + EntryValue(ExecArgument(t.program)) + " %f\n";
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
  s += "  <mime-type type=\"" + t.mime_type + "\">\n";
  s += "    <comment>" + Xml(t.type_name) + "</comment>\n";
  if (!t.icon_svg.empty()) s += "    <icon name=\"" + t.id + "\"/>\n";
  for (const std::string& p : t.patterns) s += "    <glob pattern=\"" + Xml(p) + "\"/>\n";
  s += "  </mime-type>\n</mime-info>\n";
  return s;
}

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
  if (!Place(JoinPath(applications, type.id + ".desktop"), entry, entry_changed, error)) return false;
  if (mime_changed) Refresh(options.mime_refresher, mime);
  if (entry_changed) Refresh(options.desktop_refresher, applications);
  if (changed) *changed = entry_changed || mime_changed || icon_changed;
  return true;
}

}  // namespace platform
