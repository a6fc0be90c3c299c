// The entry tree on hand-written abbreviations and entries: the attribute
// forms, the slots, the abbreviation look-up, the unit walk, type links,
// byte sizes, the walk itself and the base target operations.
#include "debugger/program/dwarf/pd_var.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/tests/dwarf_fixtures.h"

namespace {

// Builds small ELF images in memory, loads them with CPdVar and compares the resulting entry tree
// with positions and values worked out by hand. AbbrevTable and InfoUnit make the section bytes,
// Tree wraps them into an image and loads it, and At turns an offset in ".debug_info" into an
// entry. The unit header takes 11 bytes, so a unit's first entry sits at offset 11, and an entry
// without attributes is one byte long. Here must be read just before an entry is written, and the
// entry's values must follow the order of its abbreviation, because the data does not name them.
constexpr uint32_t DW_FORM_flag_present = 0x19;  // DWARF 4: unknown here
constexpr uint32_t DW_AT_sibling = 0x01;

// An image with the given DWARF sections (and a data segment at 0x100).
struct Tree {
  // An empty string leaves its section out of the image, which is how the tests on missing
  // sections are made. The constructor does not assert on the load: it keeps the result and the
  // message, so that a test may expect a failure.
  Tree(const std::string& info, const std::string& abbrev, const std::string& str = "",
       const std::string& data = "") {
    std::vector<TestSection> sections;
    if (!data.empty()) sections.push_back({".data", data, 1, 3, 0x100});
    if (!info.empty()) sections.push_back({".debug_info", info});
    if (!abbrev.empty()) sections.push_back({".debug_abbrev", abbrev});
    if (!str.empty()) sections.push_back({".debug_str", str});
    image = BuildElf(sections);
    // Entry positions in CPdVar are offsets in the whole image, while the tests count from the
    // start of ".debug_info". This offset converts one into the other, so with an info_start of
    // 0x34 the first unit entry would have dPos 0x3F.
    info_start = SectionOffset(image, ".debug_info");
    loaded = var.Load(image.data(), static_cast<uint32_t>(image.size()), &error);
  }
  // The entry at an offset of ".debug_info".
  const PdTag* At(uint32_t offset) const { return var.GetTag(info_start + offset); }

