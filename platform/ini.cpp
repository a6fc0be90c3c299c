/*
 * Holds an INI file as a list of lines, each with its raw text and line end beside the parsed name
 * and value, so that untouched lines are written back as they were read. Look-ups walk the list
 * and track whether the current section matches, so sections that repeat a name are read as one.
 * The file functions parse the file afresh on each call. Those that write take a turn first, then
 * load, change the document and replace the file, in that order.
 */
#include "platform/ini.h"

#include <optional>

#include "platform/file.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace platform {

// Splits at LF and remembers the line end of each line; a CR elsewhere stays in the text. A last
// line without LF gets an empty eol, which Set has to fill before it puts a line after it.
void IniDocument::Parse(std::string_view bytes) {
  lines_.clear();
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    Line line;
    if (nl == std::string_view::npos) {
      line.text = std::string(bytes.substr(pos));
      pos = bytes.size();
    } else {
      size_t end = nl;
      line.eol = "\n";
      if (end > pos && bytes[end - 1] == '\r') {
        --end;
        line.eol = "\r\n";
      }
      line.text = std::string(bytes.substr(pos, end - pos));
      pos = nl + 1;
    }
    std::string_view t = TrimSpaces(line.text);
    if (!t.empty() && t[0] == '[') {
      // The last bracket closes the name, so "[a]b]" names the section "a]b". Without a closing
      // bracket the line stays kOther and the section above it goes on.
      size_t close = t.rfind(']');
      if (close != std::string_view::npos) {
        line.kind = Kind::kSection;
        line.name = std::string(TrimSpaces(t.substr(1, close - 1)));
      }
    } else if (!t.empty() && t[0] != ';') {
      size_t eq = t.find('=');
      // The first '=' divides the line: "a=b=c" is key "a" with value "b=c". A line that starts
      // with '=' has no key and stays kOther.
      if (eq != std::string_view::npos && eq > 0) {
        std::string_view key = TrimSpaces(t.substr(0, eq));
        if (!key.empty()) {
          line.kind = Kind::kKey;
          line.name = std::string(key);
          line.value = std::string(TrimSpaces(t.substr(eq + 1)));
        }
      }
    }
    lines_.push_back(std::move(line));
  }
}

std::string IniDocument::Serialize() const {
  std::string out;
  for (const Line& l : lines_) {
    out += l.text;
    out += l.eol;
  }
  return out;
}

// The first match in file order wins, even when a later section of the same name holds the key
// again. Keys above the first header belong to no section and are not found.
std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const {
  bool in = false;
  for (const Line& l : lines_) {
    if (l.kind == Kind::kSection) {
      in = EqualsNoCase(l.name, section);
    } else if (in && l.kind == Kind::kKey && EqualsNoCase(l.name, key)) {
      return l.value;
    }
  }
  return std::nullopt;
}

// A section that comes again, in whatever case, is listed once in the spelling met first.
std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& l : lines_) {
    if (l.kind != Kind::kSection) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || EqualsNoCase(n, l.name);
    if (!seen) names.push_back(l.name);
  }
  return names;
}

// A repeated key gives an entry each time it occurs; KeyNames is the one that drops the repeats.
std::vector<std::pair<std::string, std::string>> IniDocument::Section(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  bool in = false;
  for (const Line& l : lines_) {
    if (l.kind == Kind::kSection) {
      in = EqualsNoCase(l.name, section);
    } else if (in && l.kind == Kind::kKey) {
      entries.emplace_back(l.name, l.value);
    }
  }
  return entries;
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  for (auto& [k, v] : Section(section)) {
    bool seen = false;
    for (const std::string& n : names) seen = seen || EqualsNoCase(n, k);
    if (!seen) names.push_back(k);
  }
  return names;
}

bool IniDocument::HasSection(std::string_view section) const {
  for (const Line& l : lines_) {
    if (l.kind == Kind::kSection && EqualsNoCase(l.name, section)) return true;
  }
  return false;
}

