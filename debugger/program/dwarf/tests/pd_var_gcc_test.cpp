// The entry tree on the host compiler's DWARF 2 and DWARF 3 programs: the
// shapes a C program gives (structures, unions, bit fields, arrays with
// bounds, pointers, typedef/const/volatile chains, enumerations, nested
// scopes), position look-up and byte sizes.
#include <gtest/gtest.h>

#include <map>

#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_var.h"
#include "debugger/program/dwarf/tests/dwarf_fixtures.h"

#if defined(QENTRA_DWARF2_FIXTURE) && defined(QENTRA_SCOPES2_FIXTURE)

namespace {

struct GccTree {
  explicit GccTree(const char* path) : image(ReadFileBytes(path)) {
    loaded = var.Load(image.data(), static_cast<uint32_t>(image.size()), &error);
    if (!loaded) return;
    var.EnumTag(
        [&](const PdEnumFrame& f, bool entering) {
          const PdTag* t = var.GetTag(f.dPos);
          if (entering && t->Attr(DW_AT_name).bString)
            byName[std::string(var.GetString(t->Attr(DW_AT_name)))].push_back(f.dPos);
          if (entering) all.push_back(f.dPos);
          return kEnumDescend;
        },
        0, false);
  }
  // The only entry of that name with that tag.
  const PdTag* Named(const std::string& name, uint32_t tag = DW_TAG_variable) const {
    const PdTag* found = nullptr;
    auto it = byName.find(name);
    if (it == byName.end()) return nullptr;
    for (uint32_t d : it->second) {
      const PdTag* t = var.GetTag(d);
      if (t->Tag() == tag) {
        EXPECT_EQ(found, nullptr) << name;
        found = t;
      }
    }
    return found;
  }
  // The tags along an entry's type chain.
  std::vector<uint32_t> Chain(const PdTag* t) const {
    std::vector<uint32_t> tags;
    for (uint32_t d = t->dwTypeLink; d && tags.size() < 20; d = var.GetTag(d)->dwTypeLink)
      tags.push_back(var.GetTag(d)->Tag());
    return tags;
  }
  std::vector<uint8_t> image;
  CPdVar var;
  bool loaded = false;
  std::string error;
  std::map<std::string, std::vector<uint32_t>> byName;
  std::vector<uint32_t> all;
};

class GccTreeTest : public ::testing::TestWithParam<int> {
 protected:
  const char* TypesPath() const {
    return GetParam() == 2 ? QENTRA_DWARF2_FIXTURE : QENTRA_DWARF3_FIXTURE;
  }
  const char* ScopesPath() const {
    return GetParam() == 2 ? QENTRA_SCOPES2_FIXTURE : QENTRA_SCOPES3_FIXTURE;
  }
};

TEST_P(GccTreeTest, EveryEntryIsFoundByItsPositionAndNothingElseIs) {
  GccTree t(TypesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  ASSERT_GT(t.all.size(), 50u);
  EXPECT_EQ(t.all.size(), t.var.TagCount());
  const PdSection info = t.var.Section(kSecInfo);
  size_t found = 0;
  for (uint32_t d = info.start; d < info.end; ++d) {
    TraceLog quiet;
    if (const PdTag* tag = t.var.GetTag(d)) {
      EXPECT_EQ(tag->dPos, d);
      EXPECT_EQ(tag->TracePos(), d);
      ++found;
    }
  }
  EXPECT_EQ(found, t.all.size());
  // Every unit entry is a compile unit whose base is its low PC.
  const PdTag* cu = t.var.GetTag(t.var.FirstUnit());
  ASSERT_NE(cu, nullptr);
  EXPECT_EQ(cu->Tag(), DW_TAG_compile_unit);
  EXPECT_EQ(cu->UnitBase(), 0x8000u);
  EXPECT_EQ(t.Named("records")->UnitBase(), 0x8000u);
  const PdTag* next = t.var.GetTag(cu->dwNextSibling);  // the chip block's unit
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Tag(), DW_TAG_compile_unit);
  EXPECT_EQ(t.var.PointerSize(), 4u);
}

TEST_P(GccTreeTest, StructuresUnionsAndArraysGetTheirSizes) {
  GccTree t(TypesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  const PdTag* record = t.Named("record", DW_TAG_structure_type);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->nTagType, kTagComposite);
  EXPECT_EQ(record->dwByteSize, 56u);
  EXPECT_EQ(t.Named("records")->dwByteSize, 224u);
  EXPECT_EQ(
      t.Chain(t.Named("records")),
      (std::vector<uint32_t>{DW_TAG_array_type, DW_TAG_subrange_type, DW_TAG_structure_type}));
  EXPECT_EQ(t.Named("word", DW_TAG_union_type)->dwByteSize, 4u);
  // short grid[3][4]: one subrange per dimension, each the size of one
  // element of its dimension.
  const PdTag* grid = t.Named("grid", DW_TAG_member);
  ASSERT_NE(grid, nullptr);
  const PdTag* array = t.var.GetTag(grid->dwTypeLink);
  const PdTag* rows = t.var.GetTag(array->dwTypeLink);
  const PdTag* columns = t.var.GetTag(rows->dwTypeLink);
  EXPECT_EQ(rows->Attr(DW_AT_upper_bound).dwValue, 2u);
  EXPECT_EQ(columns->Attr(DW_AT_upper_bound).dwValue, 3u);
  EXPECT_EQ(columns->dwByteSize, 2u);
  EXPECT_EQ(rows->dwByteSize, 8u);
  EXPECT_EQ(array->dwByteSize, 24u);
  EXPECT_EQ(t.var.GetTag(columns->dwTypeLink)->Tag(), DW_TAG_base_type);
  // Bit fields keep their attributes.
  const PdTag* mode = t.Named("mode", DW_TAG_member);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->Attr(DW_AT_bit_size).dwValue, 3u);
  EXPECT_TRUE(mode->Attr(DW_AT_bit_offset).bConstant);
  // A member's offset: a block in DWARF 2, a constant in DWARF 3.
  const PdAttr& where = t.Named("colour", DW_TAG_member)->Attr(DW_AT_data_member_location);
  EXPECT_EQ(GetParam() == 2 ? where.bBlock : where.bConstant, 1);
}

