// The tag tables of the entry tree: names, classes, and the names of the
// constant values of some attributes.
#include <cstddef>

#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/pd_var.h"

namespace {

// Answers look-ups on DWARF codes from constant tables: a tag's name and class, and the name of an
// attribute's constant value. GetTagName and GetTagClass share FindTag over kTags, so a tag
// missing there is unknown to both. GetConstantName goes through two levels, first the attribute's
// row in kAttributeValues, then that row's own list of values. The tables are built at compile
// time and never change, so the look-ups need no set-up and may run in any order.
struct TagRow {
  uint32_t code;
  const char* name;
  // Signed, since the class of an unlisted tag is negative. Different tags share a class:
  // DW_TAG_pointer_type and DW_TAG_subrange_type are kTagMember like DW_TAG_member, so code that
  // must tell them apart has to compare the tag itself.
  int32_t type;
};

// Every tag of DWARF 3 with its class; codes not listed are unknown (-200).
constexpr TagRow kTags[] = {
    {0x01, "DW_TAG_array_type", kTagModifier},
    {0x02, "DW_TAG_class_type", kTagComposite},
    {0x03, "DW_TAG_entry_point", kTagSubprogram},
    {0x04, "DW_TAG_enumeration_type", kTagValueType},
    {0x05, "DW_TAG_formal_parameter", kTagVariable},
    {0x08, "DW_TAG_imported_declaration", kTagNotImplemented},
    {0x0A, "DW_TAG_label", kTagPassedOver},
    {0x0B, "DW_TAG_lexical_block", kTagScope},
    {0x0D, "DW_TAG_member", kTagMember},
    {0x0F, "DW_TAG_pointer_type", kTagMember},
    {0x10, "DW_TAG_reference_type", kTagModifier},
    {0x11, "DW_TAG_compile_unit", kTagUnit},
    {0x12, "DW_TAG_string_type", kTagNotExpected},
    {0x13, "DW_TAG_structure_type", kTagComposite},
    {0x15, "DW_TAG_subroutine_type", kTagValueType},
    {0x16, "DW_TAG_typedef", kTagModifier},
    {0x17, "DW_TAG_union_type", kTagComposite},
    {0x18, "DW_TAG_unspecified_parameters", kTagPassedOver},
    {0x19, "DW_TAG_variant", kTagNotExpected},
    {0x1A, "DW_TAG_common_block", kTagNotExpected},
    {0x1B, "DW_TAG_common_inclusion", kTagNotExpected},
    {0x1C, "DW_TAG_inheritance", kTagPassedOver},
    {0x1D, "DW_TAG_inlined_subroutine", kTagScope},
    {0x1E, "DW_TAG_module", kTagNotExpected},
    {0x1F, "DW_TAG_ptr_to_member_type", kTagNotImplemented},
    {0x20, "DW_TAG_set_type", kTagNotExpected},
    {0x21, "DW_TAG_subrange_type", kTagMember},
    {0x22, "DW_TAG_with_stmt", kTagNotExpected},
    {0x23, "DW_TAG_access_declaration", kTagPassedOver},
    {0x24, "DW_TAG_base_type", kTagValueType},
    {0x25, "DW_TAG_catch_block", kTagScope},
    {0x26, "DW_TAG_const_type", kTagModifier},
    {0x27, "DW_TAG_constant", kTagNotExpected},
    {0x28, "DW_TAG_enumerator", kTagPassedOver},
    {0x29, "DW_TAG_file_type", kTagNotExpected},
    {0x2A, "DW_TAG_friend", kTagPassedOver},
    {0x2B, "DW_TAG_namelist", kTagNotExpected},
    {0x2C, "DW_TAG_namelist_item", kTagNotExpected},
    {0x2D, "DW_TAG_packed_type", kTagNotExpected},
    {0x2E, "DW_TAG_subprogram", kTagSubprogram},
    {0x2F, "DW_TAG_template_type_parameter", kTagNotImplemented},
    {0x30, "DW_TAG_template_value_parameter", kTagNotImplemented},
    {0x31, "DW_TAG_thrown_type", kTagPassedOver},
    {0x32, "DW_TAG_try_block", kTagScope},
    {0x33, "DW_TAG_variant_part", kTagNotExpected},
    {0x34, "DW_TAG_variable", kTagVariable},
    {0x35, "DW_TAG_volatile_type", kTagModifier},
    {0x36, "DW_TAG_dwarf_procedure", kTagPassedOver},
    {0x37, "DW_TAG_restrict_type", kTagModifier},
    {0x38, "DW_TAG_interface_type", kTagNotExpected},
    {0x39, "DW_TAG_namespace", kTagScope},
    {0x3A, "DW_TAG_imported_module", kTagNotImplemented},
    {0x3B, "DW_TAG_unspecified_type", kTagValueType},
    {0x3C, "DW_TAG_partial_unit", kTagUnit},
    {0x3D, "DW_TAG_imported_unit", kTagPassedOver},
    {0x3F, "DW_TAG_condition", kTagNotExpected},
    {0x40, "DW_TAG_shared_type", kTagNotExpected},
};

// Compares codes instead of indexing, so gaps in the numbering such as 0x06 need no filler rows
// and the order of the rows does not matter. The result points into the constant table and stays
// valid for the whole run; null stands for an unlisted code.
const TagRow* FindTag(uint32_t code) {
  for (const TagRow& row : kTags)
    if (row.code == code) return &row;
  return nullptr;
}

// One value of an attribute and its name. The value is stored rather than implied by position,
// since some lists start at 0 and others at 1.
struct ValueName {
  uint32_t value;
  const char* name;
};

constexpr ValueName kOrdering[] = {{0, "DW_ORD_row_major"}, {1, "DW_ORD_col_major"}};
constexpr ValueName kLanguage[] = {
    {0x01, "DW_LANG_C89"},
    {0x02, "DW_LANG_C"},
    {0x03, "DW_LANG_Ada83"},
    {0x04, "DW_LANG_C_plus_plus"},
    {0x05, "DW_LANG_Cobol74"},
    {0x06, "DW_LANG_Cobol85"},
    {0x07, "DW_LANG_Fortran77"},
    {0x08, "DW_LANG_Fortran90"},
    {0x09, "DW_LANG_Pascal83"},
    {0x0A, "DW_LANG_Modula2"},
    {0x0B, "DW_LANG_Java"},
    {0x0C, "DW_LANG_C99"},
    {0x0D, "DW_LANG_Ada95"},
    {0x0E, "DW_LANG_Fortran95"},
    {0x0F, "DW_LANG_PLI"},
    {0x10, "DW_LANG_ObjC"},
    {0x11, "DW_LANG_ObjC_plus_plus"},
    {0x12, "DW_LANG_UPC"},
    {0x13, "DW_LANG_D"},
};
// There is no row for 0, so a zero value gets the attribute's fallback text and not a name.
constexpr ValueName kVisibility[] = {
    {1, "DW_VIS_local"}, {2, "DW_VIS_exported"}, {3, "DW_VIS_qualified"}};
constexpr ValueName kInline[] = {{0, "DW_INL_not_inlined"},
                                 {1, "DW_INL_inlined"},
                                 {2, "DW_INL_declared_not_inlined"},
                                 {3, "DW_INL_declared_inlined"}};
constexpr ValueName kAccessibility[] = {
    {1, "DW_ACCESS_public"}, {2, "DW_ACCESS_protected"}, {3, "DW_ACCESS_private"}};
constexpr ValueName kCallingConvention[] = {
    {1, "DW_CC_normal"}, {2, "DW_CC_program"}, {3, "DW_CC_nocall"}};
constexpr ValueName kDiscrList[] = {{0, "DW_DSC_label"}, {1, "DW_DSC_range"}};
// The rows run from 0x00 to 0x0F without a gap; codes from 0x10 up get the fallback text.
constexpr ValueName kEncoding[] = {
    {0x00, "DW_ATE_void"},           {0x01, "DW_ATE_address"},
    {0x02, "DW_ATE_boolean"},        {0x03, "DW_ATE_complex_float"},
    {0x04, "DW_ATE_float"},          {0x05, "DW_ATE_signed"},
    {0x06, "DW_ATE_signed_char"},    {0x07, "DW_ATE_unsigned"},
    {0x08, "DW_ATE_unsigned_char"},  {0x09, "DW_ATE_imaginary_float"},
    {0x0A, "DW_ATE_packed_decimal"}, {0x0B, "DW_ATE_numeric_string"},
    {0x0C, "DW_ATE_edited"},         {0x0D, "DW_ATE_signed_fixed"},
    {0x0E, "DW_ATE_unsigned_fixed"}, {0x0F, "DW_ATE_decimal_float"},
};
constexpr ValueName kIdentifierCase[] = {{0, "DW_ID_case_sensitive"},
                                         {1, "DW_ID_up_case"},
                                         {2, "DW_ID_down_case"},
                                         {3, "DW_ID_case_insensitive"}};
constexpr ValueName kVirtuality[] = {
    {0, "DW_VIRTUALITY_none"}, {1, "DW_VIRTUALITY_virtual"}, {2, "DW_VIRTUALITY_pure_virtual"}};
constexpr ValueName kDecimalSign[] = {{1, "DW_DS_unsigned"},
                                      {2, "DW_DS_leading_overpunch"},
                                      {3, "DW_DS_trailing_overpunch"},
                                      {4, "DW_DS_leading_separate"},
                                      {5, "DW_DS_trailing_separate"}};
constexpr ValueName kEndianity[] = {{0, "DW_END_default"}, {1, "DW_END_big"}, {2, "DW_END_little"}};

// Ties an attribute to its list of values. The pointer and the count travel together because the
// lists differ in length and a plain pointer no longer knows its array's size.
struct AttributeValues {
  uint32_t attribute;
  const ValueName* names;
  size_t count;
  // Returned when the attribute has a list but the value is not in it.
  const char* unknown;
};

// std::size is applied to the array itself, before it decays to the stored pointer, so the count
// follows the list when a row is added. The argument must be an array; a pointer would not
// compile.
#define PD_VALUES(attr, table, unknown) \
  { attr, table, std::size(table), unknown }
// A new list takes effect only once it has a row here. GetConstantName uses the first row that
// carries the attribute, so a second row for the same one would never be reached.
constexpr AttributeValues kAttributeValues[] = {
    PD_VALUES(DW_AT_ordering, kOrdering, "Unknown DW_ORD_???"),
    PD_VALUES(DW_AT_language, kLanguage, "Unknown DW_LANG_???"),
    PD_VALUES(DW_AT_visibility, kVisibility, "Unknown DW_VIS_???"),
    PD_VALUES(DW_AT_inline, kInline, "Unknown DW_INL_???"),
    PD_VALUES(DW_AT_accessibility, kAccessibility, "Unknown DW_ACCESS_???"),
    PD_VALUES(DW_AT_calling_convention, kCallingConvention, "Unknown DW_CC_???"),
    PD_VALUES(DW_AT_discr_list, kDiscrList, "Unknown DW_DSC_???"),
    PD_VALUES(DW_AT_encoding, kEncoding, "Unknown DW_ATE_???"),
    PD_VALUES(DW_AT_identifier_case, kIdentifierCase, "Unknown DW_ID_???"),
    PD_VALUES(DW_AT_virtuality, kVirtuality, "Unknown DW_VIRTUALITY_???"),
    PD_VALUES(DW_AT_decimal_sign, kDecimalSign, "Unknown DW_DS_???"),
    PD_VALUES(DW_AT_endianity, kEndianity, "Unknown DW_END_???"),
};
#undef PD_VALUES

}  // namespace

// An unlisted tag is spelt with its number, so 0x3E gives "Unknown DW_TAG_ 0x3E" and the caller
// has text to show either way.
std::string GetTagName(uint32_t tag) {
  const TagRow* row = FindTag(tag);
  return row ? row->name : PdFormat("Unknown DW_TAG_ 0x%02X", tag);
}

// An unlisted tag gets kTagUnknown, so the caller receives a class for whatever code an entry
// carries and needs no null test.
int32_t GetTagClass(uint32_t tag) {
  const TagRow* row = FindTag(tag);
  return row ? row->type : kTagUnknown;
}

const char* GetConstantName(uint32_t attribute, uint32_t value) {
  for (const AttributeValues& a : kAttributeValues) {
    if (a.attribute != attribute) continue;
    for (size_t i = 0; i < a.count; ++i)
      if (a.names[i].value == value) return a.names[i].name;
    // Returns at once instead of trying further rows, so an unlisted value of a listed attribute
    // does not end in null.
    return a.unknown;
  }
  return nullptr;
}
