// The opcode table of the Qentra core: every instruction form with its
// encoding, length, call flag, mnemonic and operand template. Decoding, the
// disassembler, the line assembler and the fast decode index all read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace isa {

// One instruction form. A row fits an instruction word W when
// (W & mask) == match. W holds the first 16-bit word in bits 31-16 and the
// second in bits 15-0.
struct OpcodeRow {
  uint32_t mask;
  uint32_t match;
  uint32_t length;  // bytes: 2 or 4
  uint32_t call;    // 1 for the call forms (stepping steps over them)
  const char* mnemonic;
  const char* operands;  // template: pieces separated by ',', letters a-v are fields
};

inline constexpr size_t kOpcodeRowCount = 221;
// The last row fits every word and reads "??????".
inline constexpr size_t kUnknownOpcodeRow = 220;

extern const std::array<OpcodeRow, kOpcodeRowCount> OpcodeTable;

// The row number of a row of OpcodeTable.
inline size_t OpcodeRowIndex(const OpcodeRow& row) {
  return static_cast<size_t>(&row - OpcodeTable.data());
}

}  // namespace isa
