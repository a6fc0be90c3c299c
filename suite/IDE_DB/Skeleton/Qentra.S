// ².S: the main program of the project ², for the ± chip.
#include <QentraHeader.inc>

        .text
        .global _start
        .type   _start, @function
_start:
        mov     r1, #0
        .global main_loop
main_loop:
        add     r1, #1
        jmpf    main_loop
        .size   _start, . - _start

// After a reset the chip runs its boot code, which starts the program.
        .section .boot,"ax",@progbits
        jmpf    _start

// The chip block that the debugger and the ROM writer check; the link
// places it at 0x7F00: the option position, the chip's name, its version
// and its ROM (32 KB) and RAM (2048 bytes) sizes in BCD.
        .section .user_option,"a"
        .zero   0xB8
        .4byte  0x8000
        .4byte  0
        .string "CHIPINFORMATION"
        .ascii  "±"
        .org    0xE0
        .2byte  16
        .org    0xE8
        .byte   0x00, 0x32
        .byte   0x00, 0x20, 0x48
        .org    0x100
