// Moves, branches, calls, returns and the stack, as tables of registers and
// memory before and after (instructions at 0x9000; RAM below 0x800, SFRs at
// 0x7F00, ROM from 0x8000; R14 is the PSW, R15 SP).
#include "debugger/target/sim/tests/sim_test_support.h"

namespace {

// Runs single machine instructions on the simulated core and compares registers, memory, the PC
// and a returned count with expected values. A table row gives the name, the instruction with its
// first word in the upper 16 bits, registers and memory before, registers and memory after, the
// count and the PC's change from 0x9000. The tests at the end feed each table to RunSimCase row by
// row; the remaining tests cover what a row cannot express, such as two instructions in sequence,
// a masked jump target, stop causes and CPU modes.
const SimInstCase kDirectMoves[] = {
    {"MOV.B R2,0x40 zero-extends", 0x84400000, {{2, 0xFFFF}}, {{0x40, 0x80}}, {{2, 0x0080}, {14, 0x2060}}, {}, 1, 2},
    {"MOV R3,0x20", 0x87200000, {}, {{0x20, 0x34}, {0x21, 0x12}}, {{3, 0x1234}, {14, 0x3020}}, {}, 1, 2},
    {"MOV.B R1,0x7F10", 0xA2100000, {{1, 0x5555}}, {}, {{1, 0}, {14, 0x1003}}, {}, 1, 2},
    {"MOV R4,0x7F20", 0xA9200000, {}, {{0x7F21, 0x80}}, {{4, 0x8000}, {14, 0x4061}}, {}, 1, 2},
    {"MOV.B 0x41,R1", 0x92410000, {{1, 0x1200}}, {{0x42, 0x77}}, {{14, 0x1003}}, {{0x41, 0x00}, {0x42, 0x77}}, 1, 2},
    {"MOV 0x40,R4", 0x99400000, {{4, 0xBEEF}}, {}, {{14, 0x4060}}, {{0x40, 0xEF}, {0x41, 0xBE}}, 1, 2},
    {"MOV.B 0x7F30,R2", 0xB4300000, {{2, 0x0181}}, {}, {{14, 0x2040}}, {{0x7F30, 0x81}}, 1, 2},
    {"MOV 0x7F32,R2", 0xB5320000, {{2, 0x0181}}, {}, {{14, 0x2020}}, {{0x7F32, 0x81}, {0x7F33, 0x01}}, 1, 2},
    {"MOV.B 0x50,#0x7F keeps N", 0x7850007F, {{14, 0x5000}}, {}, {{14, 0x5020}}, {{0x50, 0x7F}}, 2, 4},
    {"MOV 0x60,#0", 0x79600000, {{14, 0x5000}}, {{0x60, 0xAA}, {0x61, 0xAA}}, {{14, 0x5003}}, {{0x60, 0}, {0x61, 0}}, 2, 4},
    {"MOV.B 0x7F22,#0", 0x7A220000, {}, {{0x7F22, 0x55}}, {{14, 0x0003}}, {{0x7F22, 0}}, 2, 4},
    {"MOV 0x7F24,#0x8000", 0x7B248000, {}, {}, {{14, 0x0061}}, {{0x7F24, 0x00}, {0x7F25, 0x80}}, 2, 4},
    {"MOV R10,R3", 0x463A0000, {{10, 0x1111}}, {}, {{10, 0}, {14, 0xA003}}, {}, 1, 2},
    {"MOV RX,#0x56 keeps N", 0x47560000, {{3, 0x1234}, {14, 0x3000}}, {}, {{3, 0x0056}, {14, 0x3000}}, {}, 1, 2},
    {"MOV R7,#0xFF", 0x2FFF0000, {}, {}, {{7, 0x00FF}, {14, 0x7000}}, {}, 1, 2},
    {"MOV R12,#0x8001", 0x313C8001, {}, {}, {{12, 0x8001}, {14, 0xC040}}, {}, 2, 4},
    {"MOV.B R1,RXL", 0x30C10000, {{1, 0xCD34}, {5, 0x12AB}, {14, 0x5000}}, {}, {{1, 0xCDAB}, {14, 0x1040}}, {}, 1, 2},
    {"MOV.B R1,RXH", 0x30D10000, {{1, 0xCD34}, {5, 0x12AB}, {14, 0x5000}}, {}, {{1, 0x1234}, {14, 0x1020}}, {}, 1, 2},
};

// Byte moves step the pointer by 1 and word moves by 2; "--" acts before the access and "++" after
// it. The low 12 bits of the second word are a signed displacement, so 0xFFE is -2. It shifts the
// access but not the pointer: (--R2,2) with R2 at 0x102 reads 0x102 and leaves 0x100. In the MOVF
// row that borrows, 0x10000 - 2 gives 0xFFFE, which lies in ROM: the byte there stays 0xFF
// although R1 holds 0x1234, while pointer and flags still change.
const SimInstCase kIndirectMoves[] = {
    {"MOV.B R1,(R2)", 0x70210000, {{1, 0x9999}, {2, 0x100}}, {{0x100, 0}}, {{1, 0}, {14, 0x1003}}, {}, 2, 2},
    {"MOV R1,(R2++)", 0x61210000, {{2, 0x100}}, {{0x100, 0x34}, {0x101, 0x12}}, {{1, 0x1234}, {2, 0x102}, {14, 0x1020}}, {}, 2, 2},
    {"MOV.B R1,(R2++)", 0x60210000, {{2, 0x100}}, {{0x100, 0x34}}, {{1, 0x34}, {2, 0x101}, {14, 0x1020}}, {}, 2, 2},
    {"MOV R1,(--R2)", 0x69210000, {{2, 0x102}}, {{0x100, 0x34}, {0x101, 0x12}}, {{1, 0x1234}, {2, 0x100}, {14, 0x1020}}, {}, 2, 2},
    {"MOV.B R1,(--R2)", 0x68210000, {{2, 0x101}}, {{0x100, 0x34}}, {{1, 0x34}, {2, 0x100}, {14, 0x1020}}, {}, 2, 2},
    {"MOV.B (R2),R1", 0x72210000, {{1, 0x1234}, {2, 0x100}}, {{0x101, 0x77}}, {{14, 0x1020}}, {{0x100, 0x34}, {0x101, 0x77}}, 2, 2},
    {"MOV (R2),R1", 0x73210000, {{1, 0x1234}, {2, 0x100}}, {}, {{14, 0x1020}}, {{0x100, 0x34}, {0x101, 0x12}}, 2, 2},
    {"MOV.B (R2++),R1", 0x62210000, {{1, 0x1234}, {2, 0x100}}, {}, {{2, 0x101}, {14, 0x1020}}, {{0x100, 0x34}}, 2, 2},
    {"MOV (R2++),R1", 0x63210000, {{1, 0x1234}, {2, 0x100}}, {}, {{2, 0x102}, {14, 0x1020}}, {{0x100, 0x34}, {0x101, 0x12}}, 2, 2},
    {"MOV.B (--R2),R1", 0x6A210000, {{1, 0x1234}, {2, 0x101}}, {}, {{2, 0x100}, {14, 0x1020}}, {{0x100, 0x34}}, 2, 2},
    {"MOV (--R2),R1", 0x6B210000, {{1, 0xAAAA}, {2, 0x102}}, {}, {{2, 0x100}, {14, 0x1040}}, {{0x100, 0xAA}, {0x101, 0xAA}}, 2, 2},
    {"MOV R1,(R2,-2)", 0x71290FFE, {{2, 0x102}}, {{0x100, 0x34}, {0x101, 0x12}}, {{1, 0x1234}, {14, 0x1020}}, {}, 3, 4},
    {"MOV.B R1,(R2++,4)", 0x60290004, {{2, 0x100}}, {{0x104, 0x80}}, {{1, 0x80}, {2, 0x101}, {14, 0x1060}}, {}, 3, 4},
    {"MOV R1,(--R2,2)", 0x69290002, {{2, 0x102}}, {{0x102, 0x01}, {0x103, 0x00}}, {{1, 1}, {2, 0x100}, {14, 0x1020}}, {}, 3, 4},
    {"MOV.B (R2,1),R1", 0x72290001, {{1, 0x00FF}, {2, 0x100}}, {}, {{14, 0x1040}}, {{0x101, 0xFF}}, 3, 4},
    {"MOV (R2++,-2),R1", 0x63290FFE, {{1, 0x0102}, {2, 0x102}}, {}, {{2, 0x104}, {14, 0x1000}}, {{0x100, 0x02}, {0x101, 0x01}}, 3, 4},
    {"MOV.B (--R2,0),R1", 0x6A290000, {{1, 0x0001}, {2, 0x101}}, {}, {{2, 0x100}, {14, 0x1020}}, {{0x100, 0x01}}, 3, 4},
    // The displacement is added without wrapping to 16 bits: 0 - 2 is out of range.
    {"MOV R1,(R2,-2) below 0", 0x71290FFE, {{2, 0}}, {}, {{1, 0xFFFF}, {14, 0x1040}}, {{0x7F08, 0x20}}, 3, 4},
    // Far moves carry the step into the high register.
    {"MOVF.B R0,(R1++) carries into R8", 0x64100000, {{1, 0xFFFF}, {8, 2}}, {{0x2FFFF, 0x5A}}, {{0, 0x5A}, {1, 0}, {8, 3}, {14, 0x0000}}, {}, 3, 2},
    {"MOV.B R0,(R1++) wraps in 16 bits", 0x60100000, {{1, 0xFFFF}, {8, 2}}, {{0xFFFF, 0xFF}}, {{0, 0xFF}, {1, 0}, {14, 0x0040}}, {}, 3, 2},
    {"MOVF R1,(R2)", 0x75210000, {{2, 4}, {8, 1}}, {{0x10004, 0x11}, {0x10005, 0x22}}, {{1, 0x2211}, {14, 0x1000}}, {}, 3, 2},
    {"MOVF (--R2),R1 borrows from R8", 0x6F210000, {{1, 0x1234}, {2, 0}, {8, 1}}, {{0xFFFE, 0xFF}}, {{2, 0xFFFE}, {8, 0}, {14, 0x1020}}, {{0xFFFE, 0xFF}}, 3, 2},
    {"MOVF R1,(R9,R2,4)", 0x75291004, {{2, 0}, {9, 1}}, {{0x10004, 0x11}, {0x10005, 0x22}}, {{1, 0x2211}, {14, 0x1000}}, {}, 4, 4},
    {"MOVF.B (R9,R2++,-1),R1", 0x66291FFF, {{1, 0x1234}, {2, 0x101}, {9, 0}}, {}, {{2, 0x102}, {14, 0x1020}}, {{0x100, 0x34}}, 3, 4},
    {"MOVF R1,(R9,--R2,0) odd", 0x6D291000, {{2, 1}, {9, 1}}, {{0xFFFE, 0xFF}, {0xFFFF, 0xFF}}, {{1, 0xFFFF}, {2, 0xFFFF}, {9, 0}, {14, 0x1040}}, {{0x7F08, 0x08}}, 4, 4},
};

// Offsets count from the next instruction: a two-word branch with 0x010 moves the PC by 4 + 0x10 =
// 0x14, and one with 0xFFC by 4 - 4 = 0, back onto itself. Compare branches set the flags from the
// difference. For BLT, 0x8000 - 0x10 = 0x7FF0 has a clear sign bit, but the overflow flag 0x10 is
// set and the branch is still taken, as -32768 is below 16. BN is taken on a clear bit and BP on a
// set one; with the bit number in R2 just its low four bits count, so 0x13 tests bit 3.
const SimInstCase kBranches[] = {
    {"BZ R1,R2 taken", 0x0D21F010, {{1, 5}, {2, 5}}, {}, {{14, 0x1003}}, {}, 3, 0x14},
    {"BZ R1,R2 not taken", 0x0D21F010, {{1, 5}, {2, 6}}, {}, {{14, 0x104C}}, {}, 2, 4},
    {"BLT R3,#0x10 on overflow", 0x26102FFC, {{3, 0x8000}}, {}, {{14, 0x3030}}, {}, 3, 0},
    {"BGE RX,#5 keeps N", 0xC0080005, {{4, 5}, {14, 0x4000}}, {}, {{14, 0x4003}}, {}, 4, 12},
    {"BHI RX,#5 not taken", 0xC5080005, {{4, 5}, {14, 0x4000}}, {}, {{14, 0x4003}}, {}, 3, 4},
    {"BZ f taken", 0xDFFE0000, {{14, 0x0002}}, {}, {}, {}, 3, 0},
    {"BZ f not taken", 0xDFFE0000, {}, {}, {}, {}, 2, 2},
    {"BNZ.B f on Z8", 0xDC100000, {{14, 0x0001}}, {}, {}, {}, 2, 2},
    {"BNZ f on Z16 clear", 0xDD100000, {{14, 0x0001}}, {}, {}, {}, 3, 0x12},
    {"BN R1,#3 taken", 0x04310010, {{14, 0x0007}}, {}, {{14, 0x1007}}, {}, 3, 0x14},
    {"BP R1,R2 taken", 0x07210010, {{1, 0x0008}, {2, 0x0013}}, {}, {{14, 0x1000}}, {}, 3, 0x14},
    {"BN 0x40,#7 not taken", 0x7C407010, {{14, 0x5000}}, {{0x40, 0x80}}, {}, {}, 3, 4},
    {"BP 0x7F20,#0 taken back", 0x7F200FF0, {}, {{0x7F20, 0x01}}, {}, {}, 4, -12},
    {"BR R3", 0x00230000, {{3, 0xFFFE}}, {}, {}, {}, 2, 0},
    {"BR +0x100", 0x11000000, {}, {}, {}, {}, 2, 0x102},
    {"BR -2", 0x1FFE0000, {}, {}, {}, {}, 2, 0},
    {"NOP", 0x00000000, {{14, 0x1234}}, {}, {}, {}, 1, 2},
    {"JMP R8,R2", 0x00420000, {{2, 0x9800}}, {}, {}, {}, 2, 0x800},
    {"JMPF 0x8134", 0x02340081, {}, {}, {}, {}, 3, 0x8134 - 0x9000},
};

// The stack grows upwards: a push writes at SP and then adds 2, a pop subtracts 2 and then reads.
// Calls push the low word of the return address first and then the high word, so SP rises by 4;
// the ICALL forms add the PSW on top, making 6, and IRET takes it off first. The return address
// depends on the instruction's length: 0x9002 after the one-word CALLR, 0x9004 after the two-word
// CALLF. SET1 and CLR1 take their flags from the whole resulting byte and leave the top four PSW
// bits alone.
const SimInstCase kCallsAndStack[] = {
    {"CALLR +0x20", 0x10210000, {{15, 0x200}}, {}, {{15, 0x204}}, {{0x200, 0x02}, {0x201, 0x90}, {0x202, 0}, {0x203, 0}}, 4, 0x22},
    {"CALLR R3", 0x00130000, {{3, 0x100}, {15, 0x200}}, {}, {{15, 0x204}}, {{0x200, 0x02}, {0x201, 0x90}}, 4, 0x102},
    {"CALL R9,R1", 0x00B10000, {{1, 0x2000}, {9, 1}, {15, 0x200}}, {}, {{15, 0x204}}, {{0x200, 0x02}, {0x201, 0x90}, {0x202, 0}}, 4, 0x12000 - 0x9000},
    {"CALLF 0x8134", 0x01340081, {{15, 0x200}}, {}, {{15, 0x204}}, {{0x200, 0x04}, {0x201, 0x90}}, 4, 0x8134 - 0x9000},
    {"ICALLF pushes the PSW last", 0x03340081, {{14, 0x0085}, {15, 0x200}}, {}, {{15, 0x206}}, {{0x200, 0x04}, {0x201, 0x90}, {0x204, 0x85}, {0x205, 0x00}}, 4, 0x8134 - 0x9000},
    {"ICALLR R3", 0x00330000, {{3, 0x100}, {14, 0x0700}, {15, 0x200}}, {}, {{15, 0x206}}, {{0x204, 0x00}, {0x205, 0x07}}, 4, 0x102},
    {"ICALL R8,R1", 0x00610000, {{1, 0x9400}, {15, 0x200}}, {}, {{15, 0x206}}, {{0x200, 0x02}, {0x201, 0x90}}, 4, 0x400},
    {"RET", 0x00030000, {{15, 0x204}}, {{0x200, 0x02}, {0x201, 0x81}, {0x202, 0}, {0x203, 0}}, {{15, 0x200}}, {}, 3, 0x8102 - 0x9000},
    {"IRET restores the PSW", 0x00020000, {{15, 0x206}}, {{0x200, 0x02}, {0x201, 0x81}, {0x202, 0}, {0x203, 0}, {0x204, 0x85}, {0x205, 0x07}}, {{14, 0x0785}, {15, 0x200}}, {}, 3, 0x8102 - 0x9000},
    {"PUSH R3", 0x00830000, {{3, 0xBEEF}, {15, 0x300}}, {}, {{15, 0x302}}, {{0x300, 0xEF}, {0x301, 0xBE}}, 1, 2},
    {"POP R4", 0x00940000, {{15, 0x302}}, {{0x300, 0x34}, {0x301, 0x12}}, {{4, 0x1234}, {15, 0x300}}, {}, 1, 2},
    {"PUSHPSW is PUSH of R14", 0x008E0000, {{14, 0x1234}, {15, 0x300}}, {}, {{15, 0x302}}, {{0x300, 0x34}, {0x301, 0x12}}, 1, 2},
    {"POPPSW is POP of R14", 0x009E0000, {{15, 0x302}}, {{0x300, 0x85}, {0x301, 0x07}}, {{14, 0x0785}, {15, 0x300}}, {}, 1, 2},
    {"PUSH SP writes the old SP", 0x008F0000, {{15, 0x300}}, {}, {{15, 0x302}}, {{0x300, 0x00}, {0x301, 0x03}}, 1, 2},
    {"SET1 0x40,#7", 0xEF400000, {{14, 0x2000}}, {{0x40, 0x01}}, {{14, 0x2040}}, {{0x40, 0x81}}, 2, 2},
    {"CLR1 0x40,#3", 0xE6400000, {}, {{0x40, 0x0F}}, {{14, 0x0020}}, {{0x40, 0x07}}, 2, 2},
    {"SET1 0x7F12,#2", 0xF5120000, {}, {}, {{14, 0x0020}}, {{0x7F12, 0x04}}, 2, 2},
    {"CLR1 0x7F10,#0", 0xF0100000, {}, {{0x7F10, 0x01}}, {{14, 0x0003}}, {{0x7F10, 0x00}}, 2, 2},
};

// The expected PSW holds the number of the last named register in its top four bits, which is the
// N that "keeps N" means. Below it, 0x40 is the sign, 0x20 odd parity, 0x02 a zero result and 0x01
// a zero low byte: loading 0x8000 into R4 gives 0x4061. RXL and RXH replace one byte of the
// target, but the flags come from the full word: 0xCD34 with low byte 0xAB becomes 0xCDAB, whose
// ten set bits leave parity clear.
TEST_F(SimCoreTest, DirectAndImmediateMoves) {
  for (const auto& c : kDirectMoves) RunSimCase(s(), c);
}
TEST_F(SimCoreTest, IndirectAndFarMoves) {
  for (const auto& c : kIndirectMoves) RunSimCase(s(), c);
}
TEST_F(SimCoreTest, Branches) {
  // Rows must not inherit state from each other: "BZ f not taken" lists no PSW, yet follows a row
  // that sets the zero flag 0x0002, so it relies on starting with that flag clear.
  for (const auto& c : kBranches) RunSimCase(s(), c);
}
TEST_F(SimCoreTest, CallsReturnsAndStack) {
  for (const auto& c : kCallsAndStack) RunSimCase(s(), c);
}

// "MOV RX,#k" names the register the previous instruction set.
TEST_F(SimCoreTest, RxIsTheLastNamedRegister) {
  // A two-word instruction, so the next one goes 4 bytes further on. The PSW is not preset here,
  // unlike in the table's RX row: the register number has to come from executing this instruction.
  SimPlace(s().m_abMem, 0x9000, 0x31331234);  // MOV R3,#0x1234
  SimPlace(s().m_abMem, 0x9004, 0x47560000);  // MOV RX,#0x56
  s().m_dwPC = 0x9000;
  s().SimExecuteInstruction();
  s().SimExecuteInstruction();
  // The byte immediate is zero-extended over the whole register, so nothing of 0x1234 remains.
  EXPECT_EQ(s().m_awReg[3], 0x0056);
  EXPECT_EQ(s().m_awReg[kRegPsw] >> 12, 3);
}

TEST_F(SimCoreTest, ControlTargetsAreMaskedByTheChip) {
  // The first word's low byte supplies address bits 0 to 7 and the second word the bits above:
  // 0xFE and 0xFFFF make 0xFFFFFE.
  Run(0x02FEFFFF);  // JMPF 0xFFFFFE
  EXPECT_EQ(s().m_dwPC, 0xFFFFFEu & chip_.dwH);
}

TEST_F(SimCoreTest, BreaksSleepAndReset) {
  EXPECT_EQ(Run(0x00050000), 1);  // BRK
  EXPECT_EQ(s().m_wStopCause, kSimStopSoftwareBreak);
  // Cleared so that the BRK2 check cannot pass on the cause BRK left behind.
  s().m_wStopCause = 0;
  Run(0x00070000);  // BRK2
  EXPECT_EQ(s().m_wStopCause, kSimStopSoftwareBreak);
  Run(0x00080000);
  EXPECT_EQ(s().m_wCpuMode, kModeHalt);
  Run(0x000A0000);
  EXPECT_EQ(s().m_wCpuMode, kModeHold);
  Run(0x000B0000);
  EXPECT_EQ(s().m_wCpuMode, kModeHoldX);

  // Nonzero marks in a register, the SFR page and RAM, so that what RESET clears can be told from
  // what it keeps.
  s().m_awReg[3] = 0x1234;
  s().m_abMem[0x7F10] = 0x55;
  s().m_abMem[0x100] = 0x66;
  EXPECT_EQ(Run(0x000F0000), 1);  // RESET
  // Execution resumes at an address derived from the chip's ROM size, not at the instruction after
  // RESET.
  EXPECT_EQ(s().m_dwPC, chip_.dwRomSize + 0x7F00);
  EXPECT_EQ(s().m_awReg[3], 0);
  EXPECT_EQ(s().m_wCpuMode, kModeRun);
  EXPECT_EQ(s().m_abMem[0x7F10], 0);      // the SFR page is cleared
  // Lies in the page just checked as cleared, so this default has to be written after the
  // clearing; in the opposite order it would read 0.
  EXPECT_EQ(s().m_abMem[0x7F38], 0x08);   // console control after reset
  EXPECT_EQ(s().m_abMem[0x100], 0x66);    // other memory stays
}

}  // namespace
