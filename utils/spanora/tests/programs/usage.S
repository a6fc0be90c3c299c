// 40 bytes of code, 100 of data and 50 of zeroed data.
#include "chip_block.inc"
        .text
        .global _start
_start: jmpf    _start
        .zero   36
        .data
        .zero   100
        .bss
        .zero   50
