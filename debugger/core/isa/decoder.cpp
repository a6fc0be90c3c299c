/*
 * Looks up an instruction word in the opcode, length and branch tables to tell what it is, how
 * long it is and where it may go. Opcode rows come through the prebuilt index, branch rows from a
 * linear scan. DecodeBranch joins these: the branch row gives the kind and the target rule, and
 * the length table fills in when the row has no length.
 */
#include "debugger/core/isa/decoder.h"

#include "debugger/core/isa/branch_table.h"
#include "debugger/core/isa/decode_index.h"
#include "debugger/core/isa/length_table.h"
#include "debugger/core/isa/operand_fields.h"

namespace isa {
namespace {

const BranchRow& FindBranchRow(uint32_t w) {
  for (const BranchRow& row : BranchTable) {
    // The terminating row has mask 0, so the scan ends there at the latest.
    if (row.mask == 0 || (w & row.mask) == row.match) return row;
  }
  return BranchTable.back();
}

}  // namespace

const OpcodeRow& FindOpcodeRow(uint32_t w) { return OpcodeTable[DecodeIndex::Instance().Find(w)]; }

uint32_t FindOpcodeRowLinear(uint32_t w) {
  for (uint32_t i = 0; i < kOpcodeRowCount; ++i) {
    if ((w & OpcodeTable[i].mask) == OpcodeTable[i].match) return i;
  }
  return kUnknownOpcodeRow;
}

uint32_t GetInstructionLength(ITargetReader& target, uint32_t address) {
  uint8_t high = static_cast<uint8_t>(target.ReadValue(address + 1, 1));
  uint8_t low = static_cast<uint8_t>(target.ReadValue(address, 1));
  return LengthFromBytes(high, low);
}

uint32_t GetCallInstructionLength(ITargetReader& target, uint32_t address) {
  const OpcodeRow& row = FindOpcodeRow(ReadInstructionWord(target, address));
  return row.call ? row.length : 0;
}

bool DecodeBranch(ITargetMap& target, uint32_t address, BranchInfo& out) {
  if ((address & 1) != 0 || !IsCodeAddress(target, address)) return false;
  uint32_t w = ReadInstructionWord(target, address);
  const BranchRow& row = FindBranchRow(w);
  BranchInfo info;
  info.length = row.length != 0 ? row.length : GetInstructionLength(target, address);
  info.kind = row.kind;
  uint32_t next = address + info.length;
  switch (row.target_mode) {
    case kTargetLowOffset12:
      // Offsets count from the following instruction: at 0x8200 with length 4, a field of 0xFFC is
      // -4 and gives 0x8200 again.
      info.target = next + SignExtend(w & 0xFFE, 12);
      break;
    case kTargetHighOffset8:
      info.target = next + SignExtend((w >> 16) & 0xFE, 8);
      break;
    case kTargetHighOffset12:
      info.target = next + SignExtend((w >> 16) & 0xFFE, 12);
      break;
    case kTargetAbsolute:
      // Word 0x02000082 gives low byte 0x00 and 0x0082 shifted left by 8, together 0x8200.
      info.target = ((w >> 16) & 0xFE) | ((w & 0xFFFF) << 8);
      break;
    case kTargetOptionPos: {
      uint32_t pos = target.ReadOptionPos();
      info.target = pos < 0x8000 ? 0x8000 : pos;
      break;
    }
    default:
      info.target = 0;
      break;
  }
  out = info;
  return true;
}

}  // namespace isa
