// INI files with the behaviour of the Win32 private-profile functions:
// section and key names ignore case, values are trimmed and lose one pair of
// surrounding quotes, integers parse as GetPrivateProfileInt does, and a write
// keeps every other line of the file byte for byte and replaces the file
// atomically. Missing or unreadable files read as empty (defaults apply).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A parsed INI file that can be changed and written back. Lines that are not
// sections or keys (comments, blanks, malformed lines) are kept as they stand.
class IniDocument {
 public:
  IniDocument() = default;
  explicit IniDocument(std::string_view bytes) { Parse(bytes); }
  void Parse(std::string_view bytes);
  std::string Serialize() const;

  // The value as stored (trimmed, quotes not yet stripped); nullopt when the
  // key is missing.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(std::string_view section) const;
  // "key=value" entries of a section, in file order (values as stored).
  std::vector<std::pair<std::string, std::string>> Section(std::string_view section) const;
  bool HasSection(std::string_view section) const;

  void Set(std::string_view section, std::string_view key, std::string_view value);
  // True when something was removed.
  bool DeleteKey(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);

 private:
  enum class Kind { kOther, kSection, kKey };
  struct Line {
    std::string text;  // without its line end
    std::string eol;   // "\n", "\r\n" or "" for a last line without one
    Kind kind = Kind::kOther;
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed
  };
  std::string NewLineEnd() const;
  // Index of the line after the last non-blank line of the section that
  // starts at header `h`.
  size_t SectionInsertPoint(size_t h) const;

  std::vector<Line> lines_;
};

// Strips one pair of matching surrounding quotes (" or '), as
// GetPrivateProfileString does.
std::string StripProfileQuotes(std::string_view value);
// GetPrivateProfileInt's parse of a stored value: blanks, an optional sign,
// then decimal digits (or hex after 0x) up to the first other character; no
// digits gives 0.
int ParseProfileInt(std::string_view value);
// True when `text` can be written as a section, key or value without
// changing the file's meaning (no CR, LF or NUL; keys without '=' and not
// starting with ';' or '['; sections without ']').
bool IsValidProfileText(std::string_view section, std::string_view key, std::string_view value);

// A file read once for several look-ups; a missing or unreadable file is an
// empty document (`error` then says why).
IniDocument IniReadDocument(const std::string& file, std::string* error = nullptr);
// The look-ups of IniGetString and IniGetInt on a document read before.
std::string IniGetString(const IniDocument& doc, std::string_view section, std::string_view key,
                         std::string_view def = {});
int IniGetInt(const IniDocument& doc, std::string_view section, std::string_view key, int def);

// The private-profile calls on a file path.
std::string IniGetString(const std::string& file, std::string_view section,
                         std::string_view key, std::string_view def = {});
// The default applies when the key is missing or its value is empty.
int IniGetInt(const std::string& file, std::string_view section, std::string_view key, int def);
std::vector<std::pair<std::string, std::string>> IniGetSection(const std::string& file,
                                                               std::string_view section);
std::vector<std::string> IniGetSectionNames(const std::string& file);
std::vector<std::string> IniGetKeyNames(const std::string& file, std::string_view section);

// Writes key=value, creating the section at the end of the file and the file
// itself when missing (its folder must exist). Refuses CR or LF in any name
// or value. False with `error` set on failure; the file is then unchanged.
bool IniWriteString(const std::string& file, std::string_view section, std::string_view key,
                    std::string_view value, std::string* error = nullptr);
bool IniWriteInt(const std::string& file, std::string_view section, std::string_view key,
                 int value, std::string* error = nullptr);
bool IniDeleteKey(const std::string& file, std::string_view section, std::string_view key,
                  std::string* error = nullptr);
bool IniDeleteSection(const std::string& file, std::string_view section,
                      std::string* error = nullptr);
// Replaces a section with `entries` (keys in order) in one atomic write; an
// empty list removes it.
bool IniReplaceSection(const std::string& file, std::string_view section,
                       const std::vector<std::pair<std::string, std::string>>& entries,
                       std::string* error = nullptr);
// Replaces a section with what `update` makes of the file as it is now,
// read and written while no other program of the user writes an INI file,
// so that a change merged into what another program wrote keeps both.
bool IniUpdateSection(
    const std::string& file, std::string_view section,
    const std::function<std::vector<std::pair<std::string, std::string>>(const IniDocument&)>& update,
    std::string* error = nullptr);

}  // namespace platform
