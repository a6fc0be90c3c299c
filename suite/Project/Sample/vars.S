// C variables of the sample for the C-watch window. The tool chain writes no
// debugging entries for C data, so this source gives the variables together
// with their .debug_info and .debug_abbrev entries (DWARF 2), written by hand
// as a C compiler would describe:
//
//     int level = 1234;
//     unsigned char buffer[4] = {1, 2, 3, 4};
//     struct setup { unsigned mode : 3; unsigned flags : 5;
//                    struct range { int low, high; } range; } setup = {5, 2, {10, 20}};
//     unsigned char *cursor = buffer;
//     enum state { IDLE, RUNNING, DONE } state = RUNNING;
//     int tally(void) { int count; ... }      (count at frame base + 2)

        .data
        .global level
        .type   level, @object
level:  .2byte  1234
        .size   level, 2
        .global buffer
        .type   buffer, @object
buffer: .byte   1, 2, 3, 4
        .size   buffer, 4
        .global setup
        .type   setup, @object
setup:  .2byte  0x0015                  // mode 5 in bits 0-2, flags 2 in bits 3-7
        .2byte  10, 20                  // range.low, range.high
        .size   setup, 6
        .global cursor
        .type   cursor, @object
cursor: .2byte  buffer
        .size   cursor, 2
        .global state
        .type   state, @object
state:  .2byte  1
        .size   state, 2

        .text
        .global tally
        .type   tally, @function
tally:
        nop
        ret
.Lend_tally:
        .size   tally, .Lend_tally - tally

// Abbreviations: code, tag, children flag, then (attribute, form) pairs.
        .section .debug_abbrev,"",@progbits
.Labbrev:
        .uleb128 1, 0x11, 1             // compile unit
        .uleb128 0x03, 0x08             //  name: string
        .uleb128 0x13, 0x0b             //  language: data1
        .uleb128 0, 0
        .uleb128 2, 0x24, 0             // base type
        .uleb128 0x03, 0x08, 0x3e, 0x0b, 0x0b, 0x0b   // name, encoding, byte size
        .uleb128 0, 0
        .uleb128 3, 0x34, 0             // global variable
        .uleb128 0x03, 0x08, 0x49, 0x13, 0x3f, 0x0c, 0x02, 0x0a  // name, type, external, location
        .uleb128 0, 0
        .uleb128 4, 0x01, 1             // array type
        .uleb128 0x49, 0x13
        .uleb128 0, 0
        .uleb128 5, 0x21, 0             // subrange
        .uleb128 0x2f, 0x0b             //  upper bound: data1
        .uleb128 0, 0
        .uleb128 6, 0x13, 1             // structure type
        .uleb128 0x03, 0x08, 0x0b, 0x0b
        .uleb128 0, 0
        .uleb128 7, 0x0d, 0             // member
        .uleb128 0x03, 0x08, 0x49, 0x13, 0x38, 0x0a  // name, type, member location: block1
        .uleb128 0, 0
        .uleb128 8, 0x0d, 0             // bit field member
        .uleb128 0x03, 0x08, 0x49, 0x13, 0x0b, 0x0b, 0x0c, 0x0b, 0x0d, 0x0b, 0x38, 0x0a
        .uleb128 0, 0
        .uleb128 9, 0x0f, 0             // pointer type
        .uleb128 0x0b, 0x0b, 0x49, 0x13
        .uleb128 0, 0
        .uleb128 10, 0x04, 1            // enumeration type
        .uleb128 0x03, 0x08, 0x0b, 0x0b
        .uleb128 0, 0
        .uleb128 11, 0x28, 0            // enumerator
        .uleb128 0x03, 0x08, 0x1c, 0x0b //  name, const value: data1
        .uleb128 0, 0
        .uleb128 12, 0x2e, 1            // subprogram
        .uleb128 0x03, 0x08, 0x3f, 0x0c, 0x11, 0x01, 0x12, 0x01, 0x40, 0x0a  // name, external, low/high pc, frame base
        .uleb128 0, 0
        .uleb128 13, 0x34, 0            // local variable
        .uleb128 0x03, 0x08, 0x49, 0x13, 0x02, 0x0a
        .uleb128 0, 0
        .byte   0

// The entries; type references are offsets from the unit's header.
        .section .debug_info,"",@progbits
.Lcu:
        .4byte  .Lcu_end - .Lcu_body    // unit length
.Lcu_body:
        .2byte  2                       // version
        .4byte  .Labbrev                // abbreviation table
        .byte   4                       // address size
        .uleb128 1
        .string "vars.c"
        .byte   0x01                    // C89
.Lint:
        .uleb128 2
        .string "int"
        .byte   0x05, 2                 // signed, 2 bytes
.Luint:
        .uleb128 2
        .string "unsigned int"
        .byte   0x07, 2
.Luchar:
        .uleb128 2
        .string "unsigned char"
        .byte   0x08, 1
.Larray:
        .uleb128 4
        .4byte  .Luchar - .Lcu
        .uleb128 5
        .byte   3                       // [0..3]
        .byte   0
.Lrange:
        .uleb128 6
        .string "range"
        .byte   4
        .uleb128 7
        .string "low"
        .4byte  .Lint - .Lcu
        .byte   2, 0x23, 0              // DW_OP_plus_uconst 0
        .uleb128 7
        .string "high"
        .4byte  .Lint - .Lcu
        .byte   2, 0x23, 2
        .byte   0
.Lsetup:
        .uleb128 6
        .string "setup"
        .byte   6
        .uleb128 8
        .string "mode"
        .4byte  .Luint - .Lcu
        .byte   2, 13, 3                // 2-byte unit, 13 bits from its top, 3 bits
        .byte   2, 0x23, 0
        .uleb128 8
        .string "flags"
        .4byte  .Luint - .Lcu
        .byte   2, 8, 5
        .byte   2, 0x23, 0
        .uleb128 7
        .string "range"
        .4byte  .Lrange - .Lcu
        .byte   2, 0x23, 2
        .byte   0
.Lpointer:
        .uleb128 9
        .byte   2
        .4byte  .Luchar - .Lcu
.Lenum:
        .uleb128 10
        .string "state"
        .byte   2
        .uleb128 11
        .string "IDLE"
        .byte   0
        .uleb128 11
        .string "RUNNING"
        .byte   1
        .uleb128 11
        .string "DONE"
        .byte   2
        .byte   0
        .uleb128 3
        .string "level"
        .4byte  .Lint - .Lcu
        .byte   1
        .byte   5, 0x03                 // DW_OP_addr
        .4byte  level
        .uleb128 3
        .string "buffer"
        .4byte  .Larray - .Lcu
        .byte   1
        .byte   5, 0x03
        .4byte  buffer
        .uleb128 3
        .string "setup"
        .4byte  .Lsetup - .Lcu
        .byte   1
        .byte   5, 0x03
        .4byte  setup
        .uleb128 3
        .string "cursor"
        .4byte  .Lpointer - .Lcu
        .byte   1
        .byte   5, 0x03
        .4byte  cursor
        .uleb128 3
        .string "state"
        .4byte  .Lenum - .Lcu
        .byte   1
        .byte   5, 0x03
        .4byte  state
        .uleb128 12
        .string "tally"
        .byte   1
        .4byte  tally
        .4byte  .Lend_tally
        .byte   2, 0x7f, 0              // frame base: DW_OP_breg15 0 (SP)
        .uleb128 13
        .string "count"
        .4byte  .Lint - .Lcu
        .byte   2, 0x91, 2              // DW_OP_fbreg 2
        .byte   0                       // end of tally's children
        .byte   0                       // end of the unit's children
.Lcu_end:
