#include "debugger/core/settings/value_scanner.h"

#include <climits>

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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

bool ValueScanner::Hex(uint32_t& out) {
  if (!ok_) return false;
  SkipBlanks();
  size_t p = pos_;
  bool negative = false;
  if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
  if (p + 1 < text_.size() && text_[p] == '0' && (text_[p + 1] == 'x' || text_[p + 1] == 'X') &&
      p + 2 < text_.size() && HexDigit(text_[p + 2]) >= 0) {
    p += 2;
  }
  if (p >= text_.size() || HexDigit(text_[p]) < 0) return Stop();
  uint64_t value = 0;
  for (; p < text_.size() && HexDigit(text_[p]) >= 0; ++p) {
    value = value * 16 + HexDigit(text_[p]);
    if (value > UINT32_MAX) value = UINT32_MAX + uint64_t{1};  // keeps saturating
  }
  uint32_t v = value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
  out = negative ? 0u - v : v;
  pos_ = p;
  ++fields_;
  return true;
}

bool ValueScanner::Decimal(int& out) {
  if (!ok_) return false;
  SkipBlanks();
  size_t p = pos_;
  bool negative = false;
  if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
  if (p >= text_.size() || text_[p] < '0' || text_[p] > '9') return Stop();
  int64_t value = 0;
  for (; p < text_.size() && text_[p] >= '0' && text_[p] <= '9'; ++p) {
    value = value * 10 + (text_[p] - '0');
    if (value > int64_t{INT_MAX} + 1) value = int64_t{INT_MAX} + 1;
  }
  if (negative) value = -value;
  out = value > INT_MAX ? INT_MAX : static_cast<int>(value);
  pos_ = p;
  ++fields_;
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
