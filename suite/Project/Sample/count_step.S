// The routine the sample program calls, with its call-frame information:
// CALLF pushes the return address (low word, then high word) and leaves SP
// four bytes above where it was, so inside the routine the caller's frame
// (CFA) is SP - 4 and the return address (register 20) is stored there.
#define STEP 2

        .text
        .global add_step
        .type   add_step, @function
add_step:
        add     r3, #STEP
        ret
.Lend_add_step:
        .size   add_step, .Lend_add_step - add_step
spare_label:
        nop

        .section .debug_frame,"",@progbits
.Lcie:
        .4byte  .Lcie_end - .Lcie_start         // length
.Lcie_start:
        .4byte  0xffffffff                      // CIE_id
        .byte   1                               // version
        .string ""                              // augmentation
        .uleb128 1                              // code alignment factor
        .sleb128 1                              // data alignment factor
        .byte   20                              // return address register
        .byte   0x12                            // DW_CFA_def_cfa_sf
        .uleb128 15                             //  SP
        .sleb128 -4                             //  offset -4
        .byte   0x94                            // DW_CFA_offset r20
        .uleb128 0                              //  at CFA + 0
        .p2align 2
.Lcie_end:
        .4byte  .Lfde_end - .Lfde_start         // length
.Lfde_start:
        .4byte  .Lcie                           // CIE_pointer
        .4byte  add_step                        // initial_location
        .4byte  .Lend_add_step - add_step       // address_range
        .p2align 2
.Lfde_end:
