// One chip entry of the panel database: the panel type, the driver pins that
// are digit and segment lines, the run states in which the panel is lit, the
// names the debugger may report for the chip, and the drive lines that find
// the pins' states in the display data the debugger sends.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace paneldb {

inline constexpr int kMaxPins = 100;  // pin numbers 0-99, and table slots
inline constexpr int kMaxDriveLines = 100;
inline constexpr int kMaxDriveTerms = 20;
inline constexpr int kMaxRamSwaps = 16384;

enum PanelType : int32_t { kLcdPanel = 0, kVfdPanel = 1 };

// Run-state bits of the on-state mask (bit n: run state n).
enum OnStateBit : int32_t {
  kOnBreak = 1,
  kOnRun = 2,
  kOnHalt = 4,
  kOnHold = 8,
  kOnReset = 16,
  kOnError = 32,
  kOnRestart = 64,
  kOnHoldX = 128,
};

enum DriveLineKind : uint8_t { kLineNone = 0, kLineDgrd = 1, kLineXram = 2, kLineDriverOff = 3 };

enum DriveTermKind : uint8_t {
  kTermEnd = 0,
  kTermEqual = 1,     // (display byte at address AND small) == large
  kTermDiffers = 2,   // (display byte at address AND small) != large
  kTermDigits = 3,    // digit pins small to large
  kTermSegments = 4,  // segment pins small to large
  kTermNumber = 5,    // a bare number in small
  kTermLayout = 6,    // start address / step or count / count
};

// One token of a drive line.
struct DriveTerm {
  uint8_t kind = kTermEnd;
  int32_t address = 0;
  uint8_t small = 0;
  int32_t large = 0;
  bool operator==(const DriveTerm&) const = default;
};

// The first term whose kind is kTermEnd ends the line.
struct DriveLine {
  uint8_t kind = kLineNone;
  std::array<DriveTerm, kMaxDriveTerms> terms{};
};

class CChipDB {
 public:
  CChipDB();

  std::string name;
  std::string version;
  std::string required_version;
  int32_t panel_type;
  int32_t multi_disabled;
  int32_t on_state_mask;
  std::vector<std::string> chip_list;
  int32_t digit_count;
  std::array<int32_t, kMaxPins> digits;
  std::array<int32_t, kMaxPins> digit_index;  // by pin number, -1 when none
  int32_t segment_count;
  std::array<int32_t, kMaxPins> segments;
  std::array<int32_t, kMaxPins> segment_index;
  std::vector<DriveLine> drive_lines;  // kMaxDriveLines at most
  std::vector<int32_t> ram_swaps;      // kMaxRamSwaps at most
  int32_t nine_bit;
  uint32_t sfr_start;
  uint32_t sfr_offset;
};

// The values a chip block starts from.
void ResetPanelChip(CChipDB& chip);

}  // namespace paneldb
