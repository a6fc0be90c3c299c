// The branch table: which instructions transfer control, and where their
// target comes from. Searched like the opcode table, first fit wins; the
// terminating row (mask 0, length 0) stands for every other instruction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace isa {

enum BranchKind : uint32_t {
  kBranchNone = 0,        // no transfer of control
  kBranchDirect = 1,      // target in the instruction, always taken
  kBranchConditional = 2,
  kBranchIndirect = 3,    // through a register, or a return
  kBranchReset = 4,
};

enum BranchTargetMode : uint32_t {
  kTargetNone = 0,         // reported as 0
  kTargetLowOffset12 = 1,  // next + 12-bit offset in W & 0xFFE
  kTargetHighOffset8 = 2,  // next + 8-bit offset in (W >> 16) & 0xFE
  kTargetHighOffset12 = 3, // next + 12-bit offset in (W >> 16) & 0xFFE
  kTargetAbsolute = 4,     // the absolute code address of operand letter a
  kTargetOptionPos = 5,    // the option block's OptionPos, at least 0x8000
};

struct BranchRow {
  uint32_t mask;
  uint32_t match;
  uint32_t length;  // 0 in the terminating row
  uint32_t kind;
  uint32_t target_mode;
};

inline constexpr size_t kBranchRowCount = 23;  // 22 rows and the terminating row
extern const std::array<BranchRow, kBranchRowCount> BranchTable;

}  // namespace isa
