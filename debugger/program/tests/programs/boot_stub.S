// Boot code of the test programs' chip: after a reset the target starts in
// the last 256 bytes of its 32 KB ROM (placed by boot.ld) and jumps to the
// program, as a flash chip's boot code does.
        .section .boot,"ax",@progbits
        jmpf    _start
