// The DWARF 2/3 codes the debugging-information readers use (tags,
// attributes, forms). The values are the standard ones.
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
inline constexpr uint32_t DW_AT_bit_offset = 0x0C;
inline constexpr uint32_t DW_AT_bit_size = 0x0D;
inline constexpr uint32_t DW_AT_stmt_list = 0x10;
inline constexpr uint32_t DW_AT_low_pc = 0x11;
inline constexpr uint32_t DW_AT_high_pc = 0x12;
inline constexpr uint32_t DW_AT_language = 0x13;
inline constexpr uint32_t DW_AT_visibility = 0x17;
inline constexpr uint32_t DW_AT_string_length = 0x19;
inline constexpr uint32_t DW_AT_const_value = 0x1C;
inline constexpr uint32_t DW_AT_inline = 0x20;
inline constexpr uint32_t DW_AT_upper_bound = 0x2F;
inline constexpr uint32_t DW_AT_return_addr = 0x2A;
inline constexpr uint32_t DW_AT_accessibility = 0x32;
inline constexpr uint32_t DW_AT_calling_convention = 0x36;
inline constexpr uint32_t DW_AT_data_member_location = 0x38;
inline constexpr uint32_t DW_AT_discr_list = 0x3D;
inline constexpr uint32_t DW_AT_encoding = 0x3E;
inline constexpr uint32_t DW_AT_external = 0x3F;
inline constexpr uint32_t DW_AT_frame_base = 0x40;
inline constexpr uint32_t DW_AT_identifier_case = 0x42;
inline constexpr uint32_t DW_AT_macro_info = 0x43;
inline constexpr uint32_t DW_AT_segment = 0x46;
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

// Forms
inline constexpr uint32_t DW_FORM_addr = 0x01;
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
inline constexpr uint32_t DW_FORM_ref1 = 0x11;
inline constexpr uint32_t DW_FORM_ref2 = 0x12;
inline constexpr uint32_t DW_FORM_ref4 = 0x13;
inline constexpr uint32_t DW_FORM_ref8 = 0x14;
inline constexpr uint32_t DW_FORM_ref_udata = 0x15;
inline constexpr uint32_t DW_FORM_indirect = 0x16;
