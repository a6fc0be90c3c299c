// Two C arrays for the C-watch benchmark, added to the sample program: with
// both expanded the tree shows 200 elements (the program library lists at
// most 100 elements of an array). Debugging entries written by hand as in
// the sample's vars.S:
//
//     int low[100];
//     int high[100];

        .data
        .global low
        .type   low, @object
low:    .space  200
        .size   low, 200
        .global high
        .type   high, @object
high:   .space  200
        .size   high, 200

        .section .debug_abbrev,"",@progbits
.Labbrev:
        .uleb128 1, 0x11, 1             // compile unit
        .uleb128 0x03, 0x08             //  name: string
        .uleb128 0, 0
        .uleb128 2, 0x24, 0             // base type
        .uleb128 0x03, 0x08, 0x3e, 0x0b, 0x0b, 0x0b   // name, encoding, byte size
        .uleb128 0, 0
        .uleb128 3, 0x01, 1             // array type
        .uleb128 0x49, 0x13
        .uleb128 0, 0
        .uleb128 4, 0x21, 0             // subrange
        .uleb128 0x2f, 0x0b             //  upper bound: data1
        .uleb128 0, 0
        .uleb128 5, 0x34, 0             // global variable
        .uleb128 0x03, 0x08, 0x49, 0x13, 0x3f, 0x0c, 0x02, 0x0a  // name, type, external, location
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
        .string "tables.c"
.Lint:
        .uleb128 2
        .string "int"
        .byte   0x05, 2
.Larray:
        .uleb128 3
        .4byte  .Lint - .Lcu
        .uleb128 4
        .byte   99                      // [0..99]
        .byte   0
        .uleb128 5
        .string "low"
        .4byte  .Larray - .Lcu
        .byte   1
        .byte   5, 0x03
        .4byte  low
        .uleb128 5
        .string "high"
        .4byte  .Larray - .Lcu
        .byte   1
        .byte   5, 0x03
        .4byte  high
        .byte   0
.Lcu_end:
