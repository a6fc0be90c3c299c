// Sample program: a counting loop that calls a routine in another source.
#include "sample.inc"

        .text
        .global _start
        .type   _start, @function
_start:
        mov     r1, #COUNT
1:      callf   add_step
        dec     r1, #0                  // the field counts from 0: #0 takes 1
        bnz     r1, #0, 1b
        mov     r2, #message
        jmpf    _start
.Lend_start:
        .size   _start, .Lend_start - _start

        .data
        .global counter
        .type   counter, @object
counter:
        .2byte  0
message:
        .string "Qentra"
        .p2align 1
table:
        .byte   1, 2, 3, COUNT
        .uleb128 .Lend_start - _start
        .sleb128 -2

        .section .debug_frame,"",@progbits
.Lframe0:
        .4byte  .LECIE0 - .LSCIE0
.LSCIE0:
        .4byte  0xffffffff
        .byte   1
        .string ""
        .uleb128 2
        .sleb128 -2
        .byte   15
        .byte   0x0c
        .uleb128 15
        .uleb128 4
        .p2align 2
.LECIE0:
        .4byte  .LEFDE0 - .LASFDE0
.LASFDE0:
        .4byte  .Lframe0
        .4byte  _start
        .4byte  .Lend_start - _start
        .p2align 2
.LEFDE0:
