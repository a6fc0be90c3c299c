// The DWARF 2/3 codes that the debugging-information readers and writers
// use (tags, attributes, base-type encodings, forms, location operations,
// line-program opcodes), in one place. The values are the standard ones.
#pragma once

#include <cstdint>

// Tags
inline constexpr uint32_t DW_TAG_array_type = 0x01;
inline constexpr uint32_t DW_TAG_class_type = 0x02;
inline constexpr uint32_t DW_TAG_enumeration_type = 0x04;
inline constexpr uint32_t DW_TAG_formal_parameter = 0x05;
inline constexpr uint32_t DW_TAG_lexical_block = 0x0B;
inline constexpr uint32_t DW_TAG_member = 0x0D;
inline constexpr uint32_t DW_TAG_pointer_type = 0x0F;
inline constexpr uint32_t DW_TAG_reference_type = 0x10;
inline constexpr uint32_t DW_TAG_compile_unit = 0x11;
inline constexpr uint32_t DW_TAG_structure_type = 0x13;
inline constexpr uint32_t DW_TAG_subroutine_type = 0x15;
inline constexpr uint32_t DW_TAG_typedef = 0x16;
inline constexpr uint32_t DW_TAG_union_type = 0x17;
// Usually describes one dimension of an array as a child of the array's entry, so a
// two-dimensional array has two.
inline constexpr uint32_t DW_TAG_subrange_type = 0x21;
inline constexpr uint32_t DW_TAG_base_type = 0x24;
inline constexpr uint32_t DW_TAG_const_type = 0x26;
inline constexpr uint32_t DW_TAG_enumerator = 0x28;
inline constexpr uint32_t DW_TAG_subprogram = 0x2E;
inline constexpr uint32_t DW_TAG_variable = 0x34;
inline constexpr uint32_t DW_TAG_volatile_type = 0x35;
inline constexpr uint32_t DW_TAG_unspecified_type = 0x3B;

// Attributes
inline constexpr uint32_t DW_AT_location = 0x02;
inline constexpr uint32_t DW_AT_name = 0x03;
inline constexpr uint32_t DW_AT_ordering = 0x09;
inline constexpr uint32_t DW_AT_byte_size = 0x0B;
// In DWARF 2 and 3 this counts from the most significant bit of the storage unit, so a
// little-endian reader converts it: a 3-bit field with offset 27 in a 4-byte unit starts at bit 32
// - 27 - 3 = 2.
inline constexpr uint32_t DW_AT_bit_offset = 0x0C;
inline constexpr uint32_t DW_AT_bit_size = 0x0D;
inline constexpr uint32_t DW_AT_stmt_list = 0x10;
inline constexpr uint32_t DW_AT_low_pc = 0x11;
// In DWARF 2 and 3 this is the address just past the last byte of code, so the size is high_pc -
// low_pc.
inline constexpr uint32_t DW_AT_high_pc = 0x12;
inline constexpr uint32_t DW_AT_language = 0x13;
inline constexpr uint32_t DW_AT_visibility = 0x17;
inline constexpr uint32_t DW_AT_string_length = 0x19;
inline constexpr uint32_t DW_AT_comp_dir = 0x1B;
inline constexpr uint32_t DW_AT_const_value = 0x1C;
inline constexpr uint32_t DW_AT_inline = 0x20;
inline constexpr uint32_t DW_AT_producer = 0x25;
// The last valid index, not the count: int a[10] has 9 here.
inline constexpr uint32_t DW_AT_upper_bound = 0x2F;
inline constexpr uint32_t DW_AT_return_addr = 0x2A;
// Refers to the entry that holds what the copies of an inlined function share, such as its name,
// so a reader follows it when those are absent.
inline constexpr uint32_t DW_AT_abstract_origin = 0x31;
inline constexpr uint32_t DW_AT_accessibility = 0x32;
inline constexpr uint32_t DW_AT_calling_convention = 0x36;
// DWARF 2 gives a location expression here, run with the structure's address already on the stack;
// DWARF 3 also allows a plain constant offset.
inline constexpr uint32_t DW_AT_data_member_location = 0x38;
inline constexpr uint32_t DW_AT_discr_list = 0x3D;
inline constexpr uint32_t DW_AT_encoding = 0x3E;
inline constexpr uint32_t DW_AT_external = 0x3F;
// The base that DW_OP_fbreg offsets are added to, so locals placed that way cannot be found
// without evaluating it.
inline constexpr uint32_t DW_AT_frame_base = 0x40;
inline constexpr uint32_t DW_AT_identifier_case = 0x42;
inline constexpr uint32_t DW_AT_macro_info = 0x43;
inline constexpr uint32_t DW_AT_segment = 0x46;
// Links a definition to an earlier declaration; attributes given there, such as the name, need not
// be repeated.
inline constexpr uint32_t DW_AT_specification = 0x47;
inline constexpr uint32_t DW_AT_static_link = 0x48;
inline constexpr uint32_t DW_AT_type = 0x49;
inline constexpr uint32_t DW_AT_use_location = 0x4A;
inline constexpr uint32_t DW_AT_virtuality = 0x4C;
inline constexpr uint32_t DW_AT_vtable_elem_location = 0x4D;
inline constexpr uint32_t DW_AT_entry_pc = 0x52;
inline constexpr uint32_t DW_AT_ranges = 0x55;
inline constexpr uint32_t DW_AT_decimal_sign = 0x5E;
inline constexpr uint32_t DW_AT_endianity = 0x65;