// Follows the first line end in the document, so that lines added to a CRLF file end in CRLF too.
std::string IniDocument::NewLineEnd() const {
  for (const Line& l : lines_) {
    if (!l.eol.empty()) return l.eol;
  }
  return "\n";
}

// Puts new keys ahead of the blank lines that set off the next section. With the header at 0, a
// key at 1, a blank at 2 and the next header at 3, the result is 2; a section with nothing in it
// gives h + 1.
size_t IniDocument::SectionInsertPoint(size_t h) const {
  size_t insert = h + 1;
  for (size_t i = h + 1; i < lines_.size() && lines_[i].kind != Kind::kSection; ++i) {
    if (!TrimSpaces(lines_[i].text).empty()) insert = i + 1;
  }
  return insert;
}

// Rewrites the first matching key in place, keeping its line end; failing that, adds the key to
// the first section of that name, or appends a new section. The text keeps the value's outer
// blanks while the stored value is trimmed, just as Parse would read the line back. Names are not
// checked here, so the caller must have passed them through IsValidProfileText.
void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string text = std::string(key) + "=" + std::string(value);
  size_t first_header = lines_.size();
  bool in = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    Line& l = lines_[i];
    if (l.kind == Kind::kSection) {
      in = EqualsNoCase(l.name, section);
      // lines_.size() means that no header was found yet. The search goes on past the first
      // header, since a later section of that name may already hold the key.
      if (in && first_header == lines_.size()) first_header = i;
    } else if (in && l.kind == Kind::kKey && EqualsNoCase(l.name, key)) {
      l.text = text;
      l.value = std::string(TrimSpaces(value));
      return;
    }
  }
  std::string eol = NewLineEnd();
  Line entry{text, eol, Kind::kKey, std::string(key), std::string(TrimSpaces(value))};
  if (first_header < lines_.size()) {
    size_t at = SectionInsertPoint(first_header);
    // The last line of the file had no line end; without one the new entry would run on in the
    // same line.
    if (at == lines_.size() && lines_[at - 1].eol.empty()) lines_[at - 1].eol = eol;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return;
  }
  if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = eol;
  lines_.push_back(Line{"[" + std::string(section) + "]", eol, Kind::kSection, std::string(section), {}});
  lines_.push_back(std::move(entry));
}

// Removes the repeats of the key as well, as Find would otherwise turn up the next one after the
// delete.
bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
  bool in = false;
  bool removed = false;
  for (size_t i = 0; i < lines_.size();) {
    const Line& l = lines_[i];
    if (l.kind == Kind::kSection) in = EqualsNoCase(l.name, section);
    if (in && l.kind == Kind::kKey && EqualsNoCase(l.name, key)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
      // The next line has moved into index i, so i must not advance.
      continue;
    }
    ++i;
  }
  return removed;
}

// Each section of that name goes, from its header up to the next header, with the comments and
// blanks in between.
bool IniDocument::DeleteSection(std::string_view section) {
  bool in = false;
  bool removed = false;
  for (size_t i = 0; i < lines_.size();) {
    const Line& l = lines_[i];
    if (l.kind == Kind::kSection) in = EqualsNoCase(l.name, section);
    if (in) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
      continue;
    }
    ++i;
  }
  return removed;
}

std::string StripProfileQuotes(std::string_view value) {
  // The size check keeps a lone quote from counting as both ends.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return std::string(value.substr(1, value.size() - 2));
  }
  return std::string(value);
}

