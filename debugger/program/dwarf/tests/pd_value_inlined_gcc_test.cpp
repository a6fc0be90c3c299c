// The value text of a function pointer to the out-of-line copy of a static
// function the host compiler also inlined (-O1): that copy's entry carries
// its address but takes its name from the abstract entry it links to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/program/dwarf/tests/values_tree.h"

#if defined(QENTRA_INLINED2_FIXTURE)

namespace {

class InlinedValueTest : public ::testing::TestWithParam<int> {
 protected:
  static const char* Path() {
    return GetParam() == 2 ? QENTRA_INLINED2_FIXTURE : QENTRA_INLINED3_FIXTURE;
  }
  std::string Text(const std::string& id) {
    std::string text;
    t.var.VarValue(id, false, text, 0, nullptr);
    return text;
  }
  ValuesTree t{Path()};
};

TEST_P(InlinedValueTest, APointerToTheOutOfLineCopyNamesTheFunction) {
  ASSERT_TRUE(t.loaded) << t.error;
  const std::string handler = t.Id("inlined_static.c:handler");
  const std::vector<std::string> children = t.Children(handler);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(Text(children[0]), "twice");
  // Where no function starts, there is still no name.
  ASSERT_TRUE(t.Write("inlined_static.c:handler", "1234"));
  EXPECT_EQ(Text(children[0]), "???");
}

INSTANTIATE_TEST_SUITE_P(Dwarf, InlinedValueTest, ::testing::Values(2, 3),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

}  // namespace

#endif
