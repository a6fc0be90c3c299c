// Arithmetic, logic, shifts, multiply and divide, and the single-register
// operations: each row gives the registers before and after (R14 is the PSW:
// N in bits 15-12, S 0x40, PT 0x20, OV 0x10, HC 0x08, CY 0x04, Z16 0x02,
// Z8 0x01), worked out from the flag rules of the core.
#include "debugger/target/sim/tests/sim_test_support.h"

namespace {

// The two numbers that end a row are the cycles and the length in bytes, as in the decode table:
// 2, 4 for the forms with a 16-bit immediate and 1, 2 for the others. A register that a row does
// not list starts at zero, so SUB R7,#1 can expect 0xFFFF. RX is the register that N names before
// the instruction, and its 8-bit immediate is zero-extended: 0xFF80 + 0x0080 carries out and
// leaves 0. INC and DEC encode one less than they add or take, so DEC R9,#1 turns 1 into 0xFFFF,
// with CY still clear.
const SimInstCase kArithmetic[] = {
    // ADD t,s: 0x7FFF + 1 overflows into the sign; the low byte is zero.
    {"ADD R1,R2 0x7FFF+1", 0x49210000, {{1, 0x7FFF}, {2, 1}}, {}, {{1, 0x8000}, {14, 0x1079}}, {}, 1, 2},
    {"ADD R1,R2 carry out", 0x49210000, {{1, 0xFFFF}, {2, 1}}, {}, {{1, 0}, {14, 0x100F}}, {}, 1, 2},
    {"ADD R5,#15 half carry", 0x51F50000, {{5, 1}}, {}, {{5, 0x10}, {14, 0x5028}}, {}, 1, 2},
    {"ADD RX,#0x80 names N", 0x59800000, {{6, 0xFF80}, {14, 0x6000}}, {}, {{6, 0}, {14, 0x6007}}, {}, 1, 2},
    {"ADD R2,#0x8000 both negative", 0x31428000, {{2, 0x8000}}, {}, {{2, 0}, {14, 0x2017}}, {}, 2, 4},
    // ADC adds the carry into both the sum and the half carry.
    {"ADC R1,R2 with CY", 0x4B210000, {{1, 0xFFFF}, {14, 0x0004}}, {}, {{1, 0}, {14, 0x100F}}, {}, 1, 2},
    {"ADC R1,#1 with CY overflows", 0x53110000, {{1, 0x7FFE}, {14, 0x0004}}, {}, {{1, 0x8000}, {14, 0x1079}}, {}, 1, 2},
    {"ADC R1,#1 without CY", 0x31510001, {{1, 0xFFFF}}, {}, {{1, 0}, {14, 0x100F}}, {}, 2, 4},
    {"ADC RX,#0xFF", 0x5BFF0000, {{3, 0x0001}, {14, 0x3004}}, {}, {{3, 0x0101}, {14, 0x3008}}, {}, 1, 2},
    // SUB: CY and HC are borrows.
    {"SUB R3,R4 0-1", 0x4D430000, {{4, 1}}, {}, {{3, 0xFFFF}, {14, 0x304C}}, {}, 1, 2},
    {"SUB R3,R4 equal", 0x4D430000, {{3, 5}, {4, 5}}, {}, {{3, 0}, {14, 0x3003}}, {}, 1, 2},
    {"SUB R0,#1 borrow from bit 4", 0x55100000, {{0, 0x10}}, {}, {{0, 0x0F}, {14, 0x0008}}, {}, 1, 2},
    {"SUB RX,#1 0x8000 overflows", 0x5D010000, {{2, 0x8000}, {14, 0x2000}}, {}, {{2, 0x7FFF}, {14, 0x2038}}, {}, 1, 2},
    {"SUB R7,#1 from 0", 0x31670001, {}, {}, {{7, 0xFFFF}, {14, 0x704C}}, {}, 2, 4},
    // SBC: a set CY borrows one more.
    {"SBC R1,R2 CY set", 0x4F210000, {{1, 5}, {2, 3}, {14, 0x0004}}, {}, {{1, 1}, {14, 0x1020}}, {}, 1, 2},
    {"SBC R1,R2 CY clear", 0x4F210000, {{1, 5}, {2, 3}}, {}, {{1, 2}, {14, 0x1020}}, {}, 1, 2},
    {"SBC R1,#2 borrow", 0x57210000, {{1, 1}}, {}, {{1, 0xFFFF}, {14, 0x104C}}, {}, 1, 2},
    {"SBC RX,#1 CY set", 0x5F010000, {{4, 2}, {14, 0x4004}}, {}, {{4, 0}, {14, 0x4003}}, {}, 1, 2},
    {"SBC R1,#0 CY set", 0x31710000, {{14, 0x0004}}, {}, {{1, 0xFFFF}, {14, 0x104C}}, {}, 2, 4},
    // INC and DEC keep CY, HC and OV.
    {"INC R1,#3 adds 4", 0x30310000, {{1, 0xFFFE}, {14, 0x001C}}, {}, {{1, 2}, {14, 0x103C}}, {}, 1, 2},
    {"DEC R1,#0 to zero", 0x30410000, {{1, 1}}, {}, {{1, 0}, {14, 0x1003}}, {}, 1, 2},
    {"DEC R9,#1 wraps", 0x30590000, {{9, 1}, {14, 0x0010}}, {}, {{9, 0xFFFF}, {14, 0x9050}}, {}, 1, 2},
};

// Logic results set N, S, PT and the zero flags but leave OV, HC and CY alone, which is why the
// first row starts with 0x0014 and still has it afterwards. Z8 looks at the low byte only: 0x8001
// AND 0x8000 gives 0x8000, so the PSW becomes 0x4061 with S, PT and Z8 but not Z16. The RX forms
// zero-extend their immediate, so AND with 0xFF clears the high byte while OR with 0x80 keeps it.
const SimInstCase kLogic[] = {
    {"AND R1,R2 keeps CY OV", 0x40210000, {{1, 0xF0F0}, {2, 0x0FF0}, {14, 0x0014}}, {}, {{1, 0x00F0}, {14, 0x1014}}, {}, 1, 2},
    {"AND RX,#0xFF clears high byte", 0x41FF0000, {{3, 0xABCD}, {14, 0x3000}}, {}, {{3, 0x00CD}, {14, 0x3020}}, {}, 1, 2},
    {"AND R4,#0x8000", 0x31048000, {{4, 0x8001}}, {}, {{4, 0x8000}, {14, 0x4061}}, {}, 2, 4},
    {"OR R1,R2", 0x42210000, {{1, 0x0100}, {2, 0x0001}}, {}, {{1, 0x0101}, {14, 0x1000}}, {}, 1, 2},
    {"OR RX,#0x80", 0x43800000, {{5, 0x7F00}, {14, 0x5000}}, {}, {{5, 0x7F80}, {14, 0x5000}}, {}, 1, 2},
    {"OR R2,#0x8001", 0x31128001, {{2, 0x0100}}, {}, {{2, 0x8101}, {14, 0x2060}}, {}, 2, 4},
    {"XOR R1,R1 clears", 0x44110000, {{1, 0x1234}}, {}, {{1, 0}, {14, 0x1003}}, {}, 1, 2},
    {"XOR RX,#0x01", 0x45010000, {{2, 0x0001}, {14, 0x2000}}, {}, {{2, 0}, {14, 0x2003}}, {}, 1, 2},
    {"XOR R3,#0xFFFF", 0x3123FFFF, {{3, 0x00FF}}, {}, {{3, 0xFF00}, {14, 0x3041}}, {}, 2, 4},
};

// A count taken from a register uses its low four bits, so 0x00FF shifts by 15 and 0x0010 by 0. CY
// receives the last bit shifted out, and a count of 0 leaves it as it was while the other result
// flags are still set. The rotates run through CY as a seventeenth bit: RRC by 4 of 0x1234 with CY
// clear passes 0x091A, 0x048D and 0x0246 with CY set, and ends at 0x8123 with CY clear. A plain
// 16-bit rotate would give 0x4123 instead.
const SimInstCase kShifts[] = {
    {"SHL R1,#1 0x8000", 0x3F110000, {{1, 0x8000}}, {}, {{1, 0}, {14, 0x1007}}, {}, 1, 2},
    {"SHL R1,R2 by 15", 0x3E210000, {{1, 0x0003}, {2, 0x00FF}}, {}, {{1, 0x8000}, {14, 0x1065}}, {}, 1, 2},
    {"SHR R1,#0 keeps CY", 0x3D010000, {{1, 3}, {14, 0x0004}}, {}, {{14, 0x1004}}, {}, 1, 2},
    {"SHR R1,R2 count Rs AND 0xF", 0x3C210000, {{1, 0x00F4}, {2, 0x0013}}, {}, {{1, 0x001E}, {14, 0x1004}}, {}, 1, 2},
    {"RRC R1,#1 through CY", 0x39110000, {{1, 1}, {14, 0x0004}}, {}, {{1, 0x8000}, {14, 0x1065}}, {}, 1, 2},
    {"RRC R1,#4", 0x39410000, {{1, 0x1234}}, {}, {{1, 0x8123}, {14, 0x1060}}, {}, 1, 2},
    {"RLC R1,#1", 0x3B110000, {{1, 0x8001}}, {}, {{1, 0x0002}, {14, 0x1024}}, {}, 1, 2},
    {"RLC R1,R2 by 0 keeps CY", 0x3A210000, {{1, 0x8001}, {2, 0x0010}, {14, 0x0004}}, {}, {{14, 0x1044}}, {}, 1, 2},
    {"RLC R1,#3 with CY", 0x3B310000, {{1, 0x2000}, {14, 0x0004}}, {}, {{1, 0x0004}, {14, 0x1024}}, {}, 1, 2},
    {"ASR R1,#4 fills with the sign", 0x37410000, {{1, 0x8010}}, {}, {{1, 0xF801}, {14, 0x1040}}, {}, 1, 2},
    {"ASR R1,R2 by 1", 0x36210000, {{1, 3}, {2, 1}}, {}, {{1, 1}, {14, 0x1024}}, {}, 1, 2},
    {"shifts leave OV and HC", 0x3D110000, {{1, 2}, {14, 0x0018}}, {}, {{1, 1}, {14, 0x1038}}, {}, 1, 2},
};

// R2 is the divisor or multiplier. The quotient goes to R0 and the remainder to R1, and the LH
// forms take the dividend from R1:R0. Flags come from R0 alone, so 0x8000*2 sets both zero flags
// although R1 holds 1. Signed division truncates towards zero and the remainder takes the sign of
// the dividend: -7/2 gives -3 and -1. In the signed rows CY equals bit 15 of the quotient kept:
// 100000/-3 is -33333, whose low word 0x7DCB leaves S and CY clear. A zero divisor gives 0xFFFF
// and the low dividend word as remainder.
const SimInstCase kMulDiv[] = {
    {"DIV 100/7", 0x00C00000, {{0, 100}, {2, 7}, {14, 0x501C}}, {}, {{0, 14}, {1, 2}, {14, 0x0020}}, {}, 18, 2},
    {"DIV by zero", 0x00C00000, {{0, 0x1234}, {1, 0x5555}}, {}, {{0, 0xFFFF}, {1, 0x1234}, {14, 0x0040}}, {}, 18, 2},
    {"SDIV -7/2", 0x00C80000, {{0, 0xFFF9}, {2, 2}}, {}, {{0, 0xFFFD}, {1, 0xFFFF}, {14, 0x0064}}, {}, 19, 2},
    {"SDIV 7/-2", 0x00C80000, {{0, 7}, {2, 0xFFFE}}, {}, {{0, 0xFFFD}, {1, 1}, {14, 0x0064}}, {}, 19, 2},
    {"SDIV -32768/-1", 0x00C80000, {{0, 0x8000}, {2, 0xFFFF}}, {}, {{0, 0x8000}, {1, 0}, {14, 0x0065}}, {}, 19, 2},
    {"SDIV by zero", 0x00C80000, {{0, 0x8000}}, {}, {{0, 0xFFFF}, {1, 0x8000}, {14, 0x0044}}, {}, 19, 2},
    {"MUL 0x8000*2", 0x00D00000, {{0, 0x8000}, {2, 2}}, {}, {{0, 0}, {1, 1}, {14, 0x0003}}, {}, 18, 2},
    {"MUL 0xFFFF*0xFFFF", 0x00D00000, {{0, 0xFFFF}, {2, 0xFFFF}, {14, 0x001C}}, {}, {{0, 1}, {1, 0xFFFE}, {14, 0x0020}}, {}, 18, 2},
    {"DIVLH 0x10000/3", 0x00E00000, {{0, 0}, {1, 1}, {2, 3}}, {}, {{0, 0x5555}, {1, 1}, {14, 0x0000}}, {}, 18, 2},
    {"DIVLH quotient beyond 16 bits", 0x00E00000, {{1, 0x0010}, {2, 1}}, {}, {{0, 0}, {1, 0}, {14, 0x0003}}, {}, 18, 2},
    {"DIVLH by zero", 0x00E00000, {{0, 2}, {1, 7}}, {}, {{0, 0xFFFF}, {1, 2}, {14, 0x0040}}, {}, 18, 2},
    {"SDIVLH -7/2", 0x00E80000, {{0, 0xFFF9}, {1, 0xFFFF}, {2, 2}}, {}, {{0, 0xFFFD}, {1, 0xFFFF}, {14, 0x0064}}, {}, 19, 2},
    {"SDIVLH 100000/-3", 0x00E80000, {{0, 0x86A0}, {1, 1}, {2, 0xFFFD}}, {}, {{0, 0x7DCB}, {1, 1}, {14, 0x0020}}, {}, 19, 2},
    // The quotient 2^31 does not fit: its low 16 bits (0) are kept.
    {"SDIVLH -2^31/-1", 0x00E80000, {{0, 0}, {1, 0x8000}, {2, 0xFFFF}}, {}, {{0, 0}, {1, 0}, {14, 0x0003}}, {}, 19, 2},
    {"SDIVLH by zero", 0x00E80000, {{0, 0x0005}, {1, 0x8000}}, {}, {{0, 0xFFFF}, {1, 5}, {14, 0x0044}}, {}, 19, 2},
};

// MASK takes the bits that are set in the mask from RX and the rest from the target: 0xAAAA under
// 0xFF00 with 0x5555 gives 0xAA00 | 0x0055 = 0xAA55. N then names the target, no longer RX. SWPW
// changes two registers, but its flags and N follow the first one. A bit number held in a register
// counts modulo 16, so R2 = 0x0011 sets bit 1.
const SimInstCase kUnary[] = {
    {"SWPN R1", 0x30910000, {{1, 0x12AB}}, {}, {{1, 0x12BA}, {14, 0x1020}}, {}, 1, 2},
    {"SWPB R1", 0x30810000, {{1, 0x12AB}}, {}, {{1, 0xAB12}, {14, 0x1060}}, {}, 1, 2},
    {"SWPW R1,R2", 0x32210000, {{2, 0x8000}}, {}, {{1, 0x8000}, {2, 0}, {14, 0x1061}}, {}, 2, 2},
    {"CBW R1 negative", 0x30A10000, {{1, 0x1280}}, {}, {{1, 0xFF80}, {14, 0x1060}}, {}, 1, 2},
    {"CBW R1 positive", 0x30A10000, {{1, 0xFF7F}}, {}, {{1, 0x007F}, {14, 0x1020}}, {}, 1, 2},
    {"NOT R1", 0x30B10000, {{1, 0xFFFF}}, {}, {{1, 0}, {14, 0x1003}}, {}, 1, 2},
    {"REV R1", 0x30F10000, {{1, 0x0001}}, {}, {{1, 0x8000}, {14, 0x1061}}, {}, 1, 2},
    {"REV R1 pattern", 0x30F10000, {{1, 0x1234}}, {}, {{1, 0x2C48}, {14, 0x1020}}, {}, 1, 2},
    {"MASK R1,R2 from RX", 0x33210000, {{1, 0x5555}, {2, 0xFF00}, {3, 0xAAAA}, {14, 0x3000}}, {}, {{1, 0xAA55}, {14, 0x1040}}, {}, 3, 2},
    {"MASK R1,#0x00FF", 0x30E100FF, {{1, 0x5555}, {3, 0xAAAA}, {14, 0x3000}}, {}, {{1, 0x55AA}, {14, 0x1000}}, {}, 4, 4},
    {"SET1 R1,#15", 0x09F10000, {}, {}, {{1, 0x8000}, {14, 0x1061}}, {}, 1, 2},
    {"SET1 R1,R2", 0x0B210000, {{2, 0x0011}}, {}, {{1, 0x0002}, {14, 0x1020}}, {}, 1, 2},
    {"CLR1 R1,#0", 0x08010000, {{1, 1}}, {}, {{1, 0}, {14, 0x1003}}, {}, 1, 2},
    {"CLR1 R1,R2", 0x0A210000, {{1, 0x8001}, {2, 0x000F}}, {}, {{1, 0x0001}, {14, 0x1020}}, {}, 1, 2},
};

// The loop runs whatever the table holds, so a new row needs no change here.
TEST_F(SimCoreTest, Arithmetic) {
  for (const auto& c : kArithmetic) RunSimCase(s(), c);
}
TEST_F(SimCoreTest, Logic) {
  for (const auto& c : kLogic) RunSimCase(s(), c);
}
TEST_F(SimCoreTest, ShiftsAndRotates) {
  for (const auto& c : kShifts) RunSimCase(s(), c);
}
TEST_F(SimCoreTest, MultiplyAndDivide) {
  for (const auto& c : kMulDiv) RunSimCase(s(), c);
}
TEST_F(SimCoreTest, SingleRegisterOperations) {
  for (const auto& c : kUnary) RunSimCase(s(), c);
}

// The flags of SimSetFlags on their own: byte results copy Z8 into Z16, and
// a negative register number leaves N.
TEST_F(SimCoreTest, SetFlagsByteAndWord) {
  // The byte rows take S from bit 7 and PT from the low byte, so 0x0080 counts as negative with
  // one bit set, and 0x0100 counts as zero. The last row starts with both zero flags set to show
  // that a nonzero result clears them, and uses register 15 to fill all four bits of N.
  struct Row {
    uint32_t value;
    int reg;
    bool word;
    uint16_t pswBefore, pswAfter;
  } rows[] = {
      {0x0080, 2, false, 0x0000, 0x2060},  // byte 0x80: S, PT
      {0x0100, 3, false, 0x0000, 0x3003},  // byte 0x00: Z8 and Z16
      {0x0100, 3, true, 0x0000, 0x3021},   // word: Z8 only, one bit
      {0x0000, -1, true, 0x5F9C, 0x5F9F},  // N, WS, IL, IE, OV, HC, CY stay
      {0xFFFF, 15, true, 0x0003, 0xF040},
  };
  // The PSW has to be written before the call, because SimSetFlags merges its flags into what is
  // there: 0x5F9C must come back as 0x5F9F, with only Z16 and Z8 added.
  for (const auto& r : rows) {
    s().m_awReg[kRegPsw] = r.pswBefore;
    s().SimSetFlags(r.value, r.reg, r.word);
    // Two rows print the same value, 100; the expected PSW in the failure text tells the byte row
    // from the word row.
    EXPECT_EQ(s().m_awReg[kRegPsw], r.pswAfter) << std::hex << r.value;
  }
}

}  // namespace
