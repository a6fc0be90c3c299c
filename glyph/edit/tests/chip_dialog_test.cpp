#include "glyph/edit/chip_dialog.h"

#include <gtest/gtest.h>

#include <memory>

namespace glyph {
namespace {

// Groups A (described), B (described) and C (no description); chips A1 and
// A2 in A, B1 in B, C1 in C and L without a group. A1 has a font range
// 2-5 over fonts 0-7, font "X" named twice (codes 3 and 5).
struct DialogDb {
  DialogDb() {
    Group("A", "Group A");
    Group("B", "Group B");
    Group("C", "");
    a1 = Chip("A1", 0);
    a2 = Chip("A2", 0);
    b1 = Chip("B1", 1);
    c1 = Chip("C1", 2);
    lone = Chip("L", -1);
    a1->fonts_range_start = 2;
    a1->fonts_range_end = 5;
    a1->font_config_count = 1;
    const char* names[] = {"N0", "N1", "N2", "X", "N4", "X", "N6", "N7"};
    for (uint32_t code = 0; code < 8; ++code) a1->font_configs[0].fonts.push_back({code, names[code]});
  }
  void Group(const char* name, const char* description) {
    auto g = std::make_unique<chipdb::CGroupDB>();
    g->name = name;
    g->description = description;
    db.groups.push_back(std::move(g));
  }
  chipdb::CChipDB* Chip(const char* name, int32_t group) {
    auto c = std::make_unique<chipdb::CChipDB>();
    c->name = name;
    c->group = group;
    c->description = std::string("chip ") + name;
    db.chips.push_back(std::move(c));
    return db.chips.back().get();
  }
  std::vector<std::string> ChipNames(const ChipDialogLists& l) {
    std::vector<std::string> out;
    for (const auto* c : l.chips) out.push_back(c->name);
    return out;
  }
  chipdb::CChipDatabase db;
  chipdb::CChipDB *a1, *a2, *b1, *c1, *lone;
};

using Names = std::vector<std::string>;

TEST(ChipDialog, ListsOnlyDescribedGroupsAndTheirChips) {
  DialogDb d;
  ChipDialogModel m(d.db, {});
  const ChipDialogLists& l = m.Lists();
  EXPECT_EQ(l.groups, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(l.group_selection, -1);
  // No group chosen: every chip of a described group, and the ungrouped one.
  EXPECT_EQ(d.ChipNames(l), (Names{"A1", "A2", "B1", "L"}));
  EXPECT_FALSE(l.ok_enabled);
  EXPECT_FALSE(l.last_font_enabled);

  m.ChooseGroup(1);
  EXPECT_EQ(d.ChipNames(m.Lists()), (Names{"B1"}));
  EXPECT_EQ(m.Lists().group_description, "Group B");
  m.ChooseChip(0);
  EXPECT_TRUE(m.Lists().ok_enabled);
  EXPECT_EQ(m.Lists().chip_description, "chip B1");
  // Another group clears the chip; the same group keeps it.
  m.ChooseGroup(1);
  EXPECT_EQ(m.Result().chip, d.b1);
  m.ChooseGroup(0);
  EXPECT_EQ(m.Result().chip, nullptr);
  EXPECT_EQ(d.ChipNames(m.Lists()), (Names{"A1", "A2"}));
}

TEST(ChipDialog, TheCurrentChipIsListedEvenInAnUndescribedGroup) {
  DialogDb d;
  ChipDialogSetup setup;
  setup.chip = d.c1;
  ChipDialogModel m(d.db, setup);
  const ChipDialogLists& l = m.Lists();
  EXPECT_EQ(l.groups, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(l.group_selection, 2);
  EXPECT_EQ(d.ChipNames(l), (Names{"C1"}));
  EXPECT_EQ(l.chip_selection, 0);
}

TEST(ChipDialog, LastFontListHoldsTheRangeAndSelectsUpToTheLastFont) {
  DialogDb d;
  ChipDialogSetup setup;
  setup.chip = d.a1;
  setup.last_font = 4;
  ChipDialogModel m(d.db, setup);
  EXPECT_TRUE(m.Lists().last_font_enabled);
  EXPECT_EQ(m.Lists().last_fonts, (Names{"N2", "X", "N4", "X"}));
  EXPECT_EQ(m.Lists().last_font_selection, 2);
  // A repeated name stands for its last entry.
  m.ChooseLastFont(1);
  EXPECT_EQ(m.Result().last_font, 5u);
  m.ChooseLastFont(-1);
  EXPECT_EQ(m.Result().last_font, 5u);  // the range end
  m.ChooseLastFont(0);
  EXPECT_EQ(m.Result().last_font, 2u);
  // Another chip starts without a last font; without a range the list is off.
  m.ChooseChip(1);
  EXPECT_EQ(m.Result().last_font, kNoLastFont);
  EXPECT_FALSE(m.Lists().last_font_enabled);
  EXPECT_TRUE(m.Lists().last_fonts.empty());
}

TEST(ChipDialog, OkAsksBeforeFontsBeyondTheLastFontAreLost) {
  DialogDb d;
  ChipDialogSetup setup;
  setup.chip = d.a1;
  setup.last_font = 5;
  setup.used_last_font = 4;
  setup.chip_selection = false;
  setup.comment = "kept";
  ChipDialogModel m(d.db, setup);
  EXPECT_FALSE(m.Lists().lists_enabled);
  EXPECT_FALSE(m.OkNeedsQuestion(2));  // N4: nothing beyond it is used
  EXPECT_TRUE(m.OkNeedsQuestion(0));   // N2 loses font 4
  EXPECT_EQ(m.Result().last_font, 2u);
  EXPECT_EQ(m.Result().comment, "kept");
}

}  // namespace
}  // namespace glyph
