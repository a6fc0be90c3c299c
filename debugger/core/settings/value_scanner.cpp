/*
 * Converts one field at a time from a text, moving pos_ past what it accepts. Hex and Decimal
 * share Number, which gathers sign and magnitude; a mismatch goes through Stop, after which later
 * reads return false at once.
 */
#include "debugger/core/settings/value_scanner.h"

#include <algorithm>
#include <climits>

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int DigitValue(char c, int base) {
  const int d = HexDigit(c);
  // For base 10, 'A' gives 10 and is refused; a -1 from HexDigit passes through unchanged.
  return d < base ? d : -1;
}

}  // namespace

void ValueScanner::SkipBlanks() {
  while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
}

bool ValueScanner::Blanks() {
  if (!ok_) return false;
  SkipBlanks();
  return true;
}

bool ValueScanner::Literal(char c) {
  if (!ok_) return false;
  if (pos_ >= text_.size() || text_[pos_] != c) return Stop();
  ++pos_;
  return true;
}

bool ValueScanner::Number(int base, uint64_t limit, bool& negative, uint64_t& magnitude) {
  if (!ok_) return false;
  SkipBlanks();
  size_t p = pos_;
  negative = false;
  if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
  // The prefix is skipped only if a hexadecimal digit follows; otherwise "0xZ" reads as 0 and
  // leaves the x.
  if (base == 16 && p + 2 < text_.size() && text_[p] == '0' &&
      (text_[p + 1] == 'x' || text_[p + 1] == 'X') && DigitValue(text_[p + 2], 16) >= 0) {
    p += 2;
  }
  if (p >= text_.size() || DigitValue(text_[p], base) < 0) return Stop();
  magnitude = 0;
  for (; p < text_.size() && DigitValue(text_[p], base) >= 0; ++p) {
    // Clamping at each digit keeps the product far below 64 bits, however long the number is.
    magnitude = std::min(magnitude * base + DigitValue(text_[p], base), limit);
  }
  pos_ = p;
  ++fields_;
  return true;
}

bool ValueScanner::Hex(uint32_t& out) {
  bool negative = false;
  uint64_t v = 0;
  if (!Number(16, UINT32_MAX, negative, v)) return false;
  out = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  return true;
}

bool ValueScanner::Decimal(int& out) {
  bool negative = false;
  uint64_t v = 0;
  // The limit is one above INT_MAX so that -2147483648 can be reached; a positive value is cut
  // back below.
  if (!Number(10, uint64_t{INT_MAX} + 1, negative, v)) return false;
  const int64_t value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  out = value > INT_MAX ? INT_MAX : static_cast<int>(value);
  return true;
}

bool ValueScanner::Word(std::string& out, size_t max) {
  if (!ok_) return false;
  SkipBlanks();
  size_t p = pos_;
  while (p < text_.size() && p - pos_ < max && !IsBlank(text_[p])) ++p;
  if (p == pos_) return Stop();
  out.assign(text_.substr(pos_, p - pos_));
  pos_ = p;
  ++fields_;
  return true;
}
