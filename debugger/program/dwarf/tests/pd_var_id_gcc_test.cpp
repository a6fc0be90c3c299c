// Variable identifiers on the host compiler's programs: what the globals and
// locals trees offer, the children of structures, arrays and pointers, full
// and short names, and the lookups by full name and by short name.
#include <gtest/gtest.h>

#include <algorithm>

#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/tests/values_tree.h"

#if defined(QENTRA_VALUES2_FIXTURE) && defined(QENTRA_SCOPES2_FIXTURE)

namespace {

using Names = std::vector<std::string>;

class VarIdTest : public ::testing::TestWithParam<int> {
 protected:
  const char* ValuesPath() const {
    return GetParam() == 2 ? QENTRA_VALUES2_FIXTURE : QENTRA_VALUES3_FIXTURE;
  }
  const char* ScopesPath() const {
    return GetParam() == 2 ? QENTRA_SCOPES2_FIXTURE : QENTRA_SCOPES3_FIXTURE;
  }
};

bool Has(const Names& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_P(VarIdTest, TheGlobalsTreeListsUnitsWithGlobalsAndTheirDefinedVariables) {
  ValuesTree t(ValuesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  // Every unit of the program holds a global (the chip block's unit too).
  const Names units = t.ChildNames("%");
  EXPECT_EQ(units, (Names{"values_main.c", "values_other.c", "chip_info.c"}));
  const std::string main = t.Children("%")[0];
  EXPECT_EQ(main.back(), '%');
  EXPECT_EQ(main.find('!'), std::string::npos);
  const Names globals = t.ChildNames(main);
  // The extern declaration of unbounded has no location and is not offered;
  // the statics are, in entry order.
  EXPECT_FALSE(Has(globals, "unbounded"));
  for (const char* name : {"big", "single", "nothing", "greeting", "flags", "x", "counter",
                           "level", "handler"})
    EXPECT_TRUE(Has(globals, name)) << name;
  EXPECT_LT(std::find(globals.begin(), globals.end(), "big"),
            std::find(globals.begin(), globals.end(), "handler"));
  // Functions are not variables of the tree.
  EXPECT_FALSE(Has(globals, "main"));
  EXPECT_FALSE(Has(globals, "twice"));
  EXPECT_EQ(t.ChildNames(main, true)[0], "values_main.c:big");
  // The other unit defines unbounded without a name of its own.
  EXPECT_TRUE(Has(t.ChildNames(t.Children("%")[1]), "counter"));
}

TEST_P(VarIdTest, ArraysOfferAtMostAHundredElements) {
  ValuesTree t(ValuesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  const Names big = t.ChildNames(t.Id("values_main.c:big"));
  ASSERT_EQ(big.size(), 100u);
  EXPECT_EQ(big.front(), "big[0]");
  EXPECT_EQ(big.back(), "big[99]");
  EXPECT_EQ(t.ChildNames(t.Id("values_main.c:single")), (Names{"single[0]"}));
  // An element id: subrange position, index, the array type, the variable.
  const std::string element = t.Children(t.Id("values_main.c:big"))[12];
  EXPECT_NE(element.find(":12-"), std::string::npos);
  EXPECT_EQ(t.var.GetVarName(element, false, true), "values_main.c:big[12]");
  EXPECT_EQ(t.var.GetVarName(element, true, true), "values_main.c:big[Ch]");
  EXPECT_EQ(t.var.GetVarName(element, true, false), "big[Ch]");
  // Two dimensions: rows, then the columns of a row.
  const std::string grid = t.Id("values_main.c:grid");
  ASSERT_EQ(t.Children(grid).size(), 3u);
  EXPECT_EQ(t.ChildNames(t.Children(grid)[2], true),
            (Names{"values_main.c:grid[2][0]", "values_main.c:grid[2][1]",
                   "values_main.c:grid[2][2]", "values_main.c:grid[2][3]"}));
  // Base values have no children.
  EXPECT_TRUE(t.Children(t.Id("values_main.c:level")).empty());
}

TEST_P(VarIdTest, PointersOfferTheObjectTheyPointTo) {
  ValuesTree t(ValuesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  EXPECT_TRUE(t.Children(t.Id("values_main.c:nothing")).empty());  // void *
  const std::string list = t.Id("values_main.c:list");
  const Names pointed = t.ChildNames(list, true);
  ASSERT_EQ(pointed, (Names{"*(values_main.c:list)"}));
  EXPECT_EQ(t.ChildNames(t.Children(list)[0], true),
            (Names{"*(values_main.c:list).value", "*(values_main.c:list).next"}));
  EXPECT_EQ(t.ChildNames(t.Children(list)[0]), (Names{"value", "next"}));
  // A member through a typedef'd structure carries the structure's position.
  const std::string flags = t.Id("values_main.c:flags");
  const std::string low = t.Children(flags)[0];
  EXPECT_EQ(std::count(low.begin(), low.end(), '-'), 4) << low;  // member, struct, var, unit
  EXPECT_EQ(t.var.GetVarName(t.Id("values_main.c:handler"), false, true), "values_main.c:handler");
  // Full names are found by exact case only.
  std::string id;
  EXPECT_FALSE(t.var.GetIdFromFullName("values_main.c:Level", id));
  EXPECT_FALSE(t.var.GetIdFromFullName("VALUES_MAIN.C:level", id));
  EXPECT_TRUE(id.empty());
}

TEST_P(VarIdTest, TheLocalsTreeFollowsTheScopePc) {
  ValuesTree t(ScopesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  // While the target runs there is no frame and no local.
  t.var.m_dwFrameBase = 0xFFFFFFFF;
  EXPECT_TRUE(t.Children("&").empty());
  // Without a scope PC: units, then functions, then locals.
  t.var.m_dwFrameBase = 0x2000;
  t.var.m_dwScopePc = 0xFFFFFFFF;
  const Names units = t.ChildNames("&");
  ASSERT_EQ(units, (Names{"dwarf_scopes.c"}));
  const std::string unit = t.Children("&")[0];
  EXPECT_EQ(t.ChildNames(unit), (Names{"nest"}));
  const std::string nest = t.Children(unit)[0];
  EXPECT_EQ(t.ChildNames(nest, true),
            (Names{"dwarf_scopes.c:nest:a", "dwarf_scopes.c:nest:outer",
                   "dwarf_scopes.c:nest:middle", "dwarf_scopes.c:nest:inner"}));
  // Stopped inside the inner block: the root lists every local in scope,
  // each with its blocks in its path.
  const PdTag* inner = nullptr;
  t.var.EnumTag(
      [&](const PdEnumFrame& f, bool entering) -> int {
        const PdTag* tag = t.var.GetTag(f.dPos);
        if (entering && tag->Tag() == DW_TAG_variable &&
            t.var.GetString(tag->Attr(DW_AT_name)) == "inner")
          inner = tag;
        return kEnumDescend;
      },
      0, false);
  ASSERT_NE(inner, nullptr);
  const PdTag* block = t.var.GetTag(inner->dwParent);
  ASSERT_TRUE(block->Attr(DW_AT_low_pc).bAddress);
  t.var.m_dwScopePc = block->Attr(DW_AT_low_pc).dwValue;
  const std::vector<std::string> locals = t.Children("&");
  EXPECT_EQ(t.ChildNames("&"), (Names{"a", "outer", "middle", "inner"}));
  EXPECT_EQ(std::count(locals[3].begin(), locals[3].end(), '-'), 5) << locals[3];
  EXPECT_EQ(t.var.GetVarName(locals[3], false, true), "dwarf_scopes.c:nest:inner");
  // Before the inner block starts, its local is not in scope.
  t.var.m_dwScopePc = t.var.GetTag(block->dwParent)->Attr(DW_AT_low_pc).dwValue;
  EXPECT_EQ(t.ChildNames("&"), (Names{"a", "outer", "middle"}));
  // A PC outside every function lists nothing.
  t.var.m_dwScopePc = 0x10;
  EXPECT_TRUE(t.Children("&").empty());
}

TEST_P(VarIdTest, ShortNamesPreferTheScopeAndTheUnitOfThePc) {
  ValuesTree t(ValuesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  const uint32_t inMain = t.Function("main")->Attr(DW_AT_low_pc).dwValue + 8;
  const uint32_t inOther = t.Function("other")->Attr(DW_AT_low_pc).dwValue + 4;
  t.var.m_dwFrameBase = 0xFFFFFFFF;  // a running target: only the given PC opens locals
  auto find = [&](uint32_t pc, const std::string& name) {
    std::string id;
    if (!t.var.GetIdFromVarName(pc, name, id)) return std::string("(none)");
    return t.var.GetVarName(id, false, true);
  };
  EXPECT_EQ(find(inMain, "x"), "values_main.c:main:x");
  EXPECT_EQ(find(0xFFFFFFFF, "x'main"), "(none)");  // no frame: no locals
  EXPECT_EQ(find(inMain, "x'main"), "values_main.c:main:x");
  EXPECT_EQ(find(inMain, "x'VALUES_MAIN.C"), "values_main.c:x");
  EXPECT_EQ(find(inOther, "x"), "values_main.c:x");
  // Statics of the same name: the one of the PC's unit.
  EXPECT_EQ(find(inMain, "counter"), "values_main.c:counter");
  EXPECT_EQ(find(inOther, "counter"), "values_other.c:counter");
  // An external and a static of another unit: in that other unit the static
  // wins, elsewhere the external.
  EXPECT_EQ(find(inOther, "level"), "values_other.c:level");
  EXPECT_EQ(find(inMain, "level"), "values_main.c:level");
  EXPECT_EQ(find(inMain, "Level"), "(none)");
  // The scope and frame are left as they were.
  EXPECT_EQ(t.var.m_dwScopePc, 0xFFFFFFFFu);
  EXPECT_EQ(t.var.m_dwFrameBase, 0xFFFFFFFFu);
}

TEST_P(VarIdTest, AddressesOfGlobalsForWatchPoints) {
  ValuesTree t(ValuesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  std::string name;
  uint32_t address = 0, size = 0;
  ASSERT_TRUE(t.var.GetVarAddress(t.Id("values_main.c:big"), name, address, size));
  EXPECT_EQ(name, "big");
  EXPECT_GE(address, 0x100u);
  EXPECT_LT(address, 0x7F00u);
  EXPECT_EQ(size, 1200u);
  ASSERT_TRUE(t.var.GetVarAddress(t.Id("values_main.c:minus_one"), name, address, size));
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(t.var.Get(address, 2), 0xFFFFu);
  // Elements, members and locals are not watch-point variables.
  const std::string element = t.Children(t.Id("values_main.c:big"))[1];
  EXPECT_FALSE(t.var.GetVarAddress(element, name, address, size));
  EXPECT_FALSE(t.var.GetVarAddress("&", name, address, size));
}

TEST_P(VarIdTest, FunctionsAreListedByUnitInNameOrder) {
  ValuesTree t(ValuesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  std::vector<std::string> names;
  std::vector<uint32_t> addresses;
  t.var.ListFunctions(names, addresses);
  // chip_info.c has no function and is dropped.
  EXPECT_EQ(names, (Names{"values_main.c", "main", "twice", "values_other.c", "other"}));
  ASSERT_EQ(addresses.size(), 5u);
  EXPECT_EQ(addresses[0], 0xFFFFFFFFu);
  EXPECT_EQ(addresses[1], t.Function("main")->Attr(DW_AT_low_pc).dwValue);
  EXPECT_EQ(addresses[3], 0xFFFFFFFFu);
}

TEST_P(VarIdTest, BadIdentifiersFailWithoutHarm) {
  ValuesTree t(ValuesPath());
  ASSERT_TRUE(t.loaded) << t.error;
  TraceLog trace;
  EXPECT_FALSE(t.var.EnumVar("12AB", [](const std::string&) { return 1; }));
  EXPECT_TRUE(trace.Has("EnumVar : Invalid ID \"12AB\""));
  EXPECT_FALSE(t.var.EnumVar("FFFFFF!-%", [](const std::string&) { return 1; }));
  EXPECT_EQ(t.var.GetVarName("FFFFFF!-%", false, true), "Internal error : Invalid ID FFFFFF!-%\n");
  EXPECT_EQ(t.var.GetVarName("", false, true), "");
  // A callback that stops ends the enumeration with a failure.
  EXPECT_FALSE(t.var.EnumVar("%", [](const std::string&) { return 0; }));
  // A very long identifier is neither walked recursively nor a crash.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "B-";
  deep += "%";
  std::string text;
  EXPECT_FALSE(t.var.VarValue("1!-" + deep, false, text, 0, nullptr));
  EXPECT_FALSE(t.var.GetVarName("1!-" + deep, false, true).empty());
  CPdVar empty;
  EXPECT_FALSE(empty.EnumVar("%", [](const std::string&) { return 1; }));
  EXPECT_EQ(empty.GetVarName("%", false, false), "");
}

INSTANTIATE_TEST_SUITE_P(Dwarf, VarIdTest, ::testing::Values(2, 3),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

}  // namespace

#endif
