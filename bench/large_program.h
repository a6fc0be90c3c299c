// The large program the load benchmarks read: 4,000 functions over 448 KB of
// code in 40 units, a line table with a row every `row_bytes` bytes (a
// divisor of the 114 bytes of a function; over 1 MB at a row per 2-byte
// instruction), an entry tree of six entries per function (the function,
// two parameters, two locals and a global) and, when asked, an FDE per
// function.
#pragma once

#include <cstdint>
#include <vector>

namespace bench_support {

inline constexpr uint32_t kLargeFunctions = 4000;
inline constexpr uint32_t kLargeCodeSize = 0x70000;

std::vector<uint8_t> LargeProgram(bool with_frames, uint32_t row_bytes = 2);

}  // namespace bench_support
