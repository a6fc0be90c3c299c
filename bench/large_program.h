// The large program the load benchmarks read: 4,000 functions (or
// `functions`, a multiple of 100) over 448 KB of code in units of 100
// functions, a line table with a row every `row_bytes` bytes (a divisor of
// the bytes of a function, 114 for 4,000; over 1 MB at a row per 2-byte
// instruction), an entry tree of six entries per function (the function,
// two parameters, two locals and a global) and, when asked, an FDE per
// function.
#pragma once

#include <cstdint>
#include <vector>

namespace bench_support {

inline constexpr uint32_t kLargeFunctions = 4000;
inline constexpr uint32_t kLargeCodeSize = 0x70000;

std::vector<uint8_t> LargeProgram(bool with_frames, uint32_t row_bytes = 2,
                                  uint32_t functions = kLargeFunctions);

}  // namespace bench_support
