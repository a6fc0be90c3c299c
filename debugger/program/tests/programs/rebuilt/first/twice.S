// Test program of the breakpoints kept across a rebuild: the first build.
#include "chip_info.inc"

        .text
        .global _start
        .type   _start, @function
_start:
        mov     r1, #0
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
