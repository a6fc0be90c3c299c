// Boot code: after a reset the core starts in the last 256 bytes of the
// chip's ROM (placed there by its linker script) and jumps to the program.
        .section .boot,"ax",@progbits
        jmpf    _start
