// The line loop that every chip database script shares: the file is read as
// text line by line (LF or CR LF), lines are numbered from 1, empty lines
// and lines whose first token begins with ';' are skipped, and of the lines
// the format's handler refuses only the first is remembered while reading
// goes on. Also the version gate that keeps entries a newer program needs
// out of the database.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace chipdb {

// Calls `line` with each line of `text` (without its LF or CR LF) and its
// number from 1, until it returns false.
using TextLineFn = std::function<bool(std::string_view line, int line_no)>;
void ForEachTextLine(std::string_view text, const TextLineFn& line);

// Handles one line's tokens; false makes it a bad line.
using ScriptLineHandler = std::function<bool(const std::vector<std::string>& tokens)>;

struct ScriptReadResult {
  bool opened = false;
  int first_bad_line = 0;  // 0 when every line was good
};

// Scripts larger than this are not read (no database script comes near it).
inline constexpr size_t kMaxScriptBytes = size_t{64} << 20;

ScriptReadResult ReadScriptText(std::string_view text, const ScriptLineHandler& handler);
// opened is false when the file cannot be read; the handler then never runs.
ScriptReadResult ReadScriptFile(const std::string& path, const ScriptLineHandler& handler);

// "<kind> Script Error\n    File : <path>\n    Line : <line>".
std::string ScriptErrorMessage(std::string_view kind, const std::string& path, int line);

// True when `required` compares greater, byte by byte, than the program's
// own `gate` (a constant that ends in a blank, so "V2.07" passes a gate of
// "V2.07 " and "V2.07A" does not).
bool VersionGateRefuses(std::string_view required, std::string_view gate);

// Receives the reader's messages: a message box in the programs, a list in tests.
using ScriptMessageSink = std::function<void(const std::string& message)>;

}  // namespace chipdb
