// Sections that overlap or reach past the chip's memories (see spill.ld).
#include "chip_block.inc"
        .text
        .global _start
_start: jmpf    _start
        .zero   36
        .section .table,"a",@progbits
        .zero   0x20
        .section .far,"ax",@progbits
        .zero   0x20
        .data
        .zero   100
        .bss
        .zero   0x100