int ParseProfileInt(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  unsigned base = 10;
  // "0x1F" gives 1 * 16 + 15 = 31, while "0x" with no hex digit after it gives 0.
  if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Accumulate with wrap-around in 32 bits, as the Win32 parser does.
  uint32_t acc = 0;
  for (; i < value.size(); ++i) {
    char c = value[i];
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (base == 16 && AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f') {
      d = static_cast<unsigned>(AsciiLower(c) - 'a' + 10);
    } else {
      break;
    }
    acc = acc * base + d;
  }
  // Unsigned negation is defined for every value, where negating an int could overflow. Digits
  // beyond 32 bits wrap: 4294967297 gives 1.
  if (negative) acc = 0u - acc;
  return static_cast<int>(acc);
}

bool IsValidProfileText(std::string_view section, std::string_view key, std::string_view value) {
  auto clean = [](std::string_view s) {
    // The length is given because a view made from the bare literal would stop before the NUL.
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
  };
  if (!clean(section) || !clean(key) || !clean(value)) return false;
  if (TrimSpaces(section).empty() || section.find(']') != std::string_view::npos) return false;
  // The key is judged as trimmed because Parse trims too: " ;a" would be read back as a comment.
  std::string_view k = TrimSpaces(key);
  if (k.empty() || k.find('=') != std::string_view::npos || k[0] == ';' || k[0] == '[') return false;
  return true;
}

IniDocument IniReadDocument(const std::string& file, std::string* error) {
  std::string bytes;
  if (error) error->clear();
  // Whatever a failed read left in the buffer is dropped, so the document is empty rather than
  // partial.
  if (!ReadWholeFile(file, bytes, error, 64u << 20)) bytes.clear();
  return IniDocument(bytes);
}

std::string IniGetString(const IniDocument& doc, std::string_view section, std::string_view key,
                         std::string_view def) {
  auto v = doc.Find(section, key);
  // A key with an empty value gives the empty string here; the default is for a missing key.
  if (v) return StripProfileQuotes(*v);
  // The default loses its trailing blanks only.
  while (!def.empty() && (def.back() == ' ' || def.back() == '\t')) def.remove_suffix(1);
  return std::string(def);
}

int IniGetInt(const IniDocument& doc, std::string_view section, std::string_view key, int def) {
  auto v = doc.Find(section, key);
  // Only a missing or empty value takes the default. A value without digits, such as "abc" or a
  // bare pair of quotes, gives 0.
  if (!v || v->empty()) return def;
  return ParseProfileInt(StripProfileQuotes(*v));
}

namespace {

IniDocument Load(const std::string& file) { return IniReadDocument(file); }

bool Store(const std::string& file, const IniDocument& doc, std::string* error) {
  return AtomicWriteFile(file, doc.Serialize(), error);
}

// Held by a write from its read to its replacement, so that the user's
// programs writing INI files at once (the IDE, the launcher and the
// debugger share one) each keep what the others wrote: writes go one at a
// time, as the system's profile functions do. The lock is the user's own,
// in the runtime folder; without that folder the write goes on alone.
class WriteTurn {
 public:
  WriteTurn() {
    if (const std::string folder = RuntimeFolder(); !folder.empty()) lock_.emplace(folder);
  }

 private:
  std::optional<FolderLock> lock_;
};

// `bytes` gets the file as read (empty when there is none).
bool LoadForWrite(const std::string& file, IniDocument& doc, std::string* error,
                  std::string& bytes) {
  std::string why;
  if (!ReadWholeFile(file, bytes, &why, 64u << 20)) {
    if (FileExists(file)) {
      // An unreadable file is never replaced by one that lost its lines.
      if (error) *error = why;
      return false;
    }
    // A missing file is no failure: it is taken as an empty document, which lets a write create
    // it.
    bytes.clear();
  }
  doc.Parse(bytes);
  return true;
}

}  // namespace

std::string IniGetString(const std::string& file, std::string_view section,
                         std::string_view key, std::string_view def) {
  return IniGetString(Load(file), section, key, def);
}

int IniGetInt(const std::string& file, std::string_view section, std::string_view key, int def) {
  return IniGetInt(Load(file), section, key, def);
}

