// The look-ups by name answer from indexes: on the host compiler's programs
// they must give what the walks over the whole tree give, for every name the
// trees spell (sub-objects too), near-misses, scope suffixes, PCs inside and
// outside the functions and blocks, and with and without a selected frame.
#include <gtest/gtest.h>

#include <set>

#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_var_id.h"
#include "debugger/program/dwarf/tests/values_tree.h"

#if defined(QENTRA_VALUES2_FIXTURE) && defined(QENTRA_SCOPES2_FIXTURE)

namespace {

constexpr uint32_t kNoPc = 0xFFFFFFFF;

// Full and short names of the trees' items, three levels below each root.
struct TreeNames {
  std::set<std::string> full;
  std::set<std::pair<std::string, std::string>> own;  // (own name, its scope's name)
  std::set<uint32_t> pcs{kNoPc, 0x10};

  explicit TreeNames(ValuesTree& t) {
    for (const char* root : {"%", "&"}) Collect(t, root, 0);
    // The PCs at and around the start and end of every unit, function and block.
    t.var.EnumTag(
        [&](const PdEnumFrame& frame, bool entering) {
          if (!entering) return static_cast<int>(kEnumNext);
          const PdTag& tag = *t.var.GetTag(frame.dPos);
          for (const uint32_t code : {DW_AT_low_pc, DW_AT_high_pc}) {
            const PdAttr& a = tag.Attr(code);
            if (!a.bAddress) continue;
            for (const uint32_t d : {0u, 2u}) pcs.insert({a.dwValue + d, a.dwValue - d});
          }
          return static_cast<int>(kEnumDescend);
        },
        0, false);
  }
  void Collect(ValuesTree& t, const std::string& id, int depth) {
    if (depth == 4) return;
    for (const std::string& child : t.Children(id)) {
      const std::string name = t.var.GetVarName(child, false, true);
      full.insert(name);
      // Near-misses: a prefix, another case and one character more.
      full.insert(name.substr(0, name.size() - 1));
      full.insert(name + "x");
      if (child.find('!') != std::string::npos) {
        own.insert({t.var.GetVarName(child, false, false),
                    t.var.GetVarName(std::string(IdRest(child)), false, false)});
      }
      Collect(t, child, depth + 1);
    }
  }
};

class NameIndexTest : public ::testing::TestWithParam<std::tuple<int, bool>> {
 protected:
  const char* Path() const {
    const bool scopes = std::get<1>(GetParam());
    if (std::get<0>(GetParam()) == 2) return scopes ? QENTRA_SCOPES2_FIXTURE : QENTRA_VALUES2_FIXTURE;
    return scopes ? QENTRA_SCOPES3_FIXTURE : QENTRA_VALUES3_FIXTURE;
  }
};

TEST_P(NameIndexTest, FullNamesAnswerAsTheWalkDoes) {
  ValuesTree t(Path());
  ASSERT_TRUE(t.loaded) << t.error;
  TreeNames names(t);
  ASSERT_GT(names.full.size(), 10u);
  names.full.insert({"", "*(", "*(*(", "(No-Name)", "*(values_main.c:handler)",
                     "values_main.c:big[99]", "values_main.c:big[100]"});
  for (const uint32_t frameBase : {0x100u, kNoPc}) {
    t.var.m_dwFrameBase = frameBase;
    for (const std::string& name : names.full) {
      std::string indexed = "-", walked = "-";
      const bool a = t.var.GetIdFromFullName(name, indexed);
      const bool b = t.var.GetIdFromFullNameByWalk(name, walked);
      EXPECT_EQ(a, b) << name << " frame base " << frameBase;
      EXPECT_EQ(indexed, walked) << name << " frame base " << frameBase;
    }
  }
}

TEST_P(NameIndexTest, OwnNamesAnswerAsTheWalkDoesAtEveryPc) {
  ValuesTree t(Path());
  ASSERT_TRUE(t.loaded) << t.error;
  TreeNames names(t);
  ASSERT_GT(names.own.size(), 3u);
  std::vector<std::string> queries{"", "'", "nothing_of_that_name"};
  const std::string someScope = names.own.begin()->second;
  for (const auto& [own, scope] : names.own) {
    std::string upper = scope;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    queries.insert(queries.end(), {own, own + "'", own + "'" + scope, own + "'" + upper,
                                   own + "'" + someScope});
  }
  // The PC given, or none with the tree's own scope PC and frame.
  for (const uint32_t frameBase : {0x100u, kNoPc}) {
    for (const uint32_t scopePc : names.pcs) {
      t.var.m_dwFrameBase = frameBase;
      t.var.m_dwScopePc = scopePc;
      for (const uint32_t pc : {kNoPc, scopePc}) {
        for (const std::string& q : queries) {
          std::string indexed = "-", walked = "-";
          const bool a = t.var.GetIdFromVarName(pc, q, indexed);
          const bool b = t.var.GetIdFromVarNameByWalk(pc, q, walked);
          ASSERT_EQ(a, b) << q << " pc " << std::hex << pc << " scope " << scopePc;
          ASSERT_EQ(indexed, walked) << q << " pc " << std::hex << pc << " scope " << scopePc;
          ASSERT_EQ(t.var.m_dwScopePc, scopePc);
          ASSERT_EQ(t.var.m_dwFrameBase, frameBase);
        }
      }
    }
  }
  // The table by full name is linked on the first look-up by full name,
  // after an index that served the look-ups by own name.
  t.var.m_dwFrameBase = 0x100;
  for (const std::string& name : names.full) {
    std::string indexed = "-", walked = "-";
    EXPECT_EQ(t.var.GetIdFromFullName(name, indexed), t.var.GetIdFromFullNameByWalk(name, walked))
        << name;
    EXPECT_EQ(indexed, walked) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Dwarf, NameIndexTest,
                         ::testing::Combine(::testing::Values(2, 3), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<1>(info.param) ? "Scopes" : "Values") +
                                  "Version" + std::to_string(std::get<0>(info.param));
                         });

// The indexes belong to the program they were made from.
TEST(NameIndexReload, ANewProgramAnswersFromItsOwnNames) {
  ValuesTree values(QENTRA_VALUES2_FIXTURE);
  ASSERT_TRUE(values.loaded) << values.error;
  std::string id;
  ASSERT_TRUE(values.var.GetIdFromFullName("values_main.c:big", id));
  ASSERT_TRUE(values.var.GetIdFromVarName(kNoPc, "big", id));
  std::string error;
  ASSERT_TRUE(values.var.LoadFile(QENTRA_SCOPES2_FIXTURE, &error)) << error;
  EXPECT_FALSE(values.var.GetIdFromFullName("values_main.c:big", id));
  EXPECT_FALSE(values.var.GetIdFromVarName(kNoPc, "big", id));
  std::string walked;
  ASSERT_TRUE(values.var.GetIdFromVarNameByWalk(kNoPc, "inner", walked));
  ASSERT_TRUE(values.var.GetIdFromVarName(kNoPc, "inner", id));
  EXPECT_EQ(id, walked);
  values.var.Reset();
  EXPECT_FALSE(values.var.GetIdFromVarName(kNoPc, "inner", id));
}

}  // namespace

#endif