TEST_P(GccTreeTest, TypedefsAndModifiersChainToTheBaseType) {
  GccTree t(TypesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  const PdTag* status = t.Named("status_register");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(t.Chain(status),
            (std::vector<uint32_t>{DW_TAG_typedef, DW_TAG_volatile_type, DW_TAG_const_type,
                                   DW_TAG_typedef, DW_TAG_base_type}));
  EXPECT_EQ(status->dwByteSize, 2u);
  EXPECT_FALSE(status->bLocal);
  EXPECT_EQ(t.Named("ratio")->dwByteSize, 4u);
  EXPECT_EQ(t.Named("limit")->dwByteSize, 8u);
  const PdTag* banner = t.Named("banner");
  EXPECT_EQ(banner->dwByteSize, 4u);
  EXPECT_EQ(t.Chain(banner),
            (std::vector<uint32_t>{DW_TAG_pointer_type, DW_TAG_const_type, DW_TAG_base_type}));
  // The variable's bytes come from the program image (its location is DW_OP_addr).
  std::span<const uint8_t> location = t.var.GetBlock(status->Attr(DW_AT_location));
  ASSERT_EQ(location.size(), 5u);
  ASSERT_EQ(location[0], 0x03);
  const uint32_t address = location[1] | location[2] << 8 | location[3] << 16;
  uint8_t bytes[2] = {};
  ASSERT_TRUE(t.var.ReadMemory(bytes, address, 2));
  EXPECT_EQ(bytes[0] | bytes[1] << 8, 0x1234);
}

TEST_P(GccTreeTest, EnumerationsAndFunctionPointers) {
  GccTree t(ScopesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  const PdTag* current = t.Named("current");
  EXPECT_EQ(current->dwByteSize, 4u);
  const PdTag* mode = t.var.GetTag(current->dwTypeLink);
  EXPECT_EQ(mode->Tag(), DW_TAG_enumeration_type);
  const PdTag* broken = t.Named("BROKEN", DW_TAG_enumerator);
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->dwParent, mode->dPos);
  EXPECT_EQ(static_cast<int32_t>(broken->Attr(DW_AT_const_value).dwValue), -1);
  const PdTag* hook = t.Named("hook");
  EXPECT_EQ(hook->dwByteSize, 4u);
  EXPECT_EQ(t.Chain(hook), (std::vector<uint32_t>{DW_TAG_pointer_type, DW_TAG_subroutine_type}));
  EXPECT_EQ(t.Named("shared")->dwByteSize, 4u);
  EXPECT_EQ(t.Named("limit")->dwByteSize, 4u);
  EXPECT_EQ(t.Chain(t.Named("limit")).front(), DW_TAG_typedef);
  const PdTag* encodingOf = t.Named("int", DW_TAG_base_type);
  EXPECT_STREQ(GetConstantName(DW_AT_encoding, encodingOf->Attr(DW_AT_encoding).dwValue),
               "DW_ATE_signed");
}

TEST_P(GccTreeTest, ArraysWithAndWithoutBounds) {
  GccTree t(ScopesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  EXPECT_EQ(t.Named("text")->dwByteSize, 30u);
  // open_table is declared without bounds and defined with three elements;
  // the definition has no name of its own.
  const PdTag* declared = t.Named("open_table");
  ASSERT_NE(declared, nullptr);
  EXPECT_EQ(declared->dwByteSize, 0u);
  bool defined = false;
  for (uint32_t d : t.all) {
    const PdTag* v = t.var.GetTag(d);
    if (v->Tag() == DW_TAG_variable && v->Attr(0x47).bReference &&  // DW_AT_specification
        v->Attr(0x47).dwValue == declared->dPos) {
      EXPECT_EQ(v->dwByteSize, 12u);
      defined = true;
    }
  }
  EXPECT_TRUE(defined);
}

TEST_P(GccTreeTest, NestedScopesHoldTheirLocals) {
  GccTree t(ScopesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  const PdTag* inner = t.Named("inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(inner->bLocal);
  std::vector<uint32_t> path;
  for (uint32_t d = inner->dwParent; d; d = t.var.GetTag(d)->dwParent)
    path.push_back(t.var.GetTag(d)->Tag());
  EXPECT_EQ(path, (std::vector<uint32_t>{DW_TAG_lexical_block, DW_TAG_lexical_block,
                                         DW_TAG_subprogram, DW_TAG_compile_unit}));
  const PdTag* a = t.Named("a", DW_TAG_formal_parameter);
  EXPECT_TRUE(a->bLocal);
  EXPECT_EQ(a->dwByteSize, 4u);
  const PdTag* nest = t.Named("nest", DW_TAG_subprogram);
  EXPECT_EQ(nest->FirstChild(), a->dPos);
  EXPECT_EQ(nest->Attr(DW_AT_low_pc).dwValue, 0x8000u);
  EXPECT_FALSE(t.Named("current")->bLocal);
}

// At -O0 the host compiler's DWARF 2 frame base is a location list over the
// function's prologue: R4 + 4, R4 + 8, then R5 + 8 in the body; its DWARF 3
// frame base is the selected frame's CFA. Locals are DW_OP_fbreg offsets
// from it.
TEST_P(GccTreeTest, LocalsSitBelowTheFrameBaseOfTheirFunction) {
  GccTree t(ScopesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  const PdTag* nest = t.Named("nest", DW_TAG_subprogram);
  const PdTag* inner = t.Named("inner");
  ASSERT_TRUE(nest && inner);
  t.var.m_dwFrameBase = 0x1000;
  const bool v2 = GetParam() == 2;
  for (auto [pc, base] : {std::pair{0x8000u, v2 ? 0x308u + 4 : 0x1000u},
                          {0x8002u, v2 ? 0x308u + 8 : 0x1000u},
                          {0x8020u, v2 ? 0x30Au + 8 : 0x1000u}}) {
    t.var.m_dwScopePc = pc;
    std::string log;
    CExp exp(0x1000);
    t.var.VarValSubProg(*nest, exp, &log);
    ASSERT_FALSE(exp.bError) << log;
    EXPECT_EQ(exp.dwFrameBase, base) << std::hex << pc;
  }
  // Inside both blocks the local is found; before the inner block starts,
  // the block's range check fails.
  CExp exp(0x1000);
  t.var.VarValSubProg(*nest, exp, nullptr);
  for (uint32_t d = inner->dwParent; d != nest->dPos; d = t.var.GetTag(d)->dwParent)
    t.var.VarValSubProg(*t.var.GetTag(d), exp, nullptr);
  t.var.VarValLocation(*inner, exp, nullptr);
  ASSERT_FALSE(exp.bError);
  EXPECT_EQ(exp.dwKind, kExpAddress);
  EXPECT_EQ(exp.adwStack[exp.dwTop], (v2 ? 0x30Au + 8 : 0x1000u) - 20);
  t.var.m_dwScopePc = 0x8010;
  CExp early(0x1000);
  t.var.VarValSubProg(*t.var.GetTag(inner->dwParent), early, nullptr);
  EXPECT_TRUE(early.bError);
}

TEST_P(GccTreeTest, GlobalsAreReadThroughTheProgramImage) {
  GccTree t(TypesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  CExp exp;
  t.var.VarValLocation(*t.Named("status_register"), exp, nullptr);
  ASSERT_FALSE(exp.bError);
  EXPECT_EQ(exp.dwKind, kExpAddress);
  CExp bytes = exp;
  EXPECT_EQ(t.var.ReadValue(exp.adwStack[exp.dwTop], 2, bytes), 0x1234u);
}

// With optimisation the host compiler gives scopes range lists; the first
// range of each holds its own start and not the address before it.
TEST(GccTreeRangesTest, OptimisedScopesUseRangeLists) {
  GccTree t(QENTRA_DWARF3_FIXTURE);
  ASSERT_TRUE(t.loaded) << t.error;
  const PdSection ranges = t.var.Section(kSecRanges);
  ASSERT_NE(ranges.end, 0u);
  size_t checked = 0;
  for (uint32_t d : t.all) {
    const PdTag* tag = t.var.GetTag(d);
    const PdAttr& list = tag->Attr(DW_AT_ranges);
    if (!list.bRangeListPtr) continue;
    const uint8_t* p = t.image.data() + ranges.start + list.dwValue;
    const uint32_t start = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    ASSERT_NE(start, 0xFFFFFFFFu);  // no base selection in these files
    t.var.m_dwScopePc = tag->UnitBase() + start;
    EXPECT_TRUE(t.var.CheckRanges(*tag, list.dwValue, nullptr)) << std::hex << d;
    t.var.m_dwScopePc = 0;
    EXPECT_FALSE(t.var.CheckRanges(*tag, list.dwValue, nullptr)) << std::hex << d;
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}

INSTANTIATE_TEST_SUITE_P(Dwarf, GccTreeTest, ::testing::Values(2, 3),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

}  // namespace

#endif