  // The tree points into these bytes (UnitHeader returns an address inside them), so they must
  // outlive var. Declaring image before var has it destroyed after var.
  std::vector<uint8_t> image;
  CPdVar var;
  uint32_t info_start = 0;
  bool loaded = false;
  std::string error;
};

TEST(PdVarTest, EveryFormIsReadIntoItsKind) {
  // Attribute codes such as 0x41 or 0x5A serve here as plain slots for a form. The codes at the
  // end of the list matter by themselves: the same data4 or data8 form becomes a location list,
  // line, macro or range list pointer according to the attribute that carries it.
  const std::string abbrev = AbbrevTable({
      {1, DW_TAG_compile_unit, true, {{DW_AT_name, DW_FORM_string}, {DW_AT_low_pc, DW_FORM_addr}}},
      {2,
       DW_TAG_variable,
       false,
       {{0x40, DW_FORM_block1},  // frame_base
        {0x41, DW_FORM_block2},
        {0x42, DW_FORM_block4},
        {0x5A, DW_FORM_block},
        {0x44, DW_FORM_data1},
        {0x45, DW_FORM_data2},
        {DW_AT_byte_size, DW_FORM_data4},
        {DW_AT_const_value, DW_FORM_data8},
        {0x47, DW_FORM_sdata},
        {0x48, DW_FORM_udata},
        {DW_AT_external, DW_FORM_flag},
        {DW_AT_name, DW_FORM_strp},
        {0x50, DW_FORM_ref1},
        {0x51, DW_FORM_ref2},
        {0x52, DW_FORM_ref4},
        {0x53, DW_FORM_ref8},
        {0x54, DW_FORM_ref_udata},
        {0x56, DW_FORM_ref_addr},
        {0x57, DW_FORM_indirect},
        {DW_AT_location, DW_FORM_data4},
        {DW_AT_stmt_list, DW_FORM_data4},
        {DW_AT_macro_info, DW_FORM_data4},
        {DW_AT_ranges, DW_FORM_data8}}},
  });
  // Version 3 makes DW_FORM_ref_addr four bytes wide although addresses are two, so the U32(0x50)
  // below is its whole value.
  InfoUnit u(0, 3, 2);  // 2-byte addresses
  u.Body().Uleb(1).Str("unit").U16(0x8000);
  const uint32_t var = u.Here();
  u.Body().Uleb(2);
  // From here the values stand in the order of abbreviation 2. One value too many or too few would
  // shift those after it.
  u.Body().U8(2).U8(0xAA).U8(0xBB);
  u.Body().U16(1).U8(0xCC);
  u.Body().U32(0);
  u.Body().Uleb(3).Raw("xyz");
  // The data8 value is written as its low word 0x9ABCDEF0 and then its high word 0x11111111. The
  // high word is not zero, so taking the wrong half would show.
  u.Body().U8(0x81).U16(0x8182).U32(0x12345678).U32(0x9ABCDEF0).U32(0x11111111);
  u.Body().Sleb(-1).Uleb(300).U8(1).U32(5);
  u.Body().U8(0x10).U16(0x20).U32(0x2A).U32(0x30).U32(0).Uleb(0x40).U32(0x50);
  // An indirect value starts with the ULEB128 code of its real form, here data2, followed by a
  // value of that form. The attribute then reports data2 as its form, not indirect.
  u.Body().Uleb(DW_FORM_data2).U16(0x4242);
  u.Body().U32(0x60).U32(0x70).U32(0x80).U32(0x90).U32(0);
  // The first zero ends the children of the unit entry. The second is a spare null entry at the
  // end of the unit, which the load has to accept.
  u.Body().U8(0).U8(0);
  // The explicit length keeps the leading zeros, which would otherwise end the string at once. Ten
  // bytes are five zeros, "name" and its terminator, so the strp value 5 lands on the "n".
  Tree t(u.Data(), abbrev, std::string("\0\0\0\0\0name", 10));
  ASSERT_TRUE(t.loaded) << t.error;
  EXPECT_EQ(t.var.AddressSize(), 2u);
  const PdTag* cu = t.At(11);
  ASSERT_NE(cu, nullptr);
  EXPECT_TRUE(cu->Attr(DW_AT_low_pc).bAddress);
  EXPECT_EQ(cu->Attr(DW_AT_low_pc).dwValue, 0x8000u);
  EXPECT_EQ(t.var.GetString(cu->Attr(DW_AT_name)), "unit");

  const PdTag* v = t.At(var);
  ASSERT_NE(v, nullptr);
  // References ref1 to ref_udata count from the start of their unit and ref_addr from the start of
  // the section. This unit is the first one, so both bases are equal here; the test with two units
  // tells them apart. The targets are not entries, which shows that a reference is resolved
  // without looking at what it points to.
  const uint32_t unit = t.info_start;
  struct Case {
    uint32_t code;
    uint32_t form;
    uint32_t value;
    // A pointer to the flag that must be set, so that one loop can check attributes of different
    // kinds.
    const uint8_t PdAttr::*kind;
  } cases[] = {
      {0x44, DW_FORM_data1, 0x81, &PdAttr::bConstant},
      {0x45, DW_FORM_data2, 0x8182, &PdAttr::bConstant},
      {DW_AT_byte_size, DW_FORM_data4, 0x12345678, &PdAttr::bConstant},
      // data8 keeps its low 32 bits.
      {DW_AT_const_value, DW_FORM_data8, 0x9ABCDEF0, &PdAttr::bConstant},
      {0x47, DW_FORM_sdata, 0xFFFFFFFF, &PdAttr::bConstant},
      {0x48, DW_FORM_udata, 300, &PdAttr::bConstant},
      {DW_AT_external, DW_FORM_flag, 1, &PdAttr::bFlag},
      {0x50, DW_FORM_ref1, unit + 0x10, &PdAttr::bReference},
      {0x51, DW_FORM_ref2, unit + 0x20, &PdAttr::bReference},
      {0x52, DW_FORM_ref4, unit + 0x2A, &PdAttr::bReference},
      {0x53, DW_FORM_ref8, unit + 0x30, &PdAttr::bReference},
      {0x54, DW_FORM_ref_udata, unit + 0x40, &PdAttr::bReference},
      {0x56, DW_FORM_ref_addr, t.info_start + 0x50, &PdAttr::bReference},
      {0x57, DW_FORM_data2, 0x4242, &PdAttr::bConstant},
      {DW_AT_location, DW_FORM_data4, 0x60, &PdAttr::bLocListPtr},
      {DW_AT_stmt_list, DW_FORM_data4, 0x70, &PdAttr::bLinePtr},
      {DW_AT_macro_info, DW_FORM_data4, 0x80, &PdAttr::bMacPtr},
      {DW_AT_ranges, DW_FORM_data8, 0x90, &PdAttr::bRangeListPtr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const PdAttr& a = v->Attr(c.code);
    EXPECT_EQ(a.dwForm, c.form);
    EXPECT_EQ(a.dwValue, c.value);
    EXPECT_EQ(a.*c.kind, 1);
  }
  // The value -1 is stored as 0xFFFFFFFF with the same bConstant flag as an unsigned constant.
  // IsSigned is what tells a reader which of the two is meant.
  EXPECT_TRUE(v->Attr(0x47).IsSigned());
  EXPECT_FALSE(v->Attr(0x48).IsSigned());
  // DW_FORM_indirect: the value position is that of the form code.
  EXPECT_EQ(t.image[v->Attr(0x57).dwValuePos], DW_FORM_data2);

  const uint8_t expected[][3] = {{0xAA, 0xBB}, {0xCC}, {}, {'x', 'y', 'z'}};
  const uint32_t blocks[] = {0x40, 0x41, 0x42, 0x5A};
  // The rows of the expected table are filled up with zeros to three bytes, so the length decides
  // how many of them count. The third block is empty and must still be marked as a block.
  const uint32_t lengths[] = {2, 1, 0, 3};
  for (int i = 0; i < 4; ++i) {
    const PdAttr& a = v->Attr(blocks[i]);
    EXPECT_TRUE(a.bBlock);
    EXPECT_EQ(a.dwBlockLength, lengths[i]);
    std::span<const uint8_t> b = t.var.GetBlock(a);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()),
              std::vector<uint8_t>(expected[i], expected[i] + lengths[i]));
  }
  EXPECT_EQ(t.var.GetString(v->Attr(DW_AT_name)), "name");
  // dwSpecPos points at the attribute/form pair in the abbreviations.
  const uint32_t pair = v->Attr(DW_AT_external).dwSpecPos;
  // Both codes are ULEB128 numbers below 0x80 and take one byte each, so the form directly follows
  // the attribute code.
  EXPECT_EQ(t.image[pair], DW_AT_external);
  EXPECT_EQ(t.image[pair + 1], DW_FORM_flag);
  EXPECT_EQ(v->UnitBase(), 0x8000u);
  EXPECT_EQ(v->dwParent, cu->dPos);
  EXPECT_EQ(cu->FirstChild(), v->dPos);
}

