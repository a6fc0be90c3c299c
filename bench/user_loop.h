// A loop of 200,018,162 instructions as a user types it into the debugger's
// command line (the line assembler), with a break at its end: the
// simulator's rate as the user gets it, from G to the break. Per round of
// the outer loop (R2, 763 rounds) the inner one runs 65,536 times.
#pragma once

namespace bench_support {

constexpr const char* kUserLoopLines =
    "E 7F0A 40 00\n"  // the main oscillator chosen but stopped: unpaced
    "8000: MOV R2,#2FB\n"
    "8004: MOV R1,#0\n"
    "8006: ADD R0,R1\n"
    "8008: XOR R3,R0\n"
    "800A: DEC R1,#0\n"
    "800C: BNZ 8006\n"
    "800E: DEC R2,#0\n"
    "8010: BNZ 8004\n"
    "8012: NOP\n"
    "SBP CLEAR ALL\n"
    "SBP 8012\n"
    "R PC=8000\n";
constexpr unsigned kUserLoopEnd = 0x8012;  // the break
constexpr double kUserLoopInstructions = 1 + 763.0 * (1 + 65536.0 * 4 + 2);

}  // namespace bench_support
