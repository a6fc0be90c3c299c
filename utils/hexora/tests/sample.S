// A program for the converter: code in ROM, initialised data whose first
// values the ROM holds, and a Flash-BIOS area at 0xC000-0xCFFF that the chip
// block announces.
        .pushsection .user_option, "a"
        .zero   0xB8
        .4byte  0xD000                  // OptionPos: the end of the BIOS area
        .4byte  0xC000                  // BiosStart
        .string "CHIPINFORMATION"
        .ascii  "TQ710000"
        .org    0xE0
        .2byte  16
        .org    0xE8
        .byte   0x00, 0x32              // 32 KB of ROM, high digits first
        .byte   0x00, 0x20, 0x48        // 2048 bytes of RAM
        .org    0x100
        .popsection

        .text
        .global _start
        .type   _start, @function
_start:
        mov     r3, #0
        mov     r1, #6
1:      dec     r1, #1
        bnz     r1, #0, 1b
        mov     r2, #counter
        mov     (r2), r3
        brk
        .size   _start, . - _start

        .data
        .global counter
counter:
        .2byte  0x1234
        .string "Qentra"

        .section .bios, "ax"
        .global bios_entry
bios_entry:
        mov     r1, #0x55
        brk
        .byte   0xA5, 0x5A, 0xC3, 0x3C
