#include "formats/zld_line.h"

namespace formats {

std::optional<ZldKeyLine> ParseZldKeyLine(std::string_view raw, bool* cut) {
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);  // CR LF files
  if (cut) *cut = raw.size() > kZldMaxLine;
  // Lines are 7-bit text; a NUL ends a line as it ends a C string.
  std::string line;
  for (char c : raw.substr(0, kZldMaxLine)) {
    const char b = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
    if (b == '\0') break;
    line += b;
  }
  if (line.size() < 2 || line[1] != ':') return std::nullopt;
  ZldKeyLine out;
  out.key = line[0];
  std::string_view value = std::string_view(line).substr(2);
  while (!value.empty() && static_cast<unsigned char>(value.back()) <= 0x20) value.remove_suffix(1);
  out.value = std::string(value);
  return out;
}

}  // namespace formats
