/*
 * Feeds a script to a format's handler line by line, as tokens, and notes the first line it
 * refuses. ReadScriptFile loads the whole text and hands it to ReadScriptText, which runs on
 * ForEachTextLine. One token vector serves all lines, so a handler must copy what it wants to
 * keep. The error text and the version comparison stand apart from this loop.
 */
#include "glyph/chipdb/script_reader.h"

#include <algorithm>
#include <cstring>

#include "glyph/chipdb/script_line.h"
#include "platform/file.h"
#include "platform/strformat.h"

namespace chipdb {

void ForEachTextLine(std::string_view text, const TextLineFn& line) {
  int line_no = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view one = text.substr(pos, end - pos);
    // After a last line without LF this is size + 1, which ends the loop; a final LF adds no empty
    // line.
    pos = end + 1;
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    if (!line(one, ++line_no)) return;
  }
}

ScriptReadResult ReadScriptText(std::string_view text, const ScriptLineHandler& handler) {
  ScriptReadResult result;
  result.opened = true;
  std::vector<std::string> tokens;
  ForEachTextLine(text, [&](std::string_view line, int line_no) {
    if (SplitScriptLine(line, tokens) == 0 || tokens[0].starts_with(';')) return true;
    if (!handler(tokens) && result.first_bad_line == 0) result.first_bad_line = line_no;
    return true;
  });
  return result;
}

ScriptReadResult ReadScriptFile(const std::string& path, const ScriptLineHandler& handler) {
  std::string text;
  if (!platform::ReadWholeFile(path, text, nullptr, kMaxScriptBytes)) return {};
  return ReadScriptText(text, handler);
}

std::string ScriptErrorMessage(std::string_view kind, const std::string& path, int line) {
  return platform::StrPrintf("%.*s Script Error\n    File : %s\n    Line : %d",
                             static_cast<int>(kind.size()), kind.data(), path.c_str(), line);
}

bool VersionGateRefuses(std::string_view required, std::string_view gate) {
  // Byte-wise as strcmp compares: unsigned bytes, the shorter text lower.
  size_t n = std::min(required.size(), gate.size());
  int c = std::memcmp(required.data(), gate.data(), n);
  if (c != 0) return c > 0;
  // Reached when the shared length is equal: "V2.07" is shorter than "V2.07 " and passes.
  return required.size() > gate.size();
}

}  // namespace chipdb
