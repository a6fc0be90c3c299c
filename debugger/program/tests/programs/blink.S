// A second test program: another name, another layout.
#include "chip_info.inc"

        .text
        .global _start, main_loop
        .type   main_loop, @function
_start:
main_loop:
        mov     r0, #1
        mov     r2, #2
        brk
        .size   main_loop, . - main_loop
