// Test program of the breakpoints kept across a rebuild: the second build,
// with code added before the routine, so that its lines and its addresses
// both move.
#include "chip_info.inc"

        .text
        .global _start
        .type   _start, @function
_start:
        mov     r1, #0
        mov     r2, #0
        mov     r2, #1
        callf   twice
        brk
        .size   _start, . - _start

        .global twice
        .type   twice, @function
twice:
        add     r1, #1
        add     r1, #1
        add     r1, #1
        ret
        .size   twice, . - twice
