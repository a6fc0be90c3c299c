// The opcode table of the Qentra core: every instruction form with its
// encoding, length, call flag, mnemonic and operand template. Decoding, the
// disassembler, the line assembler, the decode index and the simulator's
// decode rows all read it; it is a constant, so the simulator builds its
// rows from it at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace isa {

// One instruction form. A row fits an instruction word W when
// (W & mask) == match. W holds the first 16-bit word in bits 31-16 and the
// second in bits 15-0.
struct OpcodeRow {
  // The bits that identify the form. Clear bits are operand fields or are ignored: "u,#k" with
  // mask 0xF1000000 leaves bits 27-25 to u and 23-16 to k, and its second word is not tested
  // because the form is two bytes long. In the MOVF rows with b, bit 15 is neither tested nor part
  // of a field, so words that differ only there fit the same row.
  uint32_t mask;
  // Must have no bit outside the mask, or the row could fit no word. The assembler starts from
  // this value and ORs the fields in, so field bits have to be zero here: "ADD R3,R4" is
  // 0x49000000 | 0x00030000 | 0x00400000 = 0x49430000.
  uint32_t match;
  // LengthTable works from the first word alone, so forms that differ only in the second word,
  // such as the sixteen conditions of "t,s,g", need the same length.
  uint32_t length;  // bytes: 2 or 4
  uint32_t call;    // 1 for the call forms (stepping steps over them)
  // Not a key: many rows share a mnemonic and are told apart by their operands. The size suffix
  // belongs to the name, so "MOV" does not find the "MOV.B" rows.
  const char* mnemonic;
  // Commas split the template even inside parentheses, just as they split the typed line:
  // "v,(b,s,n)" is the pieces "v", "(b", "s" and "n)", which meet the tokens "R1", "(R8", "R2" and
  // "5)". Only lowercase letters are fields, so "RX" and "RXL" are literal text. An empty template
  // takes no operands.
  const char* operands;  // template: pieces separated by ',', letters a-v are fields
};

// Row order carries meaning, because the assembler stops at the first match: "u,#k" has to stand
// before "t,#l" to give the short MOV. PUSHPSW (0x008E) also fits PUSH "t" with t = 14, and its
// row comes first, so a scan in table order meets PUSHPSW before PUSH; POPPSW and POP are arranged
// alike. Adding a row changes this count and kUnknownOpcodeRow, and also kFirstConditionalRow when
// the row goes in front of the branches.
inline constexpr size_t kOpcodeRowCount = 221;
// The last row fits every word and reads "??????".
inline constexpr size_t kUnknownOpcodeRow = 220;
// Rows 108-171 are the conditional branches: the four forms of condition 0,
// then of condition 1, and so on to condition 15.
inline constexpr size_t kFirstConditionalRow = 108;
// A name's position in kConditionNames is its condition number and becomes part of the encoding,
// so reordering the names changes the machine code. BLT is number 2, which makes its "f" form
// 0xD2000000.
inline constexpr size_t kConditionCount = 16;
// Row number and condition convert both ways: BNZ is condition 13, so its "f" form (form 3) is row
// 108 + 13 * 4 + 3 = 163, and (163 - 108) / 4 gives 13 again with remainder 3.
inline constexpr size_t kConditionalFormCount = 4;

