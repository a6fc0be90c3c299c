// Preprocessed assembler text split into logical lines, each with the file
// and line it came from (cpp's line markers "# 12 \"file.S\"" say which).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace toolchain {

struct SourceLine {
  int file = 0;  // index into SourceText::files
  int line = 0;  // 1-based, as in messages
  std::string text;
};

struct SourceText {
  std::vector<std::string> files;  // files[0] is the primary source
  std::vector<SourceLine> lines;
};

// Splits `text` (cpp output, or plain source when `primary` is not
// preprocessed) into statements, each with its line: ';' separates
// statements on a line and "//" starts a comment (outside strings);
// "/* */" comments are left to cpp.
SourceText SplitSourceLines(std::string_view text, const std::string& primary);

// "file.S:12: error: message"
std::string FormatDiagnostic(const SourceText& source, const SourceLine& line,
                             const std::string& message);

}  // namespace toolchain