// Base type encodings
inline constexpr uint32_t DW_ATE_address = 0x01;
inline constexpr uint32_t DW_ATE_boolean = 0x02;
inline constexpr uint32_t DW_ATE_float = 0x04;
inline constexpr uint32_t DW_ATE_signed = 0x05;
inline constexpr uint32_t DW_ATE_signed_char = 0x06;
inline constexpr uint32_t DW_ATE_unsigned = 0x07;
inline constexpr uint32_t DW_ATE_unsigned_char = 0x08;

// Languages
inline constexpr uint32_t DW_LANG_C89 = 0x01;
inline constexpr uint32_t DW_LANG_C = 0x02;
inline constexpr uint32_t DW_LANG_C_plus_plus = 0x04;

// Forms
inline constexpr uint32_t DW_FORM_addr = 0x01;
// The digit in a block form is the width of the length in front of the data, not the size of the
// data.
inline constexpr uint32_t DW_FORM_block2 = 0x03;
inline constexpr uint32_t DW_FORM_block4 = 0x04;
inline constexpr uint32_t DW_FORM_data2 = 0x05;
inline constexpr uint32_t DW_FORM_data4 = 0x06;
inline constexpr uint32_t DW_FORM_data8 = 0x07;
inline constexpr uint32_t DW_FORM_string = 0x08;
inline constexpr uint32_t DW_FORM_block = 0x09;
inline constexpr uint32_t DW_FORM_block1 = 0x0A;
inline constexpr uint32_t DW_FORM_data1 = 0x0B;
inline constexpr uint32_t DW_FORM_flag = 0x0C;
inline constexpr uint32_t DW_FORM_sdata = 0x0D;
inline constexpr uint32_t DW_FORM_strp = 0x0E;
inline constexpr uint32_t DW_FORM_udata = 0x0F;
inline constexpr uint32_t DW_FORM_ref_addr = 0x10;
// ref1 to ref_udata count from the start of the containing unit, while DW_FORM_ref_addr counts
// from the start of .debug_info and can cross units.
inline constexpr uint32_t DW_FORM_ref1 = 0x11;
inline constexpr uint32_t DW_FORM_ref2 = 0x12;
inline constexpr uint32_t DW_FORM_ref4 = 0x13;
inline constexpr uint32_t DW_FORM_ref8 = 0x14;
inline constexpr uint32_t DW_FORM_ref_udata = 0x15;
inline constexpr uint32_t DW_FORM_indirect = 0x16;