// The rows as they are written: the conditional branches are made from a
// table of their conditions and forms.
namespace opcode_rows {

// The one nonzero value in the call column. CALLR, CALL and CALLF have the same templates as BR,
// JMP and JMPF, so the operands cannot tell a call from a jump; this flag does.
inline constexpr uint32_t kCall = 1;

// Rows 0-107.
inline constexpr OpcodeRow kLeadingRows[] = {
    {0xFF000000, 0x78000000, 4, 0, "MOV.B", "m,#p"},
    {0xFF000000, 0x79000000, 4, 0, "MOV", "m,#l"},
    {0xFF000000, 0x7A000000, 4, 0, "MOV.B", "o,#p"},
    {0xFF000000, 0x7B000000, 4, 0, "MOV", "o,#l"},
    {0xF1000000, 0x80000000, 2, 0, "MOV.B", "u,m"},
    {0xF1000000, 0x81000000, 2, 0, "MOV", "u,m"},
    {0xF1000000, 0xA0000000, 2, 0, "MOV.B", "u,o"},
    {0xF1000000, 0xA1000000, 2, 0, "MOV", "u,o"},
    {0xF1000000, 0x90000000, 2, 0, "MOV.B", "m,u"},
    {0xF1000000, 0x91000000, 2, 0, "MOV", "m,u"},
    {0xF1000000, 0xB0000000, 2, 0, "MOV.B", "o,u"},
    {0xF1000000, 0xB1000000, 2, 0, "MOV", "o,u"},
    {0xFF080000, 0x70000000, 2, 0, "MOV.B", "v,(s)"},
    {0xFF080000, 0x71000000, 2, 0, "MOV", "v,(s)"},
    {0xFF080000, 0x60000000, 2, 0, "MOV.B", "v,(s++)"},
    {0xFF080000, 0x61000000, 2, 0, "MOV", "v,(s++)"},
    {0xFF080000, 0x68000000, 2, 0, "MOV.B", "v,(--s)"},
    {0xFF080000, 0x69000000, 2, 0, "MOV", "v,(--s)"},
    {0xFF080000, 0x72000000, 2, 0, "MOV.B", "(s),v"},
    {0xFF080000, 0x73000000, 2, 0, "MOV", "(s),v"},
    {0xFF080000, 0x62000000, 2, 0, "MOV.B", "(s++),v"},
    {0xFF080000, 0x63000000, 2, 0, "MOV", "(s++),v"},
    {0xFF080000, 0x6A000000, 2, 0, "MOV.B", "(--s),v"},
    {0xFF080000, 0x6B000000, 2, 0, "MOV", "(--s),v"},
    {0xFF08F000, 0x70080000, 4, 0, "MOV.B", "v,(s,n)"},
    {0xFF08F000, 0x71080000, 4, 0, "MOV", "v,(s,n)"},
    {0xFF08F000, 0x60080000, 4, 0, "MOV.B", "v,(s++,n)"},
    {0xFF08F000, 0x61080000, 4, 0, "MOV", "v,(s++,n)"},
    {0xFF08F000, 0x68080000, 4, 0, "MOV.B", "v,(--s,n)"},
    {0xFF08F000, 0x69080000, 4, 0, "MOV", "v,(--s,n)"},
    {0xFF08F000, 0x72080000, 4, 0, "MOV.B", "(s,n),v"},
    {0xFF08F000, 0x73080000, 4, 0, "MOV", "(s,n),v"},
    {0xFF08F000, 0x62080000, 4, 0, "MOV.B", "(s++,n),v"},
    {0xFF08F000, 0x63080000, 4, 0, "MOV", "(s++,n),v"},
    {0xFF08F000, 0x6A080000, 4, 0, "MOV.B", "(--s,n),v"},
    {0xFF08F000, 0x6B080000, 4, 0, "MOV", "(--s,n),v"},
    {0xFF000000, 0x46000000, 2, 0, "MOV", "t,s"},
    {0xFF000000, 0x47000000, 2, 0, "MOV", "RX,#k"},
    {0xF1000000, 0x21000000, 2, 0, "MOV", "u,#k"},
    {0xFFF00000, 0x31300000, 4, 0, "MOV", "t,#l"},
    {0xFFF00000, 0x30C00000, 2, 0, "MOV.B", "t,RXL"},
    {0xFFF00000, 0x30D00000, 2, 0, "MOV.B", "t,RXH"},
    {0xFF080000, 0x74000000, 2, 0, "MOVF.B", "v,(s)"},
    {0xFF080000, 0x75000000, 2, 0, "MOVF", "v,(s)"},
    {0xFF080000, 0x64000000, 2, 0, "MOVF.B", "v,(s++)"},
    {0xFF080000, 0x65000000, 2, 0, "MOVF", "v,(s++)"},
    {0xFF080000, 0x6C000000, 2, 0, "MOVF.B", "v,(--s)"},
    {0xFF080000, 0x6D000000, 2, 0, "MOVF", "v,(--s)"},
    {0xFF080000, 0x76000000, 2, 0, "MOVF.B", "(s),v"},
    {0xFF080000, 0x77000000, 2, 0, "MOVF", "(s),v"},
    {0xFF080000, 0x66000000, 2, 0, "MOVF.B", "(s++),v"},
    {0xFF080000, 0x67000000, 2, 0, "MOVF", "(s++),v"},
    {0xFF080000, 0x6E000000, 2, 0, "MOVF.B", "(--s),v"},
    {0xFF080000, 0x6F000000, 2, 0, "MOVF", "(--s),v"},
    {0xFF080000, 0x74080000, 4, 0, "MOVF.B", "v,(b,s,n)"},
    {0xFF080000, 0x75080000, 4, 0, "MOVF", "v,(b,s,n)"},
    {0xFF080000, 0x64080000, 4, 0, "MOVF.B", "v,(b,s++,n)"},
    {0xFF080000, 0x65080000, 4, 0, "MOVF", "v,(b,s++,n)"},
    {0xFF080000, 0x6C080000, 4, 0, "MOVF.B", "v,(b,--s,n)"},
    {0xFF080000, 0x6D080000, 4, 0, "MOVF", "v,(b,--s,n)"},
    {0xFF080000, 0x76080000, 4, 0, "MOVF.B", "(b,s,n),v"},
    {0xFF080000, 0x77080000, 4, 0, "MOVF", "(b,s,n),v"},
    {0xFF080000, 0x66080000, 4, 0, "MOVF.B", "(b,s++,n),v"},
    {0xFF080000, 0x67080000, 4, 0, "MOVF", "(b,s++,n),v"},
    {0xFF080000, 0x6E080000, 4, 0, "MOVF.B", "(b,--s,n),v"},
    {0xFF080000, 0x6F080000, 4, 0, "MOVF", "(b,--s,n),v"},
    {0xFF000000, 0x40000000, 2, 0, "AND", "t,s"},
    {0xFF000000, 0x41000000, 2, 0, "AND", "RX,#k"},
    {0xFFF00000, 0x31000000, 4, 0, "AND", "t,#l"},
    {0xFF000000, 0x42000000, 2, 0, "OR", "t,s"},
    {0xFF000000, 0x43000000, 2, 0, "OR", "RX,#k"},
    {0xFFF00000, 0x31100000, 4, 0, "OR", "t,#l"},
    {0xFF000000, 0x44000000, 2, 0, "XOR", "t,s"},
    {0xFF000000, 0x45000000, 2, 0, "XOR", "RX,#k"},
    {0xFFF00000, 0x31200000, 4, 0, "XOR", "t,#l"},
    {0xFF000000, 0x38000000, 2, 0, "RRC", "t,s"},
    {0xFF000000, 0x39000000, 2, 0, "RRC", "t,#j"},
    {0xFF000000, 0x3A000000, 2, 0, "RLC", "t,s"},
    {0xFF000000, 0x3B000000, 2, 0, "RLC", "t,#j"},
    {0xFF000000, 0x3C000000, 2, 0, "SHR", "t,s"},
    {0xFF000000, 0x3D000000, 2, 0, "SHR", "t,#j"},
    {0xFF000000, 0x3E000000, 2, 0, "SHL", "t,s"},
    {0xFF000000, 0x3F000000, 2, 0, "SHL", "t,#j"},
    {0xFF000000, 0x36000000, 2, 0, "ASR", "t,s"},
    {0xFF000000, 0x37000000, 2, 0, "ASR", "t,#j"},
    {0xFF000000, 0x49000000, 2, 0, "ADD", "t,s"},
    {0xFF000000, 0x51000000, 2, 0, "ADD", "t,#j"},
    {0xFF000000, 0x59000000, 2, 0, "ADD", "RX,#k"},
    {0xFFF00000, 0x31400000, 4, 0, "ADD", "t,#l"},
    {0xFF000000, 0x4B000000, 2, 0, "ADC", "t,s"},
    {0xFF000000, 0x53000000, 2, 0, "ADC", "t,#j"},
    {0xFF000000, 0x5B000000, 2, 0, "ADC", "RX,#k"},
    {0xFFF00000, 0x31500000, 4, 0, "ADC", "t,#l"},
    {0xFF000000, 0x4D000000, 2, 0, "SUB", "t,s"},
    {0xFF000000, 0x55000000, 2, 0, "SUB", "t,#j"},
    {0xFF000000, 0x5D000000, 2, 0, "SUB", "RX,#k"},
    {0xFFF00000, 0x31600000, 4, 0, "SUB", "t,#l"},
    {0xFF000000, 0x4F000000, 2, 0, "SBC", "t,s"},
    {0xFF000000, 0x57000000, 2, 0, "SBC", "t,#j"},
    {0xFF000000, 0x5F000000, 2, 0, "SBC", "RX,#k"},
    {0xFFF00000, 0x31700000, 4, 0, "SBC", "t,#l"},
    {0xFFC00000, 0x30000000, 2, 0, "INC", "t,#i"},
    {0xFFC00000, 0x30400000, 2, 0, "DEC", "t,#i"},
    {0xFFFF0000, 0x00C00000, 2, 0, "DIV", ""},
    {0xFFFF0000, 0x00C80000, 2, 0, "SDIV", ""},
    {0xFFFF0000, 0x00D00000, 2, 0, "MUL", ""},
    {0xFFFF0000, 0x00E00000, 2, 0, "DIVLH", ""},
    {0xFFFF0000, 0x00E80000, 2, 0, "SDIVLH", ""},
};

// Rows 108-171: sixteen conditions, four forms each; the condition number
// is a field of the match value, so the forms are rows of their own.
inline constexpr const char* kConditionNames[kConditionCount] = {
    "BGE", "BNC", "BLT", "BC",  "BGT", "BHI",   "BLE", "BLS",
    "BPL", "BNV", "BMI", "BV",  "BNZ.B", "BNZ", "BZ.B", "BZ",
};

// A pattern for sixteen rows. Its mask covers the condition bits too, since each row made from it
// stands for a single condition.
struct ConditionalForm {
  const char* operands;
  uint32_t mask;
  uint32_t first_match;     // condition 0
  // Places the number in bits 15-12 (0x1000) or bits 27-24 (0x1000000). Those bits are zero in
  // first_match, so adding up to 15 steps never carries into other bits: "f" runs from 0xD0000000
  // to 0xDF000000.
  uint32_t condition_step;  // added per condition number
  uint32_t length;
};

// The order fixes both the row numbers and which form the assembler tries first. In the RX form l
// fills the whole second word, so its target d has only 8 bits (-128 to 127), where g has 12
// (-2048 to 2047).
inline constexpr ConditionalForm kConditionalForms[kConditionalFormCount] = {
    {"t,s,g", 0xFF00F000, 0x0D000000, 0x1000, 4},
    {"u,#k,g", 0xF100F000, 0x20000000, 0x1000, 4},
    {"RX,#l,d", 0xFF000000, 0xC0000000, 0x1000000, 4},
    {"f", 0xFF000000, 0xD0000000, 0x1000000, 2},
};

// Rows 172-220.
inline constexpr OpcodeRow kTrailingRows[] = {
    {0xFF00F000, 0x04000000, 4, 0, "BN", "t,#j,g"},
    {0xFF00F000, 0x06000000, 4, 0, "BN", "t,s,g"},
    {0xFF008000, 0x7C000000, 4, 0, "BN", "m,#q,g"},
    {0xFF008000, 0x7E000000, 4, 0, "BN", "o,#q,g"},
    {0xFF00F000, 0x05000000, 4, 0, "BP", "t,#j,g"},
    {0xFF00F000, 0x07000000, 4, 0, "BP", "t,s,g"},
    {0xFF008000, 0x7D000000, 4, 0, "BP", "m,#q,g"},
    {0xFF008000, 0x7F000000, 4, 0, "BP", "o,#q,g"},
    {0xFFF00000, 0x00200000, 2, 0, "BR", "t"},
    {0xF0010000, 0x10000000, 2, 0, "BR", "e"},
    {0xFFFF0000, 0x00000000, 2, 0, "NOP", ""},
    {0xFFF00000, 0x00100000, 2, kCall, "CALLR", "t"},
    {0xF0010000, 0x10010000, 2, kCall, "CALLR", "e"},
    {0xFFE00000, 0x00A00000, 2, kCall, "CALL", "c,t"},
    {0xFF000000, 0x01000000, 4, kCall, "CALLF", "a"},
    {0xFFF00000, 0x00300000, 2, kCall, "ICALLR", "t"},
    {0xFFE00000, 0x00600000, 2, kCall, "ICALL", "c,t"},
    {0xFF000000, 0x03000000, 4, kCall, "ICALLF", "a"},
    {0xFFFF0000, 0x00030000, 2, 0, "RET", ""},
    {0xFFFF0000, 0x00020000, 2, 0, "IRET", ""},
    {0xFFE00000, 0x00400000, 2, 0, "JMP", "c,t"},
    {0xFF000000, 0x02000000, 4, 0, "JMPF", "a"},
    {0xFFFF0000, 0x008E0000, 2, 0, "PUSHPSW", ""},
    {0xFFFF0000, 0x009E0000, 2, 0, "POPPSW", ""},
    {0xFFF00000, 0x00800000, 2, 0, "PUSH", "t"},
    {0xFFF00000, 0x00900000, 2, 0, "POP", "t"},
    {0xFFF00000, 0x30900000, 2, 0, "SWPN", "t"},
    {0xFFF00000, 0x30800000, 2, 0, "SWPB", "t"},
    {0xFF000000, 0x32000000, 2, 0, "SWPW", "t,s"},
    {0xFFF00000, 0x30A00000, 2, 0, "CBW", "t"},
    {0xFFF00000, 0x30B00000, 2, 0, "NOT", "t"},
    {0xFFF00000, 0x30F00000, 2, 0, "REV", "t"},
    {0xFF000000, 0x33000000, 2, 0, "MASK", "t,s"},
    {0xFFF00000, 0x30E00000, 4, 0, "MASK", "t,#l"},
    {0xFF000000, 0x09000000, 2, 0, "SET1", "t,#j"},
    {0xFF000000, 0x0B000000, 2, 0, "SET1", "t,s"},
    {0xF1000000, 0xE1000000, 2, 0, "SET1", "m,#h"},
    {0xF1000000, 0xF1000000, 2, 0, "SET1", "o,#h"},
    {0xFF000000, 0x08000000, 2, 0, "CLR1", "t,#j"},
    {0xFF000000, 0x0A000000, 2, 0, "CLR1", "t,s"},
    {0xF1000000, 0xE0000000, 2, 0, "CLR1", "m,#h"},
    {0xF1000000, 0xF0000000, 2, 0, "CLR1", "o,#h"},
    {0xFFFF0000, 0x00050000, 2, 0, "BRK", ""},
    {0xFFFF0000, 0x00070000, 2, 0, "BRK2", ""},
    {0xFFFF0000, 0x00080000, 2, 0, "HALT", ""},
    {0xFFFF0000, 0x000A0000, 2, 0, "HOLD", ""},
    {0xFFFF0000, 0x000B0000, 2, 0, "HOLDX", ""},
    {0xFFFF0000, 0x000F0000, 2, 0, "RESET", ""},
    {0x00000000, 0x00000000, 2, 0, "??????", ""},
};

constexpr std::array<OpcodeRow, kOpcodeRowCount> BuildOpcodeTable() {
  // Value-initialized, so too few source rows would leave entries with null mnemonics at the end;
  // the assertion on the total rules that out.
  std::array<OpcodeRow, kOpcodeRowCount> table{};
  size_t n = 0;
  for (const OpcodeRow& row : kLeadingRows) table[n++] = row;
  // The condition is the outer loop, which keeps the four forms of a condition together. Swapping
  // the loops would still pass the assertions, which compare counts only, but would break the row
  // numbering.
  for (uint32_t c = 0; c < kConditionCount; ++c) {
    for (const ConditionalForm& form : kConditionalForms) {
      // For c = 2 and the form "u,#k,g" the match is 0x20000000 + 2 * 0x1000 = 0x20002000, named
      // BLT, at row 108 + 2 * 4 + 1 = 117.
      table[n++] = {form.mask, form.first_match + c * form.condition_step, form.length, 0,
                    kConditionNames[c], form.operands};
    }
  }
  // The catch-all row is the last of kTrailingRows and so lands at kUnknownOpcodeRow. With mask 0
  // it would hide every row behind it from a first-match scan.
  for (const OpcodeRow& row : kTrailingRows) table[n++] = row;
  return table;
}

// Stops the build when a row is added to or taken from kLeadingRows without moving the constant.
static_assert(std::size(kLeadingRows) == kFirstConditionalRow);
// 108 + 16 * 4 + 49 = 221. The order of the rows, and which one is last, is not checked.
static_assert(std::size(kLeadingRows) + kConditionCount * kConditionalFormCount +
                  std::size(kTrailingRows) ==
              kOpcodeRowCount);

}  // namespace opcode_rows

// As an inline variable it is one object in the whole program, so a row has the same address in
// each source file that uses it.
inline constexpr std::array<OpcodeRow, kOpcodeRowCount> OpcodeTable = opcode_rows::BuildOpcodeTable();

// The row number of a row of OpcodeTable.
constexpr size_t OpcodeRowIndex(const OpcodeRow& row) {
  // Works by address, so `row` must refer to an element of OpcodeTable itself. A copy, or a row of
  // kLeadingRows, does not give a valid index.
  return static_cast<size_t>(&row - OpcodeTable.data());
}

}  // namespace isa
