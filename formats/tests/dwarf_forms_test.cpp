// The sizes of DWARF attribute values by form, and DW_FORM_indirect chains.
#include "formats/dwarf_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/dwarf_codes.h"

using namespace std::string_literals;

namespace {

TEST(SkipDwarfValue, PassesOverEachFormAtItsSize) {
  // The `s` literals keep embedded NULs in the length. Bytes after the value show that the skip
  // stops where it should. In the "block" row, 81 00 is a two-byte LEB128 length of 1, so three
  // bytes are passed over. In "indirect naming indirect", 16 16 05 are three form codes ending in
  // data2, and its two bytes bring the total to 5.
  struct Case {
    const char* what;
    uint64_t form;
    std::string bytes;  // the value, then whatever follows it
    bool ok;
    size_t length;  // bytes passed over
  } cases[] = {
      {"addr at the address size", DW_FORM_addr, "\x01\x02\x03\x04\x05"s, true, 4},
      {"ref_addr at its own size", DW_FORM_ref_addr, "\x01\x02\x03\x04\x05"s, true, 2},
      {"block1", DW_FORM_block1, "\x02\xAA\xBB\xCC"s, true, 3},
      {"block2", DW_FORM_block2, "\x01\x00\xAA\xCC"s, true, 3},
      {"block4", DW_FORM_block4, "\x01\x00\x00\x00\xAA\xCC"s, true, 5},
      {"block", DW_FORM_block, "\x81\x00\xAA"s, true, 3},
      {"block past the end", DW_FORM_block, "\x7F\xAA"s, false, 0},
      {"data1", DW_FORM_data1, "\x01\xCC"s, true, 1},
      {"flag", DW_FORM_flag, "\x01\xCC"s, true, 1},
      {"data2", DW_FORM_data2, "\x01\x02\xCC"s, true, 2},
      {"strp", DW_FORM_strp, "\x01\x02\x03\x04\xCC"s, true, 4},
      {"ref8", DW_FORM_ref8, "12345678\xCC"s, true, 8},
      {"sdata", DW_FORM_sdata, "\xFF\x7F\xCC"s, true, 2},
      {"ref_udata", DW_FORM_ref_udata, "\x81\x01\xCC"s, true, 2},
      {"string", DW_FORM_string, "ab\0\xCC"s, true, 3},
      {"string without its end", DW_FORM_string, "ab"s, false, 0},
      {"indirect", DW_FORM_indirect, "\x0B\x01\xCC"s, true, 2},
      {"indirect naming indirect", DW_FORM_indirect, "\x16\x16\x05\x01\x02\xCC"s, true, 5},
      {"indirect cut short", DW_FORM_indirect, "\x16\x16"s, false, 0},
      {"a form of unknown size", 0x19, "\x01"s, false, 0},
      {"indirect naming an unknown form", DW_FORM_indirect, "\x19\x01"s, false, 0},
  };
  for (const Case& c : cases) {
    formats::ByteCursor cur(c.bytes.data(), c.bytes.size());
    // An address size of 4 and a ref_addr size of 2 differ on purpose, so that mixing them up
    // shows in the first two rows.
    EXPECT_EQ(formats::SkipDwarfValue(cur, c.form, 4, 2), c.ok) << c.what;
    // The offset after a failure is not checked; the 0 in those rows is a filler.
    if (c.ok) {
      EXPECT_EQ(cur.Offset(), c.length) << c.what;
    }
  }
}

TEST(ResolveDwarfForm, FollowsIndirectionsToTheValue) {
  const std::string bytes = "\x16\x16\x0F\x2A"s;
  formats::ByteCursor cur(bytes.data(), bytes.size());
  // The form codes 16, 16 and 0F are consumed, leaving the cursor on the value 2A.
  EXPECT_EQ(formats::ResolveDwarfForm(cur, DW_FORM_indirect), DW_FORM_udata);
  EXPECT_EQ(cur.Offset(), 3u);
  formats::ByteCursor plain(bytes.data(), bytes.size());
  // A form other than DW_FORM_indirect is returned as it is, with nothing read.
  EXPECT_EQ(formats::ResolveDwarfForm(plain, DW_FORM_data4), DW_FORM_data4);
  EXPECT_EQ(plain.Offset(), 0u);
}

}  // namespace
