// The line rules of chip description (ZLD) files, which the debugger (letter
// keys) and the launcher (digit keys) read from the same files: 7-bit text,
// lines of at most 1023 characters, key lines "K:value".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace formats {

inline constexpr size_t kZldMaxLine = 1023;

struct ZldKeyLine {
  char key = 0;
  std::string value;  // from the third character on, trailing bytes <= 0x20 removed
};

// One raw line (without its LF; a CR before it is dropped): bit 7 of every
// byte cleared, cut at a NUL and at kZldMaxLine characters. `cut` tells
// whether the line was longer. nullopt for a line whose second character is
// not ':'.
std::optional<ZldKeyLine> ParseZldKeyLine(std::string_view raw, bool* cut = nullptr);

}  // namespace formats
