#include "debugger/program/dwarf/pd_scan.h"

#include <cstdlib>
#include <string>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int Digit(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return d >= 0 && d < base ? d : -1;
}

// Sign and digits in `base` after leading blanks; a number past 64 bits
// fails rather than wrapping into one that looks small.
bool ScanInteger(std::string_view text, int base, uint64_t& value) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // "0x" is a prefix only when a hexadecimal digit follows it; otherwise
  // the number is the "0".
  if (base == 16 && i + 2 < text.size() && text[i] == '0' &&
      (text[i + 1] == 'x' || text[i + 1] == 'X') && Digit(text[i + 2], 16) >= 0)
    i += 2;
  const size_t first = i;
  uint64_t v = 0;
  for (; i < text.size() && Digit(text[i], base) >= 0; ++i) {
    const uint64_t d = static_cast<uint64_t>(Digit(text[i], base));
    if (v > (UINT64_MAX - d) / static_cast<uint64_t>(base)) return false;
    v = v * base + d;
  }
  if (i == first) return false;
  value = negative ? 0 - v : v;
  return true;
}

}  // namespace

bool ScanHex(std::string_view text, uint64_t& value) { return ScanInteger(text, 16, value); }

bool ScanUnsigned(std::string_view text, uint64_t& value) { return ScanInteger(text, 10, value); }

bool ScanSigned(std::string_view text, int64_t& value) {
  uint64_t v = 0;
  if (!ScanInteger(text, 10, v)) return false;
  value = static_cast<int64_t>(v);
  return true;
}

bool ScanDouble(std::string_view text, double& value) {
  const std::string copy(text);  // strtod needs an ending NUL
  const char* start = copy.c_str();
  char* end = nullptr;
  const double v = std::strtod(start, &end);
  if (end == start) return false;
  value = v;
  return true;
}