// The load reads every value and a look-up passes over the values before
// the one it wants: both take each form's value at the same size, and
// DW_FORM_indirect is followed as often as the data names it again (the
// standard puts no limit on the form an indirect value names). A
// DW_FORM_ref_addr is as wide as an address in a DWARF 2 unit and as wide
// as a section offset (4 bytes) from DWARF 3 on.
TEST(PdVarTest, ReadingAndSkippingAgreeOnEveryFormsSize) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    uint32_t form;
    // The bytes of the value as they stand in ".debug_info". The s suffix keeps embedded zeros:
    // "\x0B\x00"s has two bytes, where a plain literal would give one. In the indirect rows 0x16
    // names indirect again, so 16 05 42 42 passes through a second indirect and ends as the data2
    // value 0x4242.
    std::string value;
    uint16_t version = 3;
    uint8_t address_size = 2;
  } cases[] = {
      {"addr", DW_FORM_addr, "\x00\x80"s},  // 2-byte addresses
      {"block1", DW_FORM_block1, "\x02\xAA\xBB"s},
      {"block2", DW_FORM_block2, "\x01\x00\xCC"s},
      {"block4", DW_FORM_block4, "\x01\x00\x00\x00\xDD"s},
      {"block", DW_FORM_block, "\x02\x01\x02"s},
      {"data1", DW_FORM_data1, "\x01"s},
      {"data2", DW_FORM_data2, "\x01\x02"s},
      {"data4", DW_FORM_data4, "\x01\x02\x03\x04"s},
      {"data8", DW_FORM_data8, "\x01\x02\x03\x04\x05\x06\x07\x08"s},
      {"sdata", DW_FORM_sdata, "\xFF\x7F"s},
      {"udata", DW_FORM_udata, "\xAC\x02"s},
      {"flag", DW_FORM_flag, "\x01"s},
      {"string", DW_FORM_string, "ab\0"s},
      {"strp", DW_FORM_strp, "\x05\x00\x00\x00"s},
      {"ref1", DW_FORM_ref1, "\x0B"s},
      {"ref2", DW_FORM_ref2, "\x0B\x00"s},
      {"ref4", DW_FORM_ref4, "\x0B\x00\x00\x00"s},
      {"ref8", DW_FORM_ref8, "\x0B\x00\x00\x00\x00\x00\x00\x00"s},
      {"ref_udata", DW_FORM_ref_udata, "\x0B"s},
      {"ref_addr", DW_FORM_ref_addr, "\x0B\x00\x00\x00"s},
      {"ref_addr of DWARF 2, 2-byte addresses", DW_FORM_ref_addr, "\x0B\x00"s, 2, 2},
      {"ref_addr of DWARF 2, 4-byte addresses", DW_FORM_ref_addr, "\x0B\x00\x00\x00"s, 2, 4},
      {"ref_addr of DWARF 4, 2-byte addresses", DW_FORM_ref_addr, "\x0B\x00\x00\x00"s, 4, 2},
      {"indirect data2", DW_FORM_indirect, "\x05\x42\x42"s},
      {"indirect indirect data2", DW_FORM_indirect, "\x16\x05\x42\x42"s},
      {"indirect three times block1", DW_FORM_indirect, "\x16\x16\x0A\x01\xEE"s},
  };
  // Two equal entries, each with a one-byte marker after the value under test, check both ways of
  // sizing a form. If the load took a wrong size, the second entry would not be found at its
  // offset; if the look-up skipped a wrong size, the marker would not read 0x5A or 0x5B.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string abbrev = AbbrevTable({
        {1, DW_TAG_compile_unit, true, {{DW_AT_name, DW_FORM_string}}},
        {2, DW_TAG_variable, false, {{0x60, c.form}, {DW_AT_byte_size, DW_FORM_data1}}},
    });
    InfoUnit u(0, c.version, c.address_size);
    u.Body().Uleb(1).Str("unit");
    const uint32_t first = u.Here();
    u.Body().Uleb(2).Raw(c.value).U8(0x5A);
    const uint32_t second = u.Here();
    u.Body().Uleb(2).Raw(c.value).U8(0x5B);
    u.Body().U8(0);
    // The string section is there for the strp row, whose offset 5 has to lie inside it.
    Tree t(u.Data(), abbrev, std::string("\0\0\0\0\0name", 10));
    ASSERT_TRUE(t.loaded) << t.error;
    const PdTag* a = t.At(first);
    const PdTag* b = t.At(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);  // the load read the first entry's values at their size
    EXPECT_EQ(a->Attr(DW_AT_byte_size).dwValue, 0x5Au);  // the look-up passed over them
    EXPECT_EQ(b->Attr(DW_AT_byte_size).dwValue, 0x5Bu);
    // The value begins one byte after the entry, behind the abbreviation code 2. For the indirect
    // rows that is the position of the first form code.
    EXPECT_EQ(a->Attr(0x60).dwValuePos, t.info_start + first + 1);
    EXPECT_FALSE(a->Attr(0x60).bUnknownForm);
    // The rows of this form hold 0x0B, which is 11 and so the unit entry. Read at the wrong width,
    // the value would take in the marker byte or miss part of its own bytes.
    if (c.form == DW_FORM_ref_addr) {
      EXPECT_EQ(a->Attr(0x60).dwValue, t.info_start + 11);
    }
  }
}

TEST(PdVarTest, HighAttributeCodesShareSlotZeroAndTheLastOneWins) {
  const std::string abbrev = AbbrevTable(
      {{1,
        DW_TAG_compile_unit,
        false,
        {{0x69, DW_FORM_data1}, {0x2000, DW_FORM_data1}, {DW_AT_name, DW_FORM_string}}}});
  InfoUnit u(0);
  // The 5 belongs to 0x69 and the 6 to 0x2000. Both go to slot zero, so the 6 replaces the 5, and
  // a look-up by either code or by 0 returns 6. A caller that must know which attribute it got
  // cannot tell from the value alone.
  u.Body().Uleb(1).U8(5).U8(6).Str("cu");
  Tree t(u.Data(), abbrev);
  ASSERT_TRUE(t.loaded) << t.error;
  const PdTag* cu = t.At(11);
  EXPECT_EQ(cu->Attr(0).dwValue, 6u);
  EXPECT_EQ(cu->Attr(0x69).dwValue, 6u);
  EXPECT_EQ(cu->Attr(0x2000).dwForm, DW_FORM_data1);
  // Code 0x68 is still a slot of its own: it shows form 0, meaning absent, although slot zero is
  // filled.
  EXPECT_EQ(cu->Attr(0x68).dwForm, 0u);
  EXPECT_EQ(t.var.GetString(cu->Attr(DW_AT_name)), "cu");
}

TEST(PdVarTest, ACodeMissingFromTheUnitsTableComesFromALaterTable) {
  std::string first = AbbrevTable({{1, DW_TAG_compile_unit, true, {}}});
  std::string later = AbbrevTable({{1, DW_TAG_base_type, false, {}},
                                   {7, DW_TAG_variable, false, {{DW_AT_name, DW_FORM_string}}}});
  // The unit names the table at offset 0, which declares code 1 alone. Code 7 is therefore looked
  // up past the end of that table, in the one that follows it.
  InfoUnit u(0);
  u.Body().Uleb(1).Uleb(7).Str("v").U8(0);
  Tree t(u.Data(), first + later);
  ASSERT_TRUE(t.loaded) << t.error;
  const PdTag* v = t.At(12);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Tag(), DW_TAG_variable);
  // The later table first declares code 1 without attributes in five bytes: code, tag, children
  // flag and two zeros. The declaration of code 7 starts right behind them.
  EXPECT_EQ(v->AbbrevPos(), t.var.Section(kSecAbbrev).start + first.size() + 5);
  // The unit's own code 1 wins over the later table's.
  EXPECT_EQ(t.At(11)->Tag(), DW_TAG_compile_unit);

  // Code 9 is in neither table. Without a declaration the size of the entry is unknown, so the
  // load fails as a whole.
  InfoUnit missing(0);
  missing.Body().Uleb(1).Uleb(9).U8(0);
  Tree m(missing.Data(), first + later);
  EXPECT_FALSE(m.loaded);
  EXPECT_EQ(m.error, "MakeInfoTreeSub : Abbr not find in .debug_abbrev");
}