// Location operations (DW_OP_lit0 + n, DW_OP_reg0 + n and DW_OP_breg0 + n for
// n = 0 to 31)
inline constexpr uint8_t DW_OP_addr = 0x03;
inline constexpr uint8_t DW_OP_deref = 0x06;
inline constexpr uint8_t DW_OP_const1u = 0x08;
inline constexpr uint8_t DW_OP_const1s = 0x09;
inline constexpr uint8_t DW_OP_const2u = 0x0A;
inline constexpr uint8_t DW_OP_const2s = 0x0B;
inline constexpr uint8_t DW_OP_const4u = 0x0C;
inline constexpr uint8_t DW_OP_const4s = 0x0D;
inline constexpr uint8_t DW_OP_const8u = 0x0E;
inline constexpr uint8_t DW_OP_const8s = 0x0F;
inline constexpr uint8_t DW_OP_constu = 0x10;
inline constexpr uint8_t DW_OP_consts = 0x11;
inline constexpr uint8_t DW_OP_dup = 0x12;
inline constexpr uint8_t DW_OP_drop = 0x13;
inline constexpr uint8_t DW_OP_over = 0x14;
// Takes a 1-byte index from the top of the stack: 0 acts as DW_OP_dup and 1 as DW_OP_over.
inline constexpr uint8_t DW_OP_pick = 0x15;
inline constexpr uint8_t DW_OP_swap = 0x16;
inline constexpr uint8_t DW_OP_rot = 0x17;
inline constexpr uint8_t DW_OP_xderef = 0x18;
inline constexpr uint8_t DW_OP_abs = 0x19;
inline constexpr uint8_t DW_OP_and = 0x1A;
inline constexpr uint8_t DW_OP_div = 0x1B;
// Order matters: the top is subtracted from the entry below it, so pushing 7 then 3 leaves 4.
inline constexpr uint8_t DW_OP_minus = 0x1C;
inline constexpr uint8_t DW_OP_mod = 0x1D;
inline constexpr uint8_t DW_OP_mul = 0x1E;
inline constexpr uint8_t DW_OP_neg = 0x1F;
inline constexpr uint8_t DW_OP_not = 0x20;
inline constexpr uint8_t DW_OP_or = 0x21;
inline constexpr uint8_t DW_OP_plus = 0x22;
inline constexpr uint8_t DW_OP_plus_uconst = 0x23;
inline constexpr uint8_t DW_OP_shl = 0x24;
inline constexpr uint8_t DW_OP_shr = 0x25;
inline constexpr uint8_t DW_OP_shra = 0x26;
inline constexpr uint8_t DW_OP_xor = 0x27;
// Pops the top and jumps if it is not zero; the signed 2-byte distance counts from the byte after
// the operand.
inline constexpr uint8_t DW_OP_bra = 0x28;
inline constexpr uint8_t DW_OP_eq = 0x29;
inline constexpr uint8_t DW_OP_ge = 0x2A;
inline constexpr uint8_t DW_OP_gt = 0x2B;
inline constexpr uint8_t DW_OP_le = 0x2C;
inline constexpr uint8_t DW_OP_lt = 0x2D;
inline constexpr uint8_t DW_OP_ne = 0x2E;
inline constexpr uint8_t DW_OP_skip = 0x2F;
// The value is in the opcode itself: 0x35 pushes 0x35 - 0x30 = 5, with no operand bytes.
inline constexpr uint8_t DW_OP_lit0 = 0x30;
inline constexpr uint8_t DW_OP_lit31 = 0x4F;
// The object is in the register itself, whereas the breg operations push the register's contents
// plus a signed LEB128 offset.
inline constexpr uint8_t DW_OP_reg0 = 0x50;
inline constexpr uint8_t DW_OP_reg31 = 0x6F;
inline constexpr uint8_t DW_OP_breg0 = 0x70;
inline constexpr uint8_t DW_OP_breg31 = 0x8F;
inline constexpr uint8_t DW_OP_regx = 0x90;
inline constexpr uint8_t DW_OP_fbreg = 0x91;
inline constexpr uint8_t DW_OP_bregx = 0x92;
inline constexpr uint8_t DW_OP_piece = 0x93;
inline constexpr uint8_t DW_OP_deref_size = 0x94;
inline constexpr uint8_t DW_OP_xderef_size = 0x95;
inline constexpr uint8_t DW_OP_nop = 0x96;
inline constexpr uint8_t DW_OP_push_object_address = 0x97;
inline constexpr uint8_t DW_OP_call2 = 0x98;
inline constexpr uint8_t DW_OP_call4 = 0x99;
inline constexpr uint8_t DW_OP_call_ref = 0x9A;
inline constexpr uint8_t DW_OP_form_tls_address = 0x9B;
inline constexpr uint8_t DW_OP_call_frame_cfa = 0x9C;
inline constexpr uint8_t DW_OP_bit_piece = 0x9D;

// Line-program opcodes: standard, and extended (after a 0 and a length)
inline constexpr uint8_t DW_LNS_copy = 0x01;
// The operand counts minimum instruction lengths, not bytes: 3 with a length of 2 advances the
// address by 6.
inline constexpr uint8_t DW_LNS_advance_pc = 0x02;
inline constexpr uint8_t DW_LNS_advance_line = 0x03;
inline constexpr uint8_t DW_LNS_set_file = 0x04;
// Extended opcodes have their own numbering, so this shares 0x01 with DW_LNS_copy; only the
// leading 0 byte and length tell them apart. Its row marks the address just past the sequence.
inline constexpr uint8_t DW_LNE_end_sequence = 0x01;
// The length before it counts the opcode too, so a 4-byte address has a length of 5.
inline constexpr uint8_t DW_LNE_set_address = 0x02;
