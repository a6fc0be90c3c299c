// Damaged debugging information: sections cut at every length and bytes
// overwritten one at a time. Nothing may be read outside the image; a load
// that fails leaves nothing behind. Run under the sanitizers, these catch
// every overrun.
#include <gtest/gtest.h>

#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/dwarf_info.h"
#include "debugger/program/dwarf/pd_frm.h"
#include "debugger/program/dwarf/pd_var.h"
#include "debugger/program/dwarf/tests/dwarf_fixtures.h"
#include "formats/elf32_reader.h"

namespace {

// A small program with one of each structure: units, children, strings,
// blocks, references, arrays, and a CIE with two FDEs.
std::vector<uint8_t> SmallProgram() {
  // The numbers in the first column are the codes that start each entry below. The entries come to
  // seven: unit, "int", array, subrange, "table", "main" and "local".
  const std::string abbrev = AbbrevTable({
      {1, DW_TAG_compile_unit, true, {{DW_AT_name, DW_FORM_strp}, {DW_AT_low_pc, DW_FORM_addr}}},
      {2,
       DW_TAG_base_type,
       false,
       {{DW_AT_byte_size, DW_FORM_data1}, {DW_AT_name, DW_FORM_string}}},
      {3, DW_TAG_array_type, true, {{DW_AT_type, DW_FORM_ref4}}},
      {4, DW_TAG_subrange_type, false, {{DW_AT_upper_bound, DW_FORM_udata}}},
      {5,
       DW_TAG_variable,
       false,
       {{DW_AT_name, DW_FORM_string},
        {DW_AT_type, DW_FORM_ref_udata},
        {DW_AT_location, DW_FORM_block1}}},
      {6, DW_TAG_subprogram, true, {{DW_AT_name, DW_FORM_string}}},
  });
  InfoUnit u(0);
  Bytes& b = u.Body();
  b.Uleb(1).U32(0).U32(0x8000);
  // References are offsets from the unit's header, so Here() must be taken just before the entry
  // is written: 11 header bytes plus 9 of the unit entry make 20.
  const uint32_t integer = u.Here();
  b.Uleb(2).U8(2).Str("int");
  const uint32_t array = u.Here();
  // The array refers to "int" and its subrange has upper bound 9, hence ten elements. The closing
  // 0 ends the array's children.
  b.Uleb(3).U32(integer).Uleb(4).Uleb(9).U8(0);
  b.Uleb(5).Str("table").Uleb(array).U8(3).U8(0x03).U16(0x100);
  // "local" lies at DW_OP_fbreg -4 (0x7C is -4 in SLEB128). The 0 here ends the children of
  // "main", the next one those of the unit.
  b.Uleb(6).Str("main").Uleb(5).Str("local").Uleb(integer).U8(2).U8(0x91).U8(0x7C).U8(0);
  b.U8(0);
  FrameSection f;
  Bytes cie;
  // The CFA is R15 + 0, and register 16, the return address, is saved at 2 * -2 = -4 from it.
  cie.U8(0x0C).Uleb(15).Uleb(0).U8(0x90).Uleb(2);
  const uint32_t c = f.Cie(1, -2, 16, cie);
  // After 2 bytes the CFA becomes R15 + 4. The rule for R14 (3 * -2 = -6) is set between
  // remember_state and restore_state, so both of these run.
  f.Fde(c, 0x8000, 0x10, Bytes().U8(0x42).U8(0x0E).Uleb(4).U8(0x0A).U8(0x8E).Uleb(3).U8(0x0B));
  // The signed operand is factored: -2 * -2 gives a CFA offset of 4.
  f.Fde(c, 0x8010, 0x10, Bytes().U8(0x13).Sleb(-2));
  return BuildElf({{".text", std::string(0x20, '\0'), 1, 6, 0x8000},
                   {".debug_info", u.Data()},
                   {".debug_abbrev", abbrev},
                   {".debug_str", std::string("unit\0", 5)},
                   {".debug_frame", f.Data()}});
}

// Loads both parts and exercises what they hold; checks that a failed part
// is empty.
void LoadAndUse(const std::vector<uint8_t>& image) {
  CPdVar& var = ThePdVar();
  var.m_dwScopePc = 0x8004;
  std::string error;
  // The result is ignored because damage may or may not stop a load; what counts is the state
  // checked below.
  LoadDwarfInfo(image, &error);
  if (var.Loaded()) {
    var.EnumTag(
        [&](const PdEnumFrame& f, bool entering) {
          const PdTag* t = var.GetTag(f.dPos);
          if (entering && t) {
            // Both getters are called on every attribute whatever its form, and the results are
            // dropped: it is the reads that are being exercised.
            for (const auto& [slot, a] : t->Attrs()) {
              var.GetString(a);
              var.GetBlock(a);
            }
            CExp exp(0x100);
            var.VarValSubProg(*t, exp, nullptr);
            var.VarValLocation(*t, exp, nullptr);
            var.GetExpVal(exp, false);
          }
          return kEnumDescend;
        },
        0, false);
  } else {
    EXPECT_EQ(var.TagCount(), 0u);
    EXPECT_EQ(var.FirstUnit(), 0u);
  }
  MapMemoryFrm frm;
  if (frm.Load(image.data(), static_cast<uint32_t>(image.size()))) {
    // Return addresses for both frame shapes. At 0x8000 the CFA is 0x200 and the address is at
    // 0x1FC; from 0x8002 on the CFA is 0x204 and it is at 0x200.
    frm.Put32(0x1FC, 0x8000);
    frm.Put32(0x200, 0x8000);
    // The steps begin below the first function and end above the second (0x8000-0x8020), so
    // addresses that no FDE covers are tried too.
    for (uint32_t pc = 0x7FFE; pc < 0x8024; pc += 3) {
      PdFrmRegisters regs;
      regs.dwPc = pc;
      regs.adwReg[15] = 0x200;
      frm.Unwind(regs);
    }
  } else {
    EXPECT_FALSE(frm.Loaded());
    EXPECT_TRUE(frm.InterruptHandlers().empty());
  }
}

TEST(DamagedTest, TheSmallProgramLoadsWhole) {
  std::string error;
  EXPECT_TRUE(LoadDwarfInfo(SmallProgram(), &error)) << error;
  EXPECT_EQ(ThePdVar().TagCount(), 7u);
  EXPECT_TRUE(ThePdFrm().Loaded());
  ClearDwarfInfo();
  EXPECT_FALSE(ThePdVar().Loaded());
  EXPECT_FALSE(ThePdFrm().Loaded());
}

// The full length is left out of the loop; TheSmallProgramLoadsWhole covers it.
TEST(DamagedTest, SectionsCutAtEveryLength) {
  const std::vector<uint8_t> image = SmallProgram();
  for (const char* name : {".debug_info", ".debug_abbrev", ".debug_str", ".debug_frame"}) {
    formats::Elf32Reader elf;
    ASSERT_TRUE(elf.Parse(image));
    const uint32_t size = elf.FindSection(name)->header.size;
    for (uint32_t cut = 0; cut < size; ++cut) {
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
      LoadAndUse(CutSection(image, name, cut));
    }
  }
  ClearDwarfInfo();
}

TEST(DamagedTest, EveryByteOverwritten) {
  const std::vector<uint8_t> image = SmallProgram();
  for (const char* name : {".debug_info", ".debug_abbrev", ".debug_frame"}) {
    formats::Elf32Reader elf;
    ASSERT_TRUE(elf.Parse(image));
    const formats::Elf32Section* s = elf.FindSection(name);
    for (uint32_t at = 0; at < s->header.size; ++at) {
      // 0x00 ends lists and strings, 0x7F is the largest one-byte ULEB128, and 0x80 and 0xFF carry
      // the continuation bit, so a number runs on into the bytes after it.
      for (uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
        // A fresh copy each time keeps the damage to one byte.
        std::vector<uint8_t> copy = image;
        copy[s->header.offset + at] = value;
        LoadAndUse(copy);
      }
    }
  }
  ClearDwarfInfo();
}

#ifdef QENTRA_DWARF2_FIXTURE
TEST(DamagedTest, TheHostCompilersInfoCutAtEveryLength) {
  const std::vector<uint8_t> image = ReadFileBytes(QENTRA_DWARF2_FIXTURE);
  std::string error;
  // The uncut file has to load first, or the cuts would show nothing about a good image.
  ASSERT_TRUE(LoadDwarfInfo(image, &error)) << error;
  formats::Elf32Reader elf;
  ASSERT_TRUE(elf.Parse(image));
  const uint32_t size = elf.FindSection(".debug_info")->header.size;
  for (uint32_t cut = 0; cut < size; ++cut) LoadAndUse(CutSection(image, ".debug_info", cut));
  ClearDwarfInfo();
}
#endif

TEST(DamagedTest, AMissingPartLeavesTheOtherLoaded) {
  // Frame information is optional; the entry tree's abbreviations are not.
  struct Case {
    const char* section;
    bool ok;
    bool var_loaded;
    bool frm_loaded;
    const char* error;
  };
  for (const Case& c : {
           Case{".debug_frame", true, true, false, ""},
           Case{".debug_abbrev", false, false, true, "GetSections : .debug_abbrev not found."},
       }) {
    std::vector<uint8_t> image = SmallProgram();
    formats::Elf32Reader elf;
    ASSERT_TRUE(elf.Parse(image));
    // Rename the section in the section-name table.
    const formats::Elf32Section& names = elf.Sections()[elf.Header().shstrndx];
    const uint32_t at = names.header.offset + elf.FindSection(c.section)->header.name;
    // Turns ".debug_frame" into ".Xebug_frame": the section stays in the file but is no longer
    // found by its name.
    image[at + 1] = 'X';
    std::string error;
    EXPECT_EQ(LoadDwarfInfo(image, &error), c.ok) << c.section;
    EXPECT_EQ(error, c.error) << c.section;
    EXPECT_EQ(ThePdVar().Loaded(), c.var_loaded) << c.section;
    EXPECT_EQ(ThePdFrm().Loaded(), c.frm_loaded) << c.section;
    ClearDwarfInfo();
  }
}

}  // namespace
