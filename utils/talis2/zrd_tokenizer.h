// The tokenizer of the ROM check scripts (.ZRD).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talis2 {

// Longest script line the utility reads.
inline constexpr size_t kMaxZrdLine = 4095;

// Spaces and tabs separate tokens; any other character below 0x20 (the line
// end too) ends the line. A token that starts with '"' runs to the next '"'
// (or the end of the line) and keeps its characters, blanks included; a '"'
// inside a bare token is an ordinary character. Bare tokens are upper-cased.
std::vector<std::string> TokenizeZrdLine(std::string_view line);

}  // namespace talis2