std::vector<std::pair<std::string, std::string>> IniGetSection(const std::string& file,
                                                               std::string_view section) {
  return Load(file).Section(section);
}

std::vector<std::string> IniGetSectionNames(const std::string& file) {
  return Load(file).SectionNames();
}

std::vector<std::string> IniGetKeyNames(const std::string& file, std::string_view section) {
  return Load(file).KeyNames(section);
}

bool IniWriteString(const std::string& file, std::string_view section, std::string_view key,
                    std::string_view value, std::string* error) {
  // Checked before the turn is taken and the file read, so a refused write touches nothing.
  if (!IsValidProfileText(section, key, value)) {
    if (error) *error = StrPrintf("refused to write [%.*s] %.*s: text breaks the INI line form",
                                  static_cast<int>(section.size()), section.data(),
                                  static_cast<int>(key.size()), key.data());
    return false;
  }
  IniDocument doc;
  std::string before;
  const WriteTurn turn;
  if (!LoadForWrite(file, doc, error, before)) return false;
  // Names are trimmed as Parse trims them, so that Set finds the existing line instead of adding a
  // second one.
  doc.Set(TrimSpaces(section), TrimSpaces(key), value);
  const std::string after = doc.Serialize();
  // A value written again as it stands leaves the file as it is.
  if (after == before && FileExists(file)) return true;
  return AtomicWriteFile(file, after, error);
}

bool IniWriteInt(const std::string& file, std::string_view section, std::string_view key,
                 int value, std::string* error) {
  return IniWriteString(file, section, key, std::to_string(value), error);
}

bool IniDeleteKey(const std::string& file, std::string_view section, std::string_view key,
                  std::string* error) {
  IniDocument doc;
  std::string before;
  const WriteTurn turn;
  if (!LoadForWrite(file, doc, error, before)) return false;
  // A key that is not there counts as deleted. The file is then not replaced, and a missing one is
  // not created.
  if (!doc.DeleteKey(section, key)) return true;
  return Store(file, doc, error);
}

bool IniDeleteSection(const std::string& file, std::string_view section, std::string* error) {
  IniDocument doc;
  std::string before;
  const WriteTurn turn;
  if (!LoadForWrite(file, doc, error, before)) return false;
  if (!doc.DeleteSection(section)) return true;
  return Store(file, doc, error);
}

bool IniReplaceSection(const std::string& file, std::string_view section,
                       const std::vector<std::pair<std::string, std::string>>& entries,
                       std::string* error) {
  // These entries do not depend on what the file holds, so the callback ignores the document.
  return IniUpdateSection(file, section, [&](const IniDocument&) { return entries; }, error);
}

bool IniUpdateSection(
    const std::string& file, std::string_view section,
    const std::function<std::vector<std::pair<std::string, std::string>>(const IniDocument&)>& update,
    std::string* error) {
  IniDocument doc;
  std::string before;
  const WriteTurn turn;
  if (!LoadForWrite(file, doc, error, before)) return false;
  // Called before the section is removed, so `update` can still read its old entries and carry
  // them over.
  const std::vector<std::pair<std::string, std::string>> entries = update(doc);
  // All entries are checked before the document changes, so one bad entry leaves the file as it
  // was.
  for (auto& [k, v] : entries) {
    if (!IsValidProfileText(section, k, v)) {
      if (error) *error = StrPrintf("refused to write [%.*s] %s: text breaks the INI line form",
                                    static_cast<int>(section.size()), section.data(), k.c_str());
      return false;
    }
  }
  // The section is built anew: its comments are lost and it moves to the end of the file. The
  // first Set makes the header, so an empty list leaves no section. If a key comes twice in the
  // list, the later value overwrites the earlier one.
  doc.DeleteSection(section);
  for (auto& [k, v] : entries) doc.Set(TrimSpaces(section), TrimSpaces(k), v);
  return Store(file, doc, error);
}

}  // namespace platform
