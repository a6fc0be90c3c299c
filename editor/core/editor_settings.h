// The editor's lasting settings and its command line: the extensions shown
// with tab width 4 (kept in the per-user store, section "SETTING", value
// "TABS"), and the options the IDE starts it with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/user_store.h"

namespace editor {

inline constexpr const char* kDefaultTabExtensions = "/.C/.CPP/.CXX/.C++/.H/.CFG/";
inline constexpr const char* kStoreProgram = "Scrivo";

// The list "/.EXT/.EXT/", upper-cased, each extension with its dot.
class TabExtensions {
 public:
  explicit TabExtensions(std::string list = kDefaultTabExtensions);
  static TabExtensions Load(const platform::UserStore& store);
  bool Save(platform::UserStore& store, std::string* error = nullptr) const;

  const std::string& List() const { return list_; }
  // `ext` with its dot (".c"); case is ignored.
  bool IsTab4Extension(std::string_view ext) const;
  // Adds or removes the extension; false when nothing changed.
  bool SetTab4Extension(std::string_view ext, bool on);

 private:
  std::string list_;
};

// The extension of a path with its dot, "" when it has none.
std::string ExtensionOf(std::string_view path);

struct CommandLine {
  int line = 0;  // 1-based; 0 or negative: none
  bool ide = false;
  bool read_only = false;
  std::string file;  // the first plain argument; empty: a new document
};

// Flags after '/' or '-': "line:" (its first five characters without regard
// to case) and a decimal number, "ide", "readonly". Other flags are ignored.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace editor
