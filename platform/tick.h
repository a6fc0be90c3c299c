// Win32's tick counter: milliseconds from a monotonic clock. The 32-bit form
// wraps as GetTickCount does; compare ticks by subtraction.
#pragma once

#include <cstdint>

namespace platform {

uint32_t GetTickCount();
uint64_t GetTickCount64();

}  // namespace platform