// Two units; the second's abbreviation table is its own.
TEST(PdVarTest, UnitsAreChainedAndReferencesCountFromTheirUnit) {
  const std::string abbrev =
      AbbrevTable({{1, DW_TAG_compile_unit, true, {}},
                   {2, DW_TAG_variable, false, {{DW_AT_type, DW_FORM_ref4}}},
                   {3, DW_TAG_base_type, false, {{DW_AT_byte_size, DW_FORM_data1}}}});
  InfoUnit a(0);
  a.Body().Uleb(1).Uleb(3).U8(4).U8(0);
  InfoUnit b(0);
  // The unit entry takes one byte and the variable five, a code and a ref4, so the base type
  // stands at 11 + 6 = 17 in its unit. The first unit is 15 bytes long, which puts that entry at
  // 15 + 17 = 32 in the section; counting from the section start would give 17 and miss it.
  const uint32_t base = b.Here() + 6;  // after the unit entry and the variable
  b.Body().Uleb(1).Uleb(2).U32(base).Uleb(3).U8(2).U8(0);
  Tree t(a.Data() + b.Data(), abbrev);
  ASSERT_TRUE(t.loaded) << t.error;
  const uint32_t second = static_cast<uint32_t>(a.Data().size());
  const PdTag* first = t.var.GetTag(t.var.FirstUnit());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->dPos, t.info_start + 11);
  // Unit entries are linked as siblings across unit borders, so a walk can go from unit to unit
  // without reading headers.
  EXPECT_EQ(first->dwNextSibling, t.info_start + second + 11);
  const PdTag* v = t.At(second + 12);
  ASSERT_NE(v, nullptr);
  // UnitOffset is the position of the unit's header, 11 bytes before its first entry.
  EXPECT_EQ(v->UnitOffset(), t.info_start + second);
  EXPECT_EQ(v->Attr(DW_AT_type).dwValue, t.info_start + second + base);
  EXPECT_EQ(v->dwTypeLink, t.info_start + second + base);
  EXPECT_EQ(v->dwByteSize, 2u);
  EXPECT_EQ(t.var.UnitHeader(*v), t.image.data() + t.info_start + second);
}

