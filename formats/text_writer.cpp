#include "formats/text_writer.h"

#include <cstdarg>

#include "platform/file.h"
#include "platform/strformat.h"

namespace formats {

void CrLfWriter::Text(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n' && (i == 0 ? out_.empty() || out_.back() != '\r' : text[i - 1] != '\r')) {
      out_.push_back('\r');
    }
    out_.push_back(c);
  }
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
