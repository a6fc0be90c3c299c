// The shared-interrupt table of one CPU type (SIS_DB/<cpu>.sid): for each of
// the 16 interrupts the shared vector's name and the names of the handlers
// that share it.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vectora {

inline constexpr int kInterrupts = 16;
inline constexpr int kSlots = 16;           // name slots per interrupt
inline constexpr int kMaxNamesPerLine = 9;  // the vector and up to 8 handlers
inline constexpr int kAllSlots = kInterrupts * kSlots;

struct VectorTable {
  // names[n][0] is interrupt n's vector, names[n][1..8] its handlers; unused
  // slots stay empty and never match a symbol.
  std::array<std::array<std::string, kSlots>, kInterrupts> names;

  const std::string& Slot(int index) const { return names[index / kSlots][index % kSlots]; }
};

// Parses the table text: line n (n < 16; a missing line is empty) holds the
// words of interrupt n, separated by any bytes up to 0x20. Every line is
// checked; each bad one appends its message to `err` ("No vector name ...",
// "Too many vector name ..." with `path`). False when any line was bad.
bool ParseVectorTable(std::string_view text, const std::string& path, VectorTable& table,
                      std::string& err);

// A CPU type names a table file, so it must be a plain name: 1 to 31
// characters, no path separators, no control bytes and not "." or "..".
bool IsPlainCpuType(std::string_view cpu);

}  // namespace vectora
