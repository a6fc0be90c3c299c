// A display record as the debugger sends it, for the tests and benchmarks
// that play the debugger's part.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "debugger/target/panel_data.h"

namespace segmo_test {

inline std::string PanelRecord(const std::string& chip, int32_t state, const std::string& data) {
  PanelDataRecordHeader header{};
  std::memcpy(header.szChip, chip.data(), std::min<size_t>(chip.size(), kPanelChipNameBytes - 1));
  header.nRunState = state;
  header.nLength = static_cast<int32_t>(data.size());
  return std::string(reinterpret_cast<const char*>(&header), sizeof header) + data;
}

}  // namespace segmo_test
