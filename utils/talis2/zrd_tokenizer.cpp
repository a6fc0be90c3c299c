/*
 * Cuts one script line into tokens: the line is first shortened at the length limit and at a
 * control character, then scanned once from left to right.
 */
#include "utils/talis2/zrd_tokenizer.h"

#include "glyph/chipdb/script_line.h"

namespace talis2 {

std::vector<std::string> TokenizeZrdLine(std::string_view line) {
  if (line.size() > kMaxZrdLine) line = line.substr(0, kMaxZrdLine);
  // The line ends at its first control character other than a tab.
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 && c != '\t') {
      line = line.substr(0, i);
      break;
    }
  }
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '"') {
      size_t end = line.find('"', i + 1);
      // Without a closing quote the token takes the rest and i ends at size + 1, which stops the
      // loop. An empty pair "" still gives an empty token.
      if (end == std::string_view::npos) end = line.size();
      tokens.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      tokens.push_back(chipdb::UpperCaseMultiByte(line.substr(start, i - start)));
    }
  }
  return tokens;
}

}  // namespace talis2
