// A number that a program wrote into a file or a log, as a test reads it:
// none when the text holds no number there (an empty or cut-off file), so
// the test fails with a message naming the file and what it held instead
// of an exception.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace testing_support {

// The number at the start of `text` (blanks skipped), in `base`.
inline std::optional<int64_t> NumberIn(std::string_view text, int base = 10) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                           text.front() == '\r')) {
    text.remove_prefix(1);
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

}  // namespace testing_support
