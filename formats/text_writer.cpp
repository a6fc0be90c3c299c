/*
 * Collects text in out_ with LF turned into CR LF. Linef formats and calls Line, Line adds a
 * missing end after Text, and WriteFile writes out what has been gathered.
 */
#include "formats/text_writer.h"

#include <cstdarg>

#include "platform/file.h"
#include "platform/strformat.h"

namespace formats {

void CrLfWriter::Text(std::string_view text) {
  // Whole runs between line feeds are appended at once.
  size_t start = 0;
  for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', lf + 1)) {
    out_.append(text.data() + start, lf - start);
    // This looks at out_ rather than `text`, so a CR left by an earlier call counts: "x\r" then
    // "\n" gives one CR LF.
    if (out_.empty() || out_.back() != '\r') out_.push_back('\r');
    out_.push_back('\n');
    start = lf + 1;
  }
  out_.append(text.data() + start, text.size() - start);
}

void CrLfWriter::Line(std::string_view line) {
  Text(line);
  if (line.empty() || line.back() != '\n') out_.append("\r\n");
}

void CrLfWriter::Linef(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = platform::StrVPrintf(fmt, args);
  va_end(args);
  Line(s);
}

bool CrLfWriter::WriteFile(const std::string& path, std::string* error) const {
  return platform::AtomicWriteFile(path, out_, error);
}

}  // namespace formats
