#include "debugger/core/isa/branch_table.h"

namespace isa {

constinit const std::array<BranchRow, kBranchRowCount> BranchTable = {{
    {0xFF000000, 0x0D000000, 4, kBranchConditional, kTargetLowOffset12},  // Bcc t,s,g
    {0xF1000000, 0x20000000, 4, kBranchConditional, kTargetLowOffset12},  // Bcc u,#k,g
    {0xF0000000, 0xC0000000, 4, kBranchConditional, kTargetHighOffset8},  // Bcc RX,#l,d
    {0xF0000000, 0xD0000000, 2, kBranchConditional, kTargetHighOffset8},  // Bcc f
    {0xFE00F000, 0x04000000, 4, kBranchConditional, kTargetLowOffset12},  // BN/BP t,#j,g
    {0xFE00F000, 0x06000000, 4, kBranchConditional, kTargetLowOffset12},  // BN/BP t,s,g
    {0xFE008000, 0x7C000000, 4, kBranchConditional, kTargetLowOffset12},  // BN/BP m,#q,g
    {0xFE008000, 0x7E000000, 4, kBranchConditional, kTargetLowOffset12},  // BN/BP o,#q,g
    {0xFFF00000, 0x00200000, 2, kBranchIndirect, kTargetNone},            // BR t
    {0xF0010000, 0x10000000, 2, kBranchDirect, kTargetHighOffset12},      // BR e
    {0xFFF00000, 0x00100000, 2, kBranchIndirect, kTargetNone},            // CALLR t
    {0xF0010000, 0x10010000, 2, kBranchDirect, kTargetHighOffset12},      // CALLR e
    {0xFFE00000, 0x00A00000, 2, kBranchIndirect, kTargetNone},            // CALL c,t
    {0xFF000000, 0x01000000, 4, kBranchDirect, kTargetAbsolute},          // CALLF a
    {0xFFF00000, 0x00300000, 2, kBranchIndirect, kTargetNone},            // ICALLR t
    {0xFFE00000, 0x00600000, 2, kBranchIndirect, kTargetNone},            // ICALL c,t
    {0xFF000000, 0x03000000, 4, kBranchDirect, kTargetAbsolute},          // ICALLF a
    {0xFFFF0000, 0x00030000, 2, kBranchIndirect, kTargetNone},            // RET
    {0xFFFF0000, 0x00020000, 2, kBranchIndirect, kTargetNone},            // IRET
    {0xFFE00000, 0x00400000, 2, kBranchIndirect, kTargetNone},            // JMP c,t
    {0xFF000000, 0x02000000, 4, kBranchDirect, kTargetAbsolute},          // JMPF a
    {0xFFFF0000, 0x000F0000, 2, kBranchReset, kTargetOptionPos},          // RESET
    {0x00000000, 0x00000000, 0, kBranchNone, kTargetNone},                // everything else
}};

}  // namespace isa
