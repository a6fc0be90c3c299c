/*
 * Cuts preprocessed text into statements and tags each with its file and line for later messages.
 * SplitSourceLines walks the physical lines: a line marker only moves the current file and line,
 * while other lines go through SplitStatements and add one entry per statement. Entries refer to
 * files by index, so they have meaning only beside the SourceText they came in.
 */
#include "toolchain/source_lines.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/strformat.h"

namespace toolchain {

namespace {

int FileIndex(SourceText& s, const std::string& name) {
  for (size_t i = 0; i < s.files.size(); ++i)
    if (s.files[i] == name) return static_cast<int>(i);
  s.files.push_back(name);
  return static_cast<int>(s.files.size() - 1);
}

// "# 12 "file.S" 1 3" or "#line 12 "file.S"": true with line and file set.
bool ParseLineMarker(std::string_view t, int& line, std::string& file) {
  size_t i = 1;
  if (t.substr(0, 5) == "#line") i = 5;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  line = std::atoi(std::string(t.substr(i, 10)).c_str());
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && t[i] == '"') {
    std::string name;
    for (++i; i < t.size() && t[i] != '"'; ++i) {
      // An escaped quote does not end the name: a\"b in the marker gives a"b.
      if (t[i] == '\\' && i + 1 < t.size()) ++i;
      name.push_back(t[i]);
    }
    file = name;
  }
  return true;
}

// The statements of one line: ';' separates them (outside strings and
// character constants) and "//" ends the line, as in GNU as.
std::vector<std::string> SplitStatements(std::string_view t) {
  std::vector<std::string> out;
  size_t start = 0;
  bool quoted = false;
  size_t i = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (quoted) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        quoted = false;
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '\'') {
      // 'a', '\n' or GNU as's 'a without the closing quote.
      i += (i + 1 < t.size() && t[i + 1] == '\\') ? 2 : 1;
      // For "';'" the step above lands on the ';' and this one on the closing quote, so that ';'
      // does not split the line.
      if (i + 1 < t.size() && t[i + 1] == '\'') ++i;
    } else if (c == ';') {
      out.emplace_back(t.substr(start, i - start));
      start = i + 1;
    } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
      break;
    }
  }
  // The skips above can carry i past the end, hence the min. The rest is added even when empty, so
  // every line yields at least one statement.
  out.emplace_back(t.substr(start, std::min(i, t.size()) - start));
  return out;
}

}  // namespace

SourceText SplitSourceLines(std::string_view text, const std::string& primary) {
  SourceText s;
  s.files.push_back(primary);
  int file = 0;
  int line = 1;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    bool last = end >= text.size();
    pos = end + 1;
    // "nop\n" has one line: the empty remainder after the final newline is not counted as a
    // second.
    if (last && raw.empty()) break;
    int marker_line;
    std::string marker_file;
    if (!raw.empty() && raw[0] == '#' && ParseLineMarker(raw, marker_line, marker_file)) {
      if (!marker_file.empty()) file = FileIndex(s, marker_file);
      // The marker gives the number of the line after it, so the ++line below is skipped.
      line = marker_line;
      continue;
    }
    // A '#' line that is no marker (a stray directive cpp passed on) is a comment.
    size_t first = raw.find_first_not_of(" \t");
    // The line is emptied, not dropped, so that it still counts in the numbering.
    if (first != std::string_view::npos && raw[first] == '#') raw = {};
    for (auto& statement : SplitStatements(raw))
      s.lines.push_back({file, line, std::move(statement)});
    ++line;
    if (last) break;
  }
  return s;
}

std::string FormatDiagnostic(const SourceText& source, const SourceLine& line,
                             const std::string& message) {
  return platform::StrPrintf("%s:%d: error: %s", source.files[line.file].c_str(), line.line,
                             message.c_str());
}

}  // namespace toolchain
