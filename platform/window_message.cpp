/*
 * Writes window handles as fixed eight-digit hexadecimal text and reads them back, the reader also
 * taking lower case and fewer digits.
 */
#include "platform/window_message.h"

#include <charconv>

#include "platform/strformat.h"
#include "platform/text.h"

namespace platform {

std::string FormatWindowHandle(WindowHandle handle) { return StrPrintf("%08X", handle); }

std::optional<WindowHandle> ParseWindowHandle(std::string_view text) {
  text = TrimSpaces(text);
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty()) return std::nullopt;
  // Wider than a handle, so 100000000 is held whole and refused below, not cut to 0 by the cast.
  uint64_t value = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || p != text.data() + text.size() || value == 0 || value > 0xFFFFFFFFu) {
    return std::nullopt;
  }
  return static_cast<WindowHandle>(value);
}

}  // namespace platform
