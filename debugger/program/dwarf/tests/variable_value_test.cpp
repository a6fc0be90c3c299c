// The VarVal command's look-up: a variable's value text by its short name,
// through the program's installed tree.
#include <gtest/gtest.h>

#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/variable_value.h"
#include "debugger/program/dwarf/tests/values_tree.h"

#if defined(QENTRA_VALUES3_FIXTURE)

namespace {

TEST(VariableValueTextTest, ValuesOfNamedVariablesInCommandForm) {
  ValuesTree t(QENTRA_VALUES3_FIXTURE);
  ASSERT_TRUE(t.loaded) << t.error;
  InstallPdVar(&t.var);
  std::string value;
  // Without a PC every unit is current, and a static outscores the
  // external of the same name; in main's unit the external wins.
  EXPECT_TRUE(VariableValueText("level", false, 0, value));
  EXPECT_EQ(value, "2");
  const uint32_t inMain = t.Function("main")->Attr(DW_AT_low_pc).dwValue + 8;
  EXPECT_TRUE(VariableValueText("level", true, inMain, value));
  EXPECT_EQ(value, "1");
  EXPECT_TRUE(VariableValueText("counter'values_other.c", false, 0, value));
  EXPECT_EQ(value, "200");
  EXPECT_FALSE(VariableValueText("no_such_name", false, 0, value));
  // Found by the scope, but with no selected frame its value is unknown.
  t.var.m_dwFrameBase = 0xFFFFFFFF;
  EXPECT_TRUE(VariableValueText("i", true, inMain, value));
  EXPECT_EQ(value, "???");
  InstallPdVar(nullptr);
  EXPECT_FALSE(VariableValueText("level", false, 0, value));
}

}  // namespace

#endif
