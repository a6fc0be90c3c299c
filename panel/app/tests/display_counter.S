// Counts in the display memory of the TQ71F000: the word at 700 takes 0, 1,
// 2, ... and the program passes `shown` after every store, where the
// end-to-end test stops it to look at the panel.
#include "TQ71F000.inc"

        TQ71F000_CHIP_INFORMATION

        .text
        .global _start
        .type   _start, @function
_start:
        mov     r3, #0
        mov     r1, #1
        mov     r2, #0x700
1:      mov     (r2), r3
        .global shown
shown:
        add     r3, #1
        bnz     r1, #0, 1b
        .size   _start, . - _start
