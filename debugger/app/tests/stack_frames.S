// Two calls deep, each routine with a local of its own on the stack, for
// the STACK window and the C-watch tree: `outer` keeps 0x11 and `inner`
// 0x22, each in the word above its return address (frame base + 4). CALLF
// pushes the return address and leaves SP four bytes higher, so on entry a
// routine's CFA is SP - 4; after its PUSH it is SP - 6.
#include "TQ71F000.inc"

        TQ71F000_CHIP_INFORMATION

        .text
        .global _start
        .type   _start, @function
_start:
        mov     sp, #0x400
        mov     r1, #0x11
        callf   outer
        brk
        .size   _start, . - _start

        .global outer
        .type   outer, @function
outer:
        push    r1
        mov     r1, #0x22
        callf   inner
        .global outer_back
outer_back:
        pop     r1
        ret
.Lend_outer:
        .size   outer, .Lend_outer - outer

        .global inner
        .type   inner, @function
inner:
        push    r1
        .global inner_stop
inner_stop:
        pop     r1
        ret
.Lend_inner:
        .size   inner, .Lend_inner - inner

        .section .debug_frame,"",@progbits
.Lcie:
        .4byte  .Lcie_end - .Lcie_start
.Lcie_start:
        .4byte  0xffffffff              // CIE_id
        .byte   1                       // version
        .string ""                      // augmentation
        .uleb128 1                      // code alignment factor
        .sleb128 1                      // data alignment factor
        .byte   20                      // return address register
        .byte   0x12                    // DW_CFA_def_cfa_sf SP, -4
        .uleb128 15
        .sleb128 -4
        .byte   0x94                    // DW_CFA_offset r20 at CFA + 0
        .uleb128 0
        .p2align 2
.Lcie_end:
        .4byte  .Lfde_outer_end - .Lfde_outer_start
.Lfde_outer_start:
        .4byte  .Lcie
        .4byte  outer
        .4byte  .Lend_outer - outer
        .byte   0x42                    // DW_CFA_advance_loc 2: past the PUSH
        .byte   0x13                    // DW_CFA_def_cfa_offset_sf -6
        .sleb128 -6
        .p2align 2
.Lfde_outer_end:
        .4byte  .Lfde_inner_end - .Lfde_inner_start
.Lfde_inner_start:
        .4byte  .Lcie
        .4byte  inner
        .4byte  .Lend_inner - inner
        .byte   0x42
        .byte   0x13
        .sleb128 -6
        .p2align 2
.Lfde_inner_end:

// The two routines and their locals, as a C compiler would describe them.
        .section .debug_abbrev,"",@progbits
.Labbrev:
        .uleb128 1, 0x11, 1             // compile unit
        .uleb128 0x03, 0x08, 0x13, 0x0b
        .uleb128 0, 0
        .uleb128 2, 0x24, 0             // base type
        .uleb128 0x03, 0x08, 0x3e, 0x0b, 0x0b, 0x0b
        .uleb128 0, 0
        .uleb128 3, 0x2e, 1             // subprogram: name, external, low/high pc, frame base
        .uleb128 0x03, 0x08, 0x3f, 0x0c, 0x11, 0x01, 0x12, 0x01, 0x40, 0x0a
        .uleb128 0, 0
        .uleb128 4, 0x34, 0             // local variable: name, type, location
        .uleb128 0x03, 0x08, 0x49, 0x13, 0x02, 0x0a
        .uleb128 0, 0
        .byte   0

        .section .debug_info,"",@progbits
.Lcu:
        .4byte  .Lcu_end - .Lcu_body
.Lcu_body:
        .2byte  2
        .4byte  .Labbrev
        .byte   4
        .uleb128 1
        .string "frames.c"
        .byte   0x01
.Lint:
        .uleb128 2
        .string "int"
        .byte   0x05, 2
        .uleb128 3
        .string "outer"
        .byte   1
        .4byte  outer
        .4byte  .Lend_outer
        .byte   1, 0x9c                 // frame base: DW_OP_call_frame_cfa
        .uleb128 4
        .string "kept"
        .4byte  .Lint - .Lcu
        .byte   2, 0x91, 4              // DW_OP_fbreg 4
        .byte   0
        .uleb128 3
        .string "inner"
        .byte   1
        .4byte  inner
        .4byte  .Lend_inner
        .byte   1, 0x9c
        .uleb128 4
        .string "kept"
        .4byte  .Lint - .Lcu
        .byte   2, 0x91, 4
        .byte   0
        .byte   0
.Lcu_end:
