// Reads numbers and words out of a setting's text the way the system's scan
// functions do ("%x", "%d", "%15s", literal separators), one field at a time.
// A field that does not scan stops the scan and leaves its target (and every
// later one) unchanged. Out-of-range numbers saturate instead of wrapping, so
// a huge value stays huge and a limit check still sees it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ValueScanner {
 public:
  explicit ValueScanner(std::string_view text) : text_(text) {}

  // "%x": blanks, an optional sign, an optional 0x, hexadecimal digits.
  bool Hex(uint32_t& out);
  // "%d": blanks, an optional sign, decimal digits.
  bool Decimal(int& out);
  // "%<max>s": blanks, then up to `max` characters that are not blanks.
  bool Word(std::string& out, size_t max);
  // A literal character of the format: must come next, exactly.
  bool Literal(char c);
  // A blank in the format: any run of blanks, also none.
  bool Blanks();

  // Fields converted so far (as scanf counts them).
  int Fields() const { return fields_; }
  bool Ok() const { return ok_; }
  std::string_view Rest() const { return text_.substr(pos_); }

 private:
  void SkipBlanks();
  // Blanks, a sign, (0x for base 16) and digits; the magnitude saturates at `limit`.
  bool Number(int base, uint64_t limit, bool& negative, uint64_t& magnitude);
  bool Stop() { return ok_ = false; }

  std::string_view text_;
  size_t pos_ = 0;
  int fields_ = 0;
  bool ok_ = true;
};
