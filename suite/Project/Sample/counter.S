// Sample program: adds STEP to r3 COUNT / 2 times (DEC #1 takes two away)
// through a routine of another source, stores the sum in `counter` and
// stops.
#include "TQ71F000.inc"
#define COUNT 6

        TQ71F000_CHIP_INFORMATION

        .text
        .global _start
        .type   _start, @function
_start:
        mov     r3, #0
        mov     r1, #COUNT
1:      callf   add_step
        dec     r1, #1
        bnz     r1, #0, 1b
        mov     r2, #counter
        mov     (r2), r3
        brk
        .size   _start, . - _start

        .data
        .global counter
        .type   counter, @object
counter:
        .2byte  0
message:
        .string "Qentra"
