/*
 * Turns the text of an .ENV file into changes to an in-memory variable table. ApplyEnvFile cuts
 * the stream into lines; ApplyEnvLine splits a line into tokens, expands those after the first and
 * stores the joined result under the first. Expansion reads the same table that the lines write,
 * so the order of lines matters, and Load has to run before the first line if %NAME% is to see the
 * process's variables. Block then gives the entries back for a new process.
 */
#include "wrappers/env_file.h"

#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace wrappers {

// Two passes, so that an exact match late in the table beats an earlier one that differs only in
// case: with Path and then PATH in the table, PATH finds the second.
std::optional<size_t> EnvTable::Find(std::string_view name, bool exact_only) const {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return i;
  }
  if (exact_only) return std::nullopt;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (platform::EqualsNoCase(names_[i], name)) return i;
  }
  return std::nullopt;
}

void EnvTable::SetEnvVar(const std::string& name, const std::string& value, bool exact_only) {
  if (auto i = Find(name, exact_only)) {
    values_[*i] = value;
    return;
  }
  names_.push_back(name);
  values_.push_back(value);
}

std::optional<std::string> EnvTable::Get(std::string_view name) const {
  if (auto i = Find(name, false)) return values_[*i];
  return std::nullopt;
}

void EnvTable::Load(const std::vector<std::string>& block) {
  for (const std::string& entry : block) {
    size_t eq = entry.find('=');
    // An entry without a name is dropped. Later '=' characters stay in the value: A=b=c gives A
    // the value b=c.
    if (eq == std::string::npos || eq == 0) continue;
    SetEnvVar(entry.substr(0, eq), entry.substr(eq + 1), true);
  }
}

std::vector<std::string> EnvTable::Block() const {
  std::vector<std::string> block;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (!values_[i].empty()) block.push_back(names_[i] + "=" + values_[i]);
  }
  return block;
}

std::vector<std::string> SplitEnvLine(std::string_view line) {
  std::vector<std::string> tokens;
  std::string token;
  bool in_token = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    // The unsigned value keeps bytes from 0x80 up out of this test. A carriage return does end the
    // line, so files with CRLF line ends read the same.
    if (c < 0x20 && c != '\t') break;
    if (c == 0x7F) break;
    if (!quoted && (c == ' ' || c == '\t')) {
      if (in_token) tokens.push_back(std::move(token));
      token.clear();
      in_token = false;
      continue;
    }
    // Set before the quote is looked at, so that "" yields an empty token instead of none.
    in_token = true;
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted && c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
      token.push_back(line[++i]);
      continue;
    }
    token.push_back(static_cast<char>(c));
  }
  if (in_token) tokens.push_back(std::move(token));
  return tokens;
}

namespace {

std::string ExpandText(std::string_view text, const EnvTable& table, const EnvFolders& folders) {
  std::string out;
  // The size test bounds the work on a line full of references. An N or n token cut off here is
  // already over the limit, so ApplyEnvLine drops the line and no shortened value is stored.
  for (size_t i = 0; i < text.size() && out.size() <= kMaxEnvValue; ++i) {
    char c = text[i];
    if (c == '%') {
      size_t close = text.find('%', i + 1);
      if (close == std::string_view::npos) {
        // No closing '%': the text stands as it is.
        out.append(text.substr(i));
        break;
      }
      std::string_view name = text.substr(i + 1, close - i - 1);
      if (!name.empty()) {
        if (auto v = table.Get(name)) out += *v;
      }
      i = close;
    } else if (c == '&') {
      if (i + 1 >= text.size()) break;
      char k = text[++i];
      switch (k) {
        case 'O': out += folders.own + "/"; break;
        case 'W': out += folders.windows + "/"; break;
        case 'C': out += folders.current + "/"; break;
        case 'o': out += folders.own; break;
        case 'w': out += folders.windows; break;
        case 'c': out += folders.current; break;
        default: out.push_back(k); break;
      }
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string ExpandEnvToken(std::string_view token, const EnvTable& table,
                           const EnvFolders& folders) {
  if (token.empty()) return {};
  char mode = token[0];
  std::string text = ExpandText(token.substr(1), table, folders);
  std::string result;
  switch (mode) {
    case 'N':
    case 'n': result = text; break;
    case 'P':
    case 'p': result = text.empty() ? std::string() : platform::AbsolutePath(text, folders.current); break;
    case 'S':
    case 's': {
      // No short names here: the full path itself, when it names something.
      std::string full = text.empty() ? std::string() : platform::AbsolutePath(text, folders.current);
      if (!full.empty() && platform::FileExists(full)) result = full;
      break;
    }
    default: return {};
  }
  // An empty result gets no ';', so a token that vanishes leaves no empty entry in a list: Na, the
  // S of a missing path and nb join to a;b.
  if ((mode == 'N' || mode == 'P' || mode == 'S') && !result.empty()) result.push_back(';');
  return result;
}

void ApplyEnvLine(std::string_view line, EnvTable& table, const EnvFolders& folders) {
  std::vector<std::string> tokens = SplitEnvLine(line);
  if (tokens.empty() || tokens[0].empty() || tokens[0][0] == ';') return;
  std::string value;
  for (size_t i = 1; i < tokens.size(); ++i) {
    value += ExpandEnvToken(tokens[i], table, folders);
    // A value the shell could not be given is not set at all: the variable
    // keeps what it had, and lines that use it cannot grow it without end.
    if (value.size() > kMaxEnvValue) return;
  }
  // Stored only after all tokens are expanded, so a line can use its own old value: PATH N/x
  // n%PATH% puts /x; in front of it. A name alone stores an empty value, which Block leaves out.
  table.SetEnvVar(tokens[0], value);
}

void ApplyEnvFile(std::FILE* file, EnvTable& table, const EnvFolders& folders) {
  std::string line;
  int c;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') {
      ApplyEnvLine(line, table, folders);
      line.clear();
      any = false;
      continue;
    }
    line.push_back(static_cast<char>(c));
  }
  // Applies a last line that has no newline; `any` is false after each newline, so no line is
  // applied twice.
  if (any) ApplyEnvLine(line, table, folders);
}

}  // namespace wrappers
