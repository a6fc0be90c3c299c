// The command prompt's environment: the variables of the process, changed
// by the assignments of the .ENV file that lies beside Envoka.
//
// .ENV grammar, line by line: tokens are separated by blanks and tabs; a
// double quote opens a quoted part and the next one closes it (inside,
// \" gives ", \\ gives \, a backslash before anything else stays); a control
// character other than tab ends the line. An empty line, or one whose first
// token begins with ';', is ignored. The first token names the variable;
// every further token is a mode letter and a text, and the value is the
// concatenation of the expanded tokens. A line whose value would be longer
// than kMaxEnvValue changes nothing.
//   Text:  %NAME% the current value (nothing when unknown; %% nothing),
//          &O &W &C the own, Windows and current folder with a trailing '/',
//          &o &w &c without one, '&' before anything else that character.
//   Modes: N the text, P its full path, S its full path when that exists
//          (there are no short names), each followed by ';' when not empty;
//          n, p, s the same without the ';'; any other letter gives nothing.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wrappers {

// The longest value a line may set: a "NAME=value" string longer than the
// system's limit for one (128 KiB) keeps the shell from being started.
inline constexpr size_t kMaxEnvValue = 128 * 1024 - 256;

// The variables in insertion order. An empty value counts as absent when the
// shell's environment is built.
class EnvTable {
 public:
  // Replaces the value of an existing variable in its place, else appends.
  // A name from the .ENV file finds the variable of exactly that name, else
  // one that differs only in case (the file's names were written for a
  // system that ignores case); the process's own variables, which may
  // differ only in case here, are set with `exact_only`.
  void SetEnvVar(const std::string& name, const std::string& value, bool exact_only = false);
  std::optional<std::string> Get(std::string_view name) const;
  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<std::string>& Values() const { return values_; }

  // LoadProcessEnvironment: "NAME=value" entries, split at the first '='.
  void Load(const std::vector<std::string>& block);
  // BuildEnvBlock: "NAME=value" for every variable with a value.
  std::vector<std::string> Block() const;

 private:
  std::optional<size_t> Find(std::string_view name, bool exact_only) const;

  std::vector<std::string> names_;
  std::vector<std::string> values_;
};

// The folders that &O/&o, &W/&w and &C/&c insert, without a trailing '/'.
struct EnvFolders {
  std::string own;
  std::string windows;  // the configuration folder, the Windows folder's stand-in
  std::string current;
};

// SplitEnvLine: the tokens of one line.
std::vector<std::string> SplitEnvLine(std::string_view line);
// ExpandEnvToken: one value token (mode letter and text).
std::string ExpandEnvToken(std::string_view token, const EnvTable& table,
                           const EnvFolders& folders);
// Applies every line of an open .ENV file to the table; later lines see the
// values earlier lines set.
void ApplyEnvFile(std::FILE* file, EnvTable& table, const EnvFolders& folders);
void ApplyEnvLine(std::string_view line, EnvTable& table, const EnvFolders& folders);

}  // namespace wrappers
