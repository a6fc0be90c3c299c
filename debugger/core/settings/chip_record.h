// The chip record: one chip an adapter can emulate, as the chip description
// file gives it, and the memory kinds its map gives every address. Kept
// light (no I/O) so every part that converts or checks addresses can use it.
#pragma once

#include <cstdint>

// Limits of the chip tables. A description that asks for more is cut to them.
inline constexpr int kMaxChipRecords = 10;
inline constexpr int kMaxInitPairs = 100;       // L pairs per record
inline constexpr int kMaxResidentRanges = 32;   // O "!" ranges per record
inline constexpr int kMaxIfRegPairs = 100;      // '"' pairs, first record only
inline constexpr int kDisplayRanges = 4;        // V ranges
inline constexpr int kSfrBanks = 4;
inline constexpr int kSfrRowsPerBank = 2048;
inline constexpr int kSfrRows = kSfrBanks * kSfrRowsPerBank;
inline constexpr int kSfrNameMax = 15;           // characters read per SFR name
inline constexpr int kMinSfrNameWidth = 8;

// Program memory always starts here; the ROM size counts from it.
inline constexpr uint32_t kRomStart = 0x8000;

struct ChipRecord {
  char szName[32];
  // The companion program's file, a path as often as not: it holds a whole
  // value of the file.
  char szSubName[1024];
  char szChipList[1024];  // chip names, each followed by '/'
  uint32_t dwRamEnd;
  uint32_t dwSfrStart;
  uint32_t dwSfrSize;
  uint32_t dwSfrFixedStart;
  uint32_t dwSfrFixedEnd;
  uint32_t dwSfrFixedMask;
  uint32_t dwRomSize;
  uint16_t wRegMask;
  uint32_t dwH;  // program-counter mask of the simulator
  int nSfrBank;
  int nFlashType;
  uint32_t dwRegMask2;
  int nInitPairs;  // pairs in use in adwInitAddr/adwInitValue
  uint32_t adwInitAddr[kMaxInitPairs];
  uint32_t adwInitValue[kMaxInitPairs];
  uint32_t dwM;  // trace-ring depth (raw trace words)
  uint32_t dwN;  // hardware trigger groups
  uint32_t dwXStart;
  uint32_t dwXEnd;
  uint32_t dwXSubStart;
  uint32_t dwXSubEnd;
  int nResRanges;  // ranges in use in adwResStart/adwResEnd
  uint32_t adwResStart[kMaxResidentRanges];
  uint32_t adwResEnd[kMaxResidentRanges];
  uint32_t dwIfValue;  // first record only
  int nIfRegPairs;     // first record only
  uint32_t adwIfRegAddr[kMaxIfRegPairs];
  uint32_t adwIfRegValue[kMaxIfRegPairs];
  uint32_t adwDispStart[kDisplayRanges];
  uint32_t adwDispEnd[kDisplayRanges];
  int bFlagD;  // first record only
  int bFlagR;
  int bFlagr;
};

struct SfrNameRow {
  char name[32];  // empty ends a bank's list
  uint32_t address;
  uint32_t mask;  // the bits that exist in the register
};

// Memory kinds of an address under a chip's map.
enum MemoryKind : int {
  kKindRam = 0,          // internal RAM
  kKindRamGap = 1,       // after RAM, below the SFR area
  kKindSfr = 2,          // special-function registers
  kKindLowRest = 3,      // the rest below program memory
  kKindRom = 4,          // program memory
  kKindXGap = 5,         // between program memory and the external window
  kKindXWindow = 6,      // external window outside its RAM part
  kKindXRam = 7,         // the external window's RAM part
  kKindXAboveRam = 8,    // external window above its RAM part
  kKindNone = 15,        // beyond the map
};

// A set of kinds as bits (bit n for kind n).
constexpr uint32_t MemoryKindBit(int kind) { return uint32_t{1} << kind; }
inline constexpr uint32_t kDataMemoryKinds =
    MemoryKindBit(kKindRam) | MemoryKindBit(kKindRamGap) | MemoryKindBit(kKindSfr) |
    MemoryKindBit(kKindLowRest) | MemoryKindBit(kKindXWindow) | MemoryKindBit(kKindXRam) |
    MemoryKindBit(kKindXAboveRam);

// The memory kind of one address.
int ClassifyAddress(const ChipRecord& chip, uint32_t address);
// The kinds met by every address from `low` to `high` (inclusive; swapped
// when given the other way round), as bits.
uint32_t ClassifyAddressRange(const ChipRecord& chip, uint32_t low, uint32_t high);