// An entry names the tree that read it, so its tag, unit, first child and
// attributes come from that tree, for a copy of it too, while other trees
// are loaded; a tree's number is free again once it is gone.
TEST(PdVarTest, EntriesAnswerFromTheTreeThatReadThem) {
  const std::string abbrev =
      AbbrevTable({{1, DW_TAG_compile_unit, true, {{DW_AT_low_pc, DW_FORM_addr}}},
                   {2, DW_TAG_variable, false, {{DW_AT_name, DW_FORM_string}}},
                   {3, DW_TAG_base_type, false, {{DW_AT_byte_size, DW_FORM_data1}}}});
  InfoUnit a(0);
  a.Body().Uleb(1).U32(0x8000).Uleb(2).Str("first").U8(0);
  InfoUnit b(0);
  b.Body().Uleb(1).U32(0x9000).Uleb(3).U8(4).Uleb(2).Str("second").U8(0);
  Tree one(a.Data(), abbrev);
  // The second tree holds the bytes of the first one behind another unit. Positions valid in one
  // tree are then valid in the other too but mean different entries, so an answer taken from the
  // wrong tree would differ.
  Tree two(b.Data() + a.Data(), abbrev);
  ASSERT_TRUE(one.loaded && two.loaded);
  const PdTag* unit = one.var.GetTag(one.var.FirstUnit());
  // The copy lies outside the tree's own storage. It must still answer, because an entry refers to
  // its tree by number and not by its own address.
  const PdTag copy = *unit;
  for (const PdTag* t : {unit, &copy}) {
    EXPECT_EQ(t->Tag(), DW_TAG_compile_unit);
    EXPECT_TRUE(t->Children());
    EXPECT_EQ(t->UnitOffset(), one.info_start);
    // The unit entry is a one-byte code and a four-byte address, so its first child follows five
    // bytes on.
    EXPECT_EQ(t->FirstChild(), unit->dPos + 5);
    EXPECT_EQ(one.var.GetTag(t->FirstChild())->UnitBase(), 0x8000u);
  }
  const PdTag* second = two.At(11 + 5 + 2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(two.var.GetString(second->Attr(DW_AT_name)), "second");
  EXPECT_EQ(second->UnitBase(), 0x9000u);
  const PdTag* later = two.At(static_cast<uint32_t>(b.Data().size()) + 11 + 5);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(two.var.GetString(later->Attr(DW_AT_name)), "first");
  EXPECT_EQ(later->UnitOffset(), two.info_start + b.Data().size());
  EXPECT_EQ(later->UnitBase(), 0x8000u);
  EXPECT_EQ(later->FirstChild(), 0u);

  // Trees beyond the numbers an entry can hold are refused; one that is
  // gone hands its number on.
  std::vector<std::unique_ptr<CPdVar>> many;
  bool refused = false;
  // The trees one and two already hold numbers, so the constructor must throw before the loop runs
  // out. The bound makes the test end with a failed check, not run on, should nothing be refused.
  for (size_t i = 0; i <= CPdVar::kMaxTrees && !refused; ++i) {
    try {
      many.push_back(std::make_unique<CPdVar>());
    } catch (const std::length_error&) {
      refused = true;
    }
  }
  EXPECT_TRUE(refused);
  // Destroying one tree frees its number, so exactly then another can be made. The entry read
  // before all this must still belong to its own tree.
  many.pop_back();
  EXPECT_NO_THROW(many.push_back(std::make_unique<CPdVar>()));
  EXPECT_EQ(unit->Tag(), DW_TAG_compile_unit);
}

// Every byte of ".debug_info" that begins an entry finds that entry, in
// every unit and across long runs of entries of uneven sizes; no other byte
// finds one.
TEST(PdVarTest, EveryEntryAndOnlyAnEntryIsFoundAtItsOffset) {
  const std::string abbrev =
      AbbrevTable({{1, DW_TAG_compile_unit, true, {}},
                   {2, DW_TAG_variable, false, {{DW_AT_byte_size, DW_FORM_data1}}},
                   {3, DW_TAG_variable, false, {{DW_AT_byte_size, DW_FORM_data4}}}});
  std::string info;
  std::vector<uint32_t> starts;
  for (int u = 0; u < 3; ++u) {
    InfoUnit unit(0);
    const uint32_t base = static_cast<uint32_t>(info.size());
    starts.push_back(base + unit.Here());
    unit.Body().Uleb(1);
    // The units get 150, 190 and 230 variables, so with the three unit entries there are 573 in
    // all.
    for (int i = 0; i < 150 + 40 * u; ++i) {
      starts.push_back(base + unit.Here());
      // Every third entry is five bytes long and the others two, and the unit number shifts the
      // pattern: long ones fall on i = 0, 3, 6 in the first unit and on 2, 5, 8 in the second. The
      // values run through 1, 2 and 3 as well, so bytes inside an entry can look like abbreviation
      // codes.
      if ((i * 7 + u) % 3 == 0) {
        unit.Body().Uleb(3).U32(static_cast<uint32_t>(i));
      } else {
        unit.Body().Uleb(2).U8(static_cast<uint8_t>(i));
      }
    }
    unit.Body().U8(0);
    info += unit.Data();
  }
  Tree t(info, abbrev);
  ASSERT_TRUE(t.loaded) << t.error;
  ASSERT_EQ(t.var.TagCount(), starts.size());
  // The starts were gathered in rising order, so one index keeps pace with the offsets. It must
  // reach the end, or an entry was missed.
  size_t next = 0;
  for (uint32_t offset = 0; offset < info.size(); ++offset) {
    const PdTag* tag = t.At(offset);
    if (next < starts.size() && starts[next] == offset) {
      ASSERT_NE(tag, nullptr) << offset;
      EXPECT_EQ(tag->dPos, t.info_start + offset);
      ++next;
    } else {
      EXPECT_EQ(tag, nullptr) << offset;
    }
  }
  EXPECT_EQ(next, starts.size());
}

TEST(PdVarTest, AnEmptyChildListEndsAtItsZero) {
  const std::string abbrev = AbbrevTable({{1, DW_TAG_compile_unit, true, {}},
                                          {2, DW_TAG_subprogram, true, {}},
                                          {3, DW_TAG_variable, false, {}}});
  InfoUnit u(0);
  // The subprogram is declared with children but its list is just the zero at 13. The variable at
  // 14 is thus its sibling, not its child, and so not a local. The last zero ends the list of the
  // unit.
  u.Body().Uleb(1).Uleb(2).U8(0).Uleb(3).U8(0);
  Tree t(u.Data(), abbrev);
  ASSERT_TRUE(t.loaded) << t.error;
  const PdTag* sub = t.At(12);
  const PdTag* v = t.At(14);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(sub->FirstChild(), 0u);
  EXPECT_EQ(v->dwParent, t.At(11)->dPos);
  EXPECT_EQ(sub->dwNextSibling, v->dPos);
  EXPECT_EQ(v->dwPrevSibling, sub->dPos);
  EXPECT_FALSE(v->bLocal);
}

TEST(PdVarTest, AnUnknownFormEndsItsUnitOnly) {
  const std::string abbrev =
      AbbrevTable({{1, DW_TAG_compile_unit, true, {}},
                   {2,
                    DW_TAG_variable,
                    false,
                    {{DW_AT_external, DW_FORM_flag_present}, {DW_AT_name, DW_FORM_string}}},
                   {3, DW_TAG_base_type, false, {}}});
  InfoUnit a(0);
  // The unknown form is given no bytes here, and "x" is the name behind it. The reader cannot know
  // that size, so it cannot find the name or the entry that follows, and it gives up the rest of
  // this unit.
  a.Body().Uleb(1).Uleb(3).Uleb(2).Str("x").Uleb(3).U8(0);
  InfoUnit b(0);
  b.Body().Uleb(1).Uleb(3).U8(0);
  TraceLog log;
  Tree t(a.Data() + b.Data(), abbrev);
  ASSERT_TRUE(t.loaded) << t.error;
  EXPECT_TRUE(log.Has("WARNING : CopyAt : Unknown DW_FORM_xxx 19"));
  const PdTag* v = t.At(13);
  ASSERT_NE(v, nullptr);
  // The entry itself stays in the tree with what was read up to the unknown form. A caller sees
  // the flag on that attribute and the later ones as absent.
  EXPECT_TRUE(v->Attr(DW_AT_external).bUnknownForm);
  EXPECT_FALSE(v->Attr(DW_AT_name).Present());
  EXPECT_EQ(v->dwNextSibling, 0u);  // nothing after it in its unit
  const uint32_t second = static_cast<uint32_t>(a.Data().size());
  // The next unit is reached through the length in the header of the first, so its entries are
  // there in spite of the broken off read.
  EXPECT_NE(t.At(second + 11), nullptr);
  EXPECT_NE(t.At(second + 12), nullptr);
}

TEST(PdVarTest, UnitsOfOtherVersionsArePassedOver) {
  const std::string abbrev = AbbrevTable({{1, DW_TAG_compile_unit, false, {}}});
  InfoUnit v5(0, 5);
  v5.Body().Uleb(1);
  InfoUnit v2(0, 2);
  v2.Body().Uleb(1);
  TraceLog log;
  Tree t(v5.Data() + v2.Data(), abbrev);
  ASSERT_TRUE(t.loaded) << t.error;
  EXPECT_TRUE(log.Has("of version 5 is not read"));
  // The first unit is then the version 2 one, whose entry lies 11 bytes behind the skipped unit.
  EXPECT_EQ(t.var.FirstUnit(), t.info_start + v5.Data().size() + 11);
}

TEST(PdVarTest, MissingSectionsAndBrokenHeaders) {
  const std::string abbrev = AbbrevTable({{1, DW_TAG_compile_unit, false, {}}});
  InfoUnit u(0);
  u.Body().Uleb(1);
  Tree noInfo("", abbrev);
  EXPECT_FALSE(noInfo.loaded);
  EXPECT_EQ(noInfo.error, "GetSections : .debug_info not found.");
  Tree noAbbrev(u.Data(), "");
  EXPECT_FALSE(noAbbrev.loaded);
  EXPECT_EQ(noAbbrev.error, "GetSections : .debug_abbrev not found.");
  // Without .debug_str, .debug_loc, .debug_ranges, .debug_macinfo and .debug_line.
  Tree bare(u.Data(), abbrev);
  EXPECT_TRUE(bare.loaded) << bare.error;

  CPdVar var;
  // An empty image is a success that leaves nothing loaded, so callers need Loaded, not the return
  // value, to know whether there is a tree. The error pointer may be null.
  EXPECT_TRUE(var.Load(nullptr, 0, nullptr));
  EXPECT_FALSE(var.Loaded());
  std::vector<uint8_t> image = bare.image;
  // Offset 18 of an ELF header holds the low byte of the machine number. The change is made in a
  // copy, so the bytes behind the loaded tree stay as they are.
  image[18] = 0x03;  // another machine
  std::string error;
  EXPECT_FALSE(var.Load(image.data(), static_cast<uint32_t>(image.size()), &error));
  EXPECT_NE(error.find("CheckElfHeader"), std::string::npos) << error;

  // A unit of null entries gives no entry at all. The message names .debug_info here and
  // .debug_abbrev when a code has no declaration, so the two failures can be told apart.
  InfoUnit zeros(0);
  zeros.Body().U8(0).U8(0);
  Tree empty(zeros.Data(), abbrev);
  EXPECT_FALSE(empty.loaded);
  EXPECT_EQ(empty.error, "MakeInfoTreeSub : Abbr not find in .debug_info");

  // A strp offset outside .debug_str.
  const std::string strp =
      AbbrevTable({{1, DW_TAG_compile_unit, false, {{DW_AT_name, DW_FORM_strp}}}});
  InfoUnit s(0);
  // Offset 40 is far beyond the few bytes of the string section. The load itself refuses it, so
  // GetString need not meet such an offset later.
  s.Body().Uleb(1).U32(40);
  Tree outside(s.Data(), strp, "abc");
  EXPECT_FALSE(outside.loaded);
  EXPECT_NE(outside.error.find("lies outside .debug_str"), std::string::npos) << outside.error;
}

TEST(PdVarTest, AFailedLoadLeavesNothingToLookUp) {
  const std::string abbrev =
      AbbrevTable({{1, DW_TAG_compile_unit, true, {}}, {2, DW_TAG_subrange_type, false, {}}});
  InfoUnit u(0);
  // The subrange at offset 12 hangs directly under the unit, not under an array. Its bytes are
  // well formed, so the failure comes from linking the types, and the entries read before that
  // must be dropped again.
  u.Body().Uleb(1).Uleb(2).U8(0);
  TraceLog log;
  Tree t(u.Data(), abbrev);
  EXPECT_FALSE(t.loaded);
  EXPECT_EQ(t.error, PdFormat("MakeTypeTree : Parent of DW_TAG_subrange_type is not "
                              "DW_TAG_array_type at 0x%05X.",
                              t.info_start + 12));
  EXPECT_FALSE(t.var.Loaded());
  EXPECT_EQ(t.var.TagCount(), 0u);
  EXPECT_EQ(t.var.GetTag(t.info_start + 11), nullptr);
  EXPECT_EQ(t.var.FirstUnit(), 0u);
  // On an empty tree the walk fails and logs, even from position 0, which otherwise stands for the
  // whole tree.
  EXPECT_FALSE(t.var.EnumTag([](const PdEnumFrame&, bool) { return kEnumNext; }, 0, false));
  EXPECT_TRUE(log.Has("ERROR : EnumTag : No DWARF information."));
}

// int a[3][4] with a 2-byte int; a pointer to it; an array without bounds.
std::string ArrayAbbrevs() {
  // Several tests share these codes. The pointer type has its size before its type, so an entry of
  // code 6 is written as U8 and then U32. Code 7 is a dimension without a bound, and code 8 opens
  // a function whose variables are locals.
  return AbbrevTable({
      {1, DW_TAG_compile_unit, true, {}},
      {2, DW_TAG_base_type, false, {{DW_AT_byte_size, DW_FORM_data1}}},
      {3, DW_TAG_array_type, true, {{DW_AT_type, DW_FORM_ref4}}},
      {4, DW_TAG_subrange_type, false, {{DW_AT_upper_bound, DW_FORM_data1}}},
      {5, DW_TAG_variable, false, {{DW_AT_type, DW_FORM_ref4}}},
      {6,
       DW_TAG_pointer_type,
       false,
       {{DW_AT_byte_size, DW_FORM_data1}, {DW_AT_type, DW_FORM_ref4}}},
      {7, DW_TAG_subrange_type, false, {}},
      {8, DW_TAG_subprogram, true, {}},
  });
}

TEST(PdVarTest, ArraysGetTheirSizePerDimension) {
  InfoUnit u(0);
  Bytes& b = u.Body();
  b.Uleb(1);
  const uint32_t integer = u.Here();
  b.Uleb(2).U8(2);
  const uint32_t array = u.Here();
  b.Uleb(3).U32(integer);
  const uint32_t outer = u.Here();
  // The bound is the highest index, not a count: 2 gives three rows, and the 3 of the next
  // dimension gives four columns.
  b.Uleb(4).U8(2);
  const uint32_t inner = u.Here();
  b.Uleb(4).U8(3).U8(0);
  const uint32_t open = u.Here();
  b.Uleb(3).U32(integer).Uleb(7).U8(0);
  const uint32_t pointer = u.Here();
  b.Uleb(6).U8(4).U32(array);
  const uint32_t small = u.Here();
  // This second pointer type is read after the four-byte one, which makes it the one that sets
  // PointerSize.
  b.Uleb(6).U8(2).U32(integer);
  const uint32_t vArray = u.Here();
  b.Uleb(5).U32(array);
  const uint32_t vOpen = u.Here();
  b.Uleb(5).U32(open);
  // The function entry encloses the next variable, which makes it a local, while the two variables
  // before it are globals.
  b.Uleb(8);
  const uint32_t vPointer = u.Here();
  b.Uleb(5).U32(pointer).U8(0);
  b.U8(0);
  TraceLog log;
  Tree t(u.Data(), ArrayAbbrevs());
  ASSERT_TRUE(t.loaded) << t.error;
  const uint32_t s = t.info_start;
  // The type link of an array leads through its dimensions in order and then to the element type.
  // A dimension's size is that of one of its elements: 2 bytes for the inner one, 4 * 2 = 8 for
  // the outer one, and the array has 3 * 8 = 24.
  EXPECT_EQ(t.At(array)->dwTypeLink, s + outer);
  EXPECT_EQ(t.At(outer)->dwTypeLink, s + inner);
  EXPECT_EQ(t.At(inner)->dwTypeLink, s + integer);
  EXPECT_EQ(t.At(inner)->dwByteSize, 2u);
  EXPECT_EQ(t.At(outer)->dwByteSize, 8u);
  EXPECT_EQ(t.At(array)->dwByteSize, 24u);
  EXPECT_EQ(t.At(vArray)->dwByteSize, 24u);
  // Without an upper bound the number of elements is unknown, and the size is 0. Code that divides
  // by or steps with this size has to allow for that.
  EXPECT_EQ(t.At(vOpen)->dwByteSize, 0u);
  // The variable has the size of its own pointer type, 4, although PointerSize ends up as 2.
  EXPECT_EQ(t.At(vPointer)->dwByteSize, 4u);
  EXPECT_EQ(t.At(vPointer)->dwTypeLink, s + pointer);
  EXPECT_TRUE(t.At(vPointer)->bLocal);
  EXPECT_FALSE(t.At(vArray)->bLocal);
  // The last pointer type read decides the pointer size.
  EXPECT_EQ(t.var.PointerSize(), 2u);
  EXPECT_EQ(t.At(small)->dwTypeLink, s + integer);
  EXPECT_TRUE(log.Has("MakeTypeTree : Pointer-Size=2bytes"));
}

TEST(PdVarTest, WithoutPointerTypesThePointerSizeStaysTwo) {
  InfoUnit u(0);
  // The four-byte base type must not be taken for a pointer size.
  u.Body().Uleb(1).Uleb(2).U8(4).U8(0);
  Tree t(u.Data(), ArrayAbbrevs());
  ASSERT_TRUE(t.loaded) << t.error;
  EXPECT_EQ(t.var.PointerSize(), 2u);
}

// A typedef that names itself through a second one.
TEST(PdVarTest, TypeCyclesEndTheWalksInsteadOfLoopingForEver) {
  const std::string abbrev =
      AbbrevTable({{1, DW_TAG_compile_unit, true, {}},
                   {2, DW_TAG_typedef, false, {{DW_AT_type, DW_FORM_ref4}}},
                   {5, DW_TAG_variable, false, {{DW_AT_type, DW_FORM_ref4}}}});
  InfoUnit u(0);
  const uint32_t a = u.Here() + 1;
  const uint32_t b = a + 5;
  // The typedef at 12 names the one at 17, which names 12 again, and the variable at 22 starts the
  // chain. The load must end on such data too, since byte sizes are found along the type links.
  u.Body().Uleb(1).Uleb(2).U32(b).Uleb(2).U32(a).Uleb(5).U32(a).U8(0);
  Tree t(u.Data(), abbrev);
  ASSERT_TRUE(t.loaded) << t.error;
  TraceLog log;
  // The walk starts from the variable in follow-type mode and keeps descending, so only the check
  // for cycles can stop it. It reports failure, not a shortened walk.
  EXPECT_FALSE(t.var.EnumTag([](const PdEnumFrame&, bool) { return kEnumDescend; },
                             t.info_start + b + 5, true));
  EXPECT_TRUE(log.Has("ERROR : EnumTag : type links go round a cycle"));
}

TEST(PdVarTest, EnumTagWalksPathsAndObeysItsCallback) {
  InfoUnit u(0);
  Bytes& b = u.Body();
  b.Uleb(1);
  const uint32_t integer = u.Here();
  b.Uleb(2).U8(2);
  const uint32_t sub = u.Here();
  b.Uleb(8);
  const uint32_t v1 = u.Here();
  b.Uleb(5).U32(integer);
  const uint32_t v2 = u.Here();
  b.Uleb(5).U32(integer).U8(0).U8(0);
  Tree t(u.Data(), ArrayAbbrevs());
  ASSERT_TRUE(t.loaded) << t.error;
  const uint32_t s = t.info_start;

  std::vector<std::string> seen;
  auto record = [&](int result) {
    // The result is captured by value because the returned callback outlives the call of record;
    // the list of records and the base are shared by reference.
    return [&, result](const PdEnumFrame& f, bool entering) {
      int depth = 0;
      // Frames are linked to their parents, so the length of the chain is the depth below the
      // start of the walk.
      for (const PdEnumFrame* p = f.pParent; p; p = p->pParent) ++depth;
      seen.push_back(PdFormat("%s%X/%d", entering ? "+" : "-", f.dPos - s, depth));
      return result;
    };
  };
  // With kEnumDescend an entry is reported twice, before and after its children, even when it has
  // none. Position 0 starts at the units, which have depth 0.
  ASSERT_TRUE(t.var.EnumTag(record(kEnumDescend), 0, false));
  EXPECT_EQ(seen,
            (std::vector<std::string>{
                "+B/0", PdFormat("+%X/1", integer), PdFormat("-%X/1", integer),
                PdFormat("+%X/1", sub), PdFormat("+%X/2", v1), PdFormat("-%X/2", v1),
                PdFormat("+%X/2", v2), PdFormat("-%X/2", v2), PdFormat("-%X/1", sub), "-B/0"}));
  seen.clear();
  // A walk from an entry covers its children and does not report the entry itself. kEnumLeave
  // drops the rest of the list and the leaving call, so v2 is not seen, yet the walk counts as a
  // success.
  ASSERT_TRUE(t.var.EnumTag(record(kEnumLeave), s + sub, false));
  EXPECT_EQ(seen, (std::vector<std::string>{PdFormat("+%X/0", v1)}));
  seen.clear();
  ASSERT_TRUE(t.var.EnumTag(record(kEnumNext), s + sub, false));
  // One record for each of the two variables: kEnumNext goes on to the sibling without a leaving
  // call.
  EXPECT_EQ(seen.size(), 2u);
  seen.clear();
  // Follow-type mode: a variable's list is its type alone.
  ASSERT_TRUE(t.var.EnumTag(record(kEnumDescend), s + v2, true));
  EXPECT_EQ(seen,
            (std::vector<std::string>{PdFormat("+%X/0", integer), PdFormat("-%X/0", integer)}));
  // kEnumFail is the result that makes the walk itself return false, unlike kEnumLeave.
  EXPECT_FALSE(t.var.EnumTag(record(kEnumFail), 0, false));
  TraceLog log;
  // One byte past v1 is inside its type reference and so not the start of an entry.
  EXPECT_FALSE(t.var.EnumTag(record(kEnumNext), s + v1 + 1, false));
  EXPECT_TRUE(log.Has("ERROR : EnumTag : Invalid dPos."));
  EXPECT_EQ(t.var.GetTag(s + v1 + 1), nullptr);
  EXPECT_TRUE(log.Has("ERROR : GetTag : Invalid dPos."));
  // A link of 0 means that there is none, so following it has to give null.
  EXPECT_EQ(t.var.GetTag(0), nullptr);
}

TEST(PdVarTest, TheBaseOperationsWorkOnTheProgramImage) {
  CPdVar var;
  EXPECT_EQ(var.m_dwScopePc, 0xFFFFFFFFu);
  EXPECT_EQ(var.m_bNow, 1u);
  EXPECT_EQ(var.m_dwFrameBase, 0x100u);
  EXPECT_EQ(var.m_adwRegister[0], 0x300u);
  // The registers start at 0x300 and rise by 2, so register 31 holds 0x300 + 62 = 0x33E.
  EXPECT_EQ(var.m_adwRegister[31], 0x33Eu);
  EXPECT_TRUE(var.SetRegister(31, 7));
  EXPECT_EQ(var.m_adwRegister[31], 7u);
  EXPECT_FALSE(var.SetRegister(32, 7));
  uint8_t bytes[4] = {};
  EXPECT_TRUE(var.ReadMemory(bytes, 0x1000, 2));
  // Bytes that no program has filled read as 0x02.
  EXPECT_EQ(bytes[0], 0x02);
  const uint8_t data[3] = {1, 2, 3};
  EXPECT_FALSE(var.WriteMemory(data, 0xFFFE, 3));  // the bytes before 0x10000 are written
  // Of the three bytes, 1 and 2 go to 0xFFFE and 0xFFFF and the third would fall on 0x10000. A
  // false result therefore does not mean that memory is unchanged.
  EXPECT_EQ(var.m_abImage[0xFFFF], 2);
  EXPECT_EQ(var.m_abImage[0xFFFE], 1);
  bytes[1] = 0;
  // A read across the end behaves in the same way: the one byte below 0x10000 is delivered and the
  // call still returns false.
  EXPECT_FALSE(var.ReadMemory(bytes, 0xFFFF, 2));
  EXPECT_EQ(bytes[0], 2);
  // A length of zero touches nothing and succeeds even at the first address past the end.
  EXPECT_TRUE(var.ReadMemory(bytes, 0x10000, 0));
  EXPECT_EQ(var.MapAddress(0x8123), 0x8123u);
}

TEST(PdVarTest, LoadCopiesTheLoadableBytesBelow64k) {
  const std::string abbrev = AbbrevTable({{1, DW_TAG_compile_unit, false, {}}});
  InfoUnit u(0);
  u.Body().Uleb(1);
  Tree t(u.Data(), abbrev, "", "\x11\x22\x33");
  ASSERT_TRUE(t.loaded) << t.error;
  EXPECT_EQ(t.var.m_abImage[0x100], 0x11);
  EXPECT_EQ(t.var.m_abImage[0x102], 0x33);
  // The segment has three bytes, so the next one keeps the fill value.
  EXPECT_EQ(t.var.m_abImage[0x103], 0x02);
  // A reset keeps the image.
  t.var.Reset();
  EXPECT_EQ(t.var.m_abImage[0x100], 0x11);
}

TEST(PdVarTest, TagTablesNameAndClassEveryCode) {
  EXPECT_EQ(GetTagName(DW_TAG_array_type), "DW_TAG_array_type");
  EXPECT_EQ(GetTagName(0x40), "DW_TAG_shared_type");
  EXPECT_EQ(GetTagName(0x06), "Unknown DW_TAG_ 0x06");
  // The number is padded to at least two digits but not cut to two, so 0x4109 appears in full.
  EXPECT_EQ(GetTagName(0x4109), "Unknown DW_TAG_ 0x4109");
  struct Case {
    uint32_t tag;
    int32_t type;
  } cases[] = {{0x11, 1},    {0x3C, 1},    {0x03, 2},   {0x2E, 2},  {0x0B, 3},    {0x39, 3},
               {0x05, 4},    {0x34, 4},    {0x01, 5},   {0x37, 5},  {0x02, 6},    {0x17, 6},
               {0x0D, 7},    {0x0F, 7},    {0x21, 7},   {0x04, 8},  {0x3B, 8},    {0x0A, 0},
               {0x28, 0},    {0x3D, 0},    {0x08, -1},  {0x3A, -1}, {0x12, -100}, {0x40, -100},
               {0x06, -200}, {0x3E, -200}, {0x41, -200}};
  // The two large negative classes are different answers: 0x40 has a name but gets -100, while
  // 0x06, unknown to GetTagName as well, gets -200.
  for (const Case& c : cases) EXPECT_EQ(GetTagClass(c.tag), c.type) << c.tag;
  EXPECT_STREQ(GetConstantName(DW_AT_encoding, 0), "DW_ATE_void");
  EXPECT_STREQ(GetConstantName(DW_AT_encoding, 15), "DW_ATE_decimal_float");
  // The encoding names run up to 15, and a value past them gives a fallback text.
  EXPECT_STREQ(GetConstantName(DW_AT_encoding, 16), "Unknown DW_ATE_???");
  EXPECT_STREQ(GetConstantName(DW_AT_language, 0x0C), "DW_LANG_C99");
  EXPECT_STREQ(GetConstantName(DW_AT_endianity, 9), "Unknown DW_END_???");
  // An attribute that has no table of constants gives null, not a fallback text, so a caller must
  // test for it before printing.
  EXPECT_EQ(GetConstantName(DW_AT_name, 1), nullptr);
}

}  // namespace
