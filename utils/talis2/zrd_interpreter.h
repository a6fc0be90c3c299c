// The ROM check script language: one line's tokens are executed against the
// run's state. Failed checks and END end the run through TalisExit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "utils/talis2/rom_check.h"

namespace talis2 {

// 1 for success (skipped lines too), 0 for a format error.
int ExecuteZrdLine(RomCheck& rc, const std::vector<std::string>& tokens);

// "ROM_END", "ROM_END+n", "ROM_END-n", "OPT_POS", "OPT_POS+n", "OPT_POS-n"
// (from the second option position) or a bare hexadecimal number.
bool ParseZrdAddress(const RomCheck& rc, const std::string& text, uint32_t& value);

// Lines with more tokens than this are format errors.
inline constexpr size_t kMaxZrdTokens = 64;

}  // namespace talis2
