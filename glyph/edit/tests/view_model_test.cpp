// The view's header limits, placement repair, layout sizes and the hit test
// with its inverse.
#include <gtest/gtest.h>

#include <cstring>

#include "glyph/edit/tests/edit_fixture.h"

namespace {

using namespace glyph;

class ViewModel : public ::testing::Test, public EditFixture {};

void PutInt(std::array<uint8_t, kViewHeaderBytes>& h, size_t at, int32_t v) {
  std::memcpy(h.data() + at, &v, 4);
}

TEST_F(ViewModel, HeaderValuesOutsideTheChipFallBackToDefaults) {
  CrdViewState state;
  PutInt(state.header, 20, 7);   // configuration 7 of 1
  PutInt(state.header, 24, 5);   // edit mode 5 of 2
  PutInt(state.header, 28, 9);   // left colour of a 1-bit configuration
  PutInt(state.header, 32, 2);
  PutInt(state.header, 36, 4);
  ASSERT_TRUE(view.ApplyViewHeader(state.header, f.chip));
  EXPECT_EQ(view.s.config, 0);
  EXPECT_EQ(view.s.mode, 0);
  EXPECT_EQ(view.s.left_colour, 1);
  EXPECT_EQ(view.s.right_colour, 0);
  EXPECT_EQ(view.s.magnification, 1);
  state.header[0] = 'X';
  EXPECT_FALSE(view.ApplyViewHeader(state.header, f.chip));

  // What a view stores it reads back.
  view.s.magnification = 3;
  view.s.mode = 1;
  CrdViewState stored;
  view.StoreTo(stored);
  GlfViewModel other;
  other.Attach(doc);
  other.LoadFrom(stored);
  EXPECT_EQ(other.s.magnification, 3);
  EXPECT_EQ(other.s.mode, 1);
  EXPECT_EQ(stored.placement.size(), 16u);
}

TEST_F(ViewModel, PlacementRepairKeepsFirstUsesAndFillsGapsWithTheLowestFreeEntries) {
  const uint16_t stored[16] = {3, 3, 40, 0, 1, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  std::copy(std::begin(stored), std::end(stored), view.placement.begin());
  view.placement_normalised = false;
  view.NormalisePlacement();
  const uint16_t want[16] = {3, 2, 4, 0, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int p = 0; p < 16; ++p) {
    EXPECT_EQ(view.placement[p], want[p]) << p;
    EXPECT_EQ(view.inverse[want[p]], p);
  }
}

TEST_F(ViewModel, LayoutSizes) {
  // x8, max width 5, a five-letter name of entry 0: caption 28.
  f.config().max_width = 5;
  f.config().fonts[0].name = "ABCDE";
  view.SetMagnification(3);
  EXPECT_EQ(view.dot, 16);
  EXPECT_EQ(view.caption, 28);
  EXPECT_EQ(view.cell_w, 4 * 16 * 5 / 3);
  EXPECT_EQ(view.cell_h, 5 * 16 * 8 / 4 + 28);
  f.config().fonts[0].name.clear();
  view.Layout();
  EXPECT_EQ(view.caption, 0);
  // A tile mode with a zero clip area still has cells of one dot.
  f.config().edit_modes[1].tile_kind = 2;
  ViewSettings clip;
  ASSERT_TRUE(view.SelectEditMode(1, &clip));
  EXPECT_EQ(view.area_w, 1);
  EXPECT_GT(view.cell_w, 0);
  EXPECT_EQ(view.HitTest(1, 1).hit, Hit::kDot);
}

TEST_F(ViewModel, HitTestAndItsInverseAgreeInBothKinds) {
  for (int mode : {0, 1}) {
    if (mode == 1) {
      ASSERT_TRUE(view.SelectEditMode(1));
    }
    for (int entry : {0, 5, 15}) {
      for (auto [dx, dy] : {std::pair{0, 0}, {1, 1}, {7, 7}}) {
        PixelRect r;
        if (!view.DotRect(entry, dx, dy, r)) {
          EXPECT_EQ(mode, 1);  // tiles show only the clip area
          continue;
        }
        HitResult h = view.HitTest(r.left + view.dot / 2, r.top + view.dot / 2);
        EXPECT_EQ(h.hit, Hit::kDot);
        EXPECT_EQ(h.entry, entry);
        EXPECT_EQ(h.dx, dx);
        EXPECT_EQ(h.dy, dy);
      }
    }
  }
  view.SelectEditMode(0);
  // Left of a plain cell's dots is nothing, its caption strip is the font.
  PixelRect r;
  ASSERT_TRUE(view.DotRect(0, 0, 0, r));
  EXPECT_EQ(view.HitTest(r.left - 1, r.top).hit, Hit::kNothing);
  EXPECT_EQ(view.HitTest(2, view.cell_h - 1).hit, Hit::kFont);
  EXPECT_EQ(view.HitTest(view.TotalWidth() + 50, 0).hit, Hit::kNothing);
  EXPECT_EQ(view.HitTest(0, view.TotalHeight() + 50).hit, Hit::kNothing);
}

}  // namespace
