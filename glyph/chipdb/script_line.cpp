/*
 * Turns one script line into tokens in a single pass from left to right, upper-casing bare words
 * by way of the code page and copying quoted text untouched.
 */
#include "glyph/chipdb/script_line.h"

#include "platform/codepage.h"

namespace chipdb {

std::string UpperCaseMultiByte(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (platform::IsDbcsLeadByte(c)) {
      ++i;  // the trail byte stays as it is
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

size_t SplitScriptLine(std::string_view line, std::vector<std::string>& tokens) {
  tokens.clear();
  size_t i = 0;
  const size_t n = line.size();
  // As signed char, bytes from 0x80 would be negative and pass for separators.
  auto byte = [&](size_t at) { return static_cast<unsigned char>(line[at]); };
  while (i < n) {
    if (byte(i) <= 0x20) {
      ++i;
      continue;
    }
    if (byte(i) == '"') {
      size_t start = i + 1;
      size_t end = line.find('"', start);
      // An unclosed quote takes the rest of the line; i then becomes n + 1, which still ends the
      // loop.
      if (end == std::string_view::npos) end = n;
      tokens.emplace_back(line.substr(start, end - start));
      i = end + 1;
      continue;
    }
    size_t start = i;
    while (i < n && byte(i) > 0x20) ++i;
    tokens.push_back(UpperCaseMultiByte(line.substr(start, i - start)));
  }
  return tokens.size();
}

}  // namespace chipdb
