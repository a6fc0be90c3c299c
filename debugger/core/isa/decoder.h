// The decoder services on the instruction tables: the opcode row of an
// instruction word, the instruction length, the length of a call (for
// stepping over it) and branch decoding (for the trace list and test pane).
#pragma once

#include <cstdint>

#include "debugger/core/isa/opcode_table.h"
#include "debugger/core/isa/target_access.h"

namespace isa {

// The first row, from row 0 on, that fits W (row 220 at the latest), through
// the decode index.
const OpcodeRow& FindOpcodeRow(uint32_t w);
// The same by scanning the table; the index is proved against it.
uint32_t FindOpcodeRowLinear(uint32_t w);

// 2 or 4, from the length table: reads the byte at address+1, then the byte
// at address. The address is not tested; callers pass even addresses.
uint32_t GetInstructionLength(ITargetReader& target, uint32_t address);

// The row's length when the instruction at the address is a call, else 0.
uint32_t GetCallInstructionLength(ITargetReader& target, uint32_t address);

struct BranchInfo {
  uint32_t length = 0;
  uint32_t kind = 0;    // BranchKind
  uint32_t target = 0;  // 0 when the instruction gives none
};

// Decodes the control transfer of the instruction at the address. False,
// with `out` untouched, for an odd address or one outside program memory and
// the window's RAM part.
bool DecodeBranch(ITargetMap& target, uint32_t address, BranchInfo& out);

}  // namespace isa
