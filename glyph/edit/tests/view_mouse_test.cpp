// The view's mouse layer without a window: which tracker a press starts in
// each edit mode, what moves, releases, second clicks and a lost mouse do,
// and where the floating picture stands.
#include "glyph/edit/view_mouse.h"

#include <gtest/gtest.h>

#include "glyph/edit/tests/edit_fixture.h"

namespace {

using namespace glyph;

// Indexes of the two edit modes that EditFixture sets up.
constexpr int kPlain = 0, kTiles = 1;

// Drives the mouse layer by direct calls on the fixture's document and view. Pixel positions come
// from the view's own hit test, so the tests hold whatever the layout sizes are.
class ViewMouse : public ::testing::Test, public EditFixture {
 protected:
  // Switches the edit mode if needed, then repairs the placement and lays out again, so that later
  // hit tests match the new settings. The ASSERT inside leaves just this helper, which is why
  // callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void Mode(int mode, bool placement = false) {
    if (view.s.mode != mode) {
      ASSERT_TRUE(view.SelectEditMode(mode));
    }
    view.placement_mode = placement;
    view.NormalisePlacement();
    view.Layout();
  }
  // A view pixel where the hit test finds `hit` on `entry` (and dot dx, dy).
  struct Point {
    int x = -1, y = -1;
  };
  // Scans the view row by row and returns the first matching pixel, so for a dot it is the
  // top-left one of its square. dx and dy count for dots alone. When nothing matches, the test is
  // failed and the point is (-1, -1).
  Point Find(Hit hit, int entry, int dx = 0, int dy = 0) const {
    for (int y = 0; y < view.TotalHeight(); ++y) {
      for (int x = 0; x < view.TotalWidth(); ++x) {
        HitResult h = view.HitTest(x, y);
        if (h.hit != hit || h.entry != entry) continue;
        if (hit == Hit::kDot && (h.dx != dx || h.dy != dy)) continue;
        return {x, y};
      }
    }
    ADD_FAILURE() << "no such point for entry " << entry;
    return {};
  }
  uint8_t Dot(int entry, int x, int y) const { return ReadDot(doc, *view.Config(), entry, x, y); }

  TransferBlock clip;
  // Comes after clip, which it refers to rather than copies; a floating paste shows that very
  // block.
  CGlfViewM mouse{doc, view, nullptr, clip};
};

// One row of the table below: the state before the press, the press itself, and the tracker and
// selection it must give.
struct PressCase {
  const char* what;
  int mode;
  bool placement;
  Hit hit;            // pressed: a font's caption (or a placement) or dot (1, 1) of entry 5
  bool in_selection;  // that dot lies in a dot selection made before
  bool right, shift, dot_select;
  Tracker tracker;
  SelectionKind kind;  // the selection after the press
};

// The rows follow a pattern. A left press on a dot draws, unless Shift or the dot-select mode
// makes it select. A right press on a font or placement drags it, and one on a selected dot drags
// the selection. On any other dot the right button does what the left one does.
const PressCase kPresses[] = {
    {"plain font", kPlain, false, Hit::kFont, false, false, false, false, Tracker::kSelectFonts,
     SelectionKind::kFonts},
    {"plain dot, Shift", kPlain, false, Hit::kDot, false, false, true, false, Tracker::kSelectDots,
     SelectionKind::kFontDots},
    {"plain dot, dot-select mode", kPlain, false, Hit::kDot, false, false, false, true,
     Tracker::kSelectDots, SelectionKind::kFontDots},
    {"plain dot", kPlain, false, Hit::kDot, false, false, false, false, Tracker::kPen,
     SelectionKind::kNone},
    {"plain font, right", kPlain, false, Hit::kFont, false, true, false, false, Tracker::kFontDrag,
     SelectionKind::kFonts},
    {"plain font, right, Shift", kPlain, false, Hit::kFont, false, true, true, false,
     Tracker::kFontDrag, SelectionKind::kFonts},
    {"plain selected dot, right", kPlain, false, Hit::kDot, true, true, false, false,
     Tracker::kDotDrag, SelectionKind::kNone},
    {"plain selected dot, right, Shift", kPlain, false, Hit::kDot, true, true, true, false,
     Tracker::kDotDrag, SelectionKind::kNone},
    {"plain dot, right, Shift", kPlain, false, Hit::kDot, false, true, true, false,
     Tracker::kSelectDots, SelectionKind::kFontDots},
    {"plain dot, right", kPlain, false, Hit::kDot, false, true, false, false, Tracker::kPen,
     SelectionKind::kNone},
    {"placement", kTiles, true, Hit::kFont, false, false, false, false, Tracker::kSelectFonts,
     SelectionKind::kPositions},
    {"placement, right", kTiles, true, Hit::kFont, false, true, false, false, Tracker::kFontDrag,
     SelectionKind::kPositions},
    {"tile dot, Shift", kTiles, false, Hit::kDot, false, false, true, false, Tracker::kSelectDots,
     SelectionKind::kViewDots},
    {"tile dot", kTiles, false, Hit::kDot, false, false, false, false, Tracker::kPen,
     SelectionKind::kNone},
    {"tile selected dot, right", kTiles, false, Hit::kDot, true, true, false, false,
     Tracker::kDotDrag, SelectionKind::kNone},
    {"tile dot, right", kTiles, false, Hit::kDot, false, true, false, false, Tracker::kPen,
     SelectionKind::kNone},
};

TEST_F(ViewMouse, APressStartsTheTrackerItsModeHitButtonAndShiftCallFor) {
  for (const PressCase& c : kPresses) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Mode(c.mode, c.placement));
    // Together with the undo loop at the end, this gives each case no selection and the original
    // pictures.
    view.DropSelection();
    view.dot_select = c.dot_select;
    Point p = Find(c.hit, 5, 1, 1);
    if (c.in_selection) {
      if (c.mode == kPlain) {
        view.sel = {SelectionKind::kFontDots, 5, 5, 0, 0, 2, 2};
      } else {
        // A selection of view dots is measured across the whole view, not within a font, so the
        // pixel is divided by the dot size. The rectangle is the one dot pressed.
        int vx = p.x / view.dot, vy = p.y / view.dot;
        view.sel = {SelectionKind::kViewDots, 0, 0, vx, vy, vx, vy};
      }
    }
    // The last argument says that the pointer is inside the client area.
    EXPECT_EQ(mouse.Press(p.x, p.y, c.right, c.shift, true), MouseStep::kStarted);
    EXPECT_EQ(mouse.Current(), c.tracker);
    EXPECT_EQ(mouse.Shift(), c.shift);
    EXPECT_EQ(view.sel.kind, c.kind);
    if (c.hit == Hit::kDot) {
      // The dot-select mode lasts for one press: any press on a dot switches it off, even one that
      // draws or drags.
      EXPECT_FALSE(view.dot_select);
    }
    // A moved or copied selection floats where it was taken.
    EXPECT_EQ(mouse.FloatShown(), c.tracker == Tracker::kDotDrag);
    EXPECT_EQ(mouse.Release(p.x, p.y, true), MouseStep::kEnded);
    EXPECT_EQ(mouse.Current(), Tracker::kNone);
    EXPECT_FALSE(mouse.FloatShown());
    while (doc.CanUndo()) doc.Undo();
  }
}

TEST_F(ViewMouse, APressBesideTheGridStartsNothing) {
  view.sel = {SelectionKind::kFonts, 2, 3, 0, 0, 0, 0};
  // A press that hits nothing keeps the old selection, and the release after it has no tracker to
  // end.
  EXPECT_EQ(mouse.Press(view.TotalWidth() + 5, 1, false, false, true), MouseStep::kNothing);
  EXPECT_EQ(mouse.Current(), Tracker::kNone);
  EXPECT_EQ(view.sel.kind, SelectionKind::kFonts);
  EXPECT_EQ(mouse.Release(0, 0, true), MouseStep::kNothing);
}

TEST_F(ViewMouse, SelectionsSpanTheAnchorAndThePointer) {
  // Fonts: the run between the pressed font and the one under the pointer.
  Point f7 = Find(Hit::kFont, 7), f3 = Find(Hit::kFont, 3), f9 = Find(Hit::kFont, 9);
  mouse.Press(f7.x, f7.y, false, false, true);
  EXPECT_EQ(mouse.Move(f3.x, f3.y, true), MouseStep::kRedraw);
  EXPECT_EQ(view.sel.first, 3);
  EXPECT_EQ(view.sel.last, 7);
  // The anchor stays at font 7 when the pointer crosses it, so the run turns from 3-7 into 7-9
  // rather than growing to 3-9.
  EXPECT_EQ(mouse.Move(f9.x, f9.y, true), MouseStep::kRedraw);
  EXPECT_EQ(view.sel.first, 7);
  EXPECT_EQ(view.sel.last, 9);
  mouse.Release(f9.x, f9.y, true);

  // Dots of one font: normalised; other fonts and outside the client are passed over.
  Point a = Find(Hit::kDot, 5, 3, 1), b = Find(Hit::kDot, 5, 1, 4),
        other = Find(Hit::kDot, 6, 0, 0);
  // From (3, 1) to (1, 4) the corners are out of order in x; the selection stores them sorted as
  // left 1, top 1, right 3, bottom 4.
  mouse.Press(a.x, a.y, false, true, true);
  EXPECT_EQ(mouse.Move(b.x, b.y, true), MouseStep::kRedraw);
  // A reference, so the checks further down see the selection as it is after each later event.
  const Selection& s = view.sel;
  EXPECT_EQ(s.kind, SelectionKind::kFontDots);
  EXPECT_EQ(s.first, 5);
  EXPECT_EQ((std::array{s.left, s.top, s.right, s.bottom}), (std::array{1, 1, 3, 4}));
  EXPECT_EQ(mouse.Move(other.x, other.y, true), MouseStep::kNothing);
  Point c = Find(Hit::kDot, 5, 0, 0);
  // The dot lies in font 5, but the pointer is reported outside the client, so the rectangle
  // stays.
  EXPECT_EQ(mouse.Move(c.x, c.y, false), MouseStep::kNothing);
  EXPECT_EQ((std::array{s.left, s.top, s.right, s.bottom}), (std::array{1, 1, 3, 4}));
  mouse.Release(b.x, b.y, true);
  EXPECT_EQ(s.kind, SelectionKind::kFontDots);
}

TEST_F(ViewMouse, APenStrokeIsOneUndoStep) {
  // Row 1 of font 5 starts blank, as the fixture fills rows 0 and 7 alone.
  Point a = Find(Hit::kDot, 5, 1, 1), b = Find(Hit::kDot, 5, 2, 1), c = Find(Hit::kDot, 5, 3, 1);
  view.sel = {SelectionKind::kFonts, 2, 2, 0, 0, 0, 0};
  // The press draws the first dot itself and drops the font selection.
  mouse.Press(a.x, a.y, false, false, true);
  EXPECT_EQ(view.sel.kind, SelectionKind::kNone);
  mouse.Move(b.x, b.y, true);
  mouse.Move(c.x, c.y, false);  // outside the client nothing is drawn
  // The release reports the pointer inside and over the third dot, yet draws nothing: a stroke is
  // made by the press and the moves.
  mouse.Release(c.x, c.y, true);
  EXPECT_EQ(Dot(5, 1, 1), 1);
  EXPECT_EQ(Dot(5, 2, 1), 1);
  EXPECT_EQ(Dot(5, 3, 1), 0);
  // Both dots go at once and nothing is left to undo, so the whole stroke was a single step.
  doc.Undo();
  EXPECT_EQ(Dot(5, 1, 1), 0);
  EXPECT_EQ(Dot(5, 2, 1), 0);
  EXPECT_FALSE(doc.CanUndo());
}

TEST_F(ViewMouse, AFontDragSwapsOrWithShiftCopiesOnlyWhenReleasedInsideOverAFont) {
  struct Case {
    bool shift, inside;
    int at5, at9;  // pictures afterwards
  } cases[] = {
      {false, true, PictureOf(9), PictureOf(5)},
      {true, true, PictureOf(5), PictureOf(5)},
      {false, false, PictureOf(5), PictureOf(9)},
  };
  Point f5 = Find(Hit::kFont, 5), f9 = Find(Hit::kFont, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << c.shift << " inside " << c.inside);
    // A swap or copy can leave a selection behind, and a press within it would drag that run
    // instead of font 5 alone.
    view.DropSelection();
    mouse.Press(f5.x, f5.y, true, c.shift, true);
    EXPECT_EQ(mouse.Release(f9.x, f9.y, c.inside), MouseStep::kEnded);
    EXPECT_EQ(Picture(5), c.at5);
    EXPECT_EQ(Picture(9), c.at9);
    while (doc.CanUndo()) doc.Undo();
  }
  // The drag takes the font selection it starts in.
  view.sel = {SelectionKind::kFonts, 4, 5, 0, 0, 0, 0};
  mouse.Press(f5.x, f5.y, true, false, true);
  EXPECT_EQ(view.sel.first, 4);
  mouse.Release(f9.x, f9.y, true);
  // Font 5 was grabbed, but the run 4-5 lands with its first font on the one released over: 4 goes
  // to 9 and 5 to 10.
  EXPECT_EQ(Picture(9), PictureOf(4));
  EXPECT_EQ(Picture(10), PictureOf(5));
}

TEST_F(ViewMouse, AMovedSelectionFloatsOnTheDotsAndALostMouseLeavesTheSourceErased) {
  // Dots (0, 0) and (2, 0) of font 5 are set.
  view.sel = {SelectionKind::kFontDots, 5, 5, 0, 0, 2, 0};
  Point from = Find(Hit::kDot, 5, 1, 0), over = Find(Hit::kDot, 8, 2, 3);
  // The press lifts the dots at once: the source is blank before any move, and the float holds
  // columns 0 to 2, three dots wide.
  mouse.Press(from.x, from.y, true, false, true);
  ASSERT_EQ(mouse.Current(), Tracker::kDotDrag);
  EXPECT_EQ(Dot(5, 0, 0), 0);
  EXPECT_EQ(Dot(5, 2, 0), 0);
  EXPECT_EQ(mouse.FloatBlock().width, 3);
  // Over a dot the picture's corner stands on that dot's square; elsewhere at the pointer.
  EXPECT_EQ(mouse.Move(over.x + 1, over.y + 1, true), MouseStep::kRedraw);
  PixelRect r;
  ASSERT_TRUE(view.DotRect(8, 2, 3, r));
  EXPECT_EQ(mouse.FloatX(), r.left);
  EXPECT_EQ(mouse.FloatY(), r.top);
  mouse.Move(view.TotalWidth() + 3, 2, false);
  EXPECT_EQ(mouse.FloatX(), view.TotalWidth() + 3);
  // Cancelling ends the drag without putting the dots back; the erasing stays as an undo step of
  // its own.
  mouse.Cancel();
  EXPECT_EQ(mouse.Current(), Tracker::kNone);
  EXPECT_FALSE(mouse.FloatShown());
  EXPECT_EQ(Dot(5, 0, 0), 0);
  doc.Undo();
  EXPECT_EQ(Dot(5, 0, 0), 1);
  EXPECT_EQ(Dot(5, 2, 0), 1);

  // Released over a dot, the dots land with their top-left there.
  view.sel = {SelectionKind::kFontDots, 5, 5, 0, 0, 2, 0};
  mouse.Press(from.x, from.y, true, true, true);  // Shift: a copy
  // The dots were grabbed by the middle one, yet their left end lands on (2, 3). The pattern 1, 0,
  // 1 therefore fills columns 2 to 4 of row 3.
  EXPECT_EQ(mouse.Release(over.x, over.y, true), MouseStep::kEnded);
  EXPECT_EQ(Dot(5, 0, 0), 1);
  EXPECT_EQ(Dot(8, 2, 3), 1);
  EXPECT_EQ(Dot(8, 3, 3), 0);
  EXPECT_EQ(Dot(8, 4, 3), 1);
  EXPECT_EQ(view.sel.kind, SelectionKind::kNone);
}

TEST_F(ViewMouse, ASecondClickPlacesAFloatingPasteAndEndsAnyOtherTracker) {
  Point f3 = Find(Hit::kFont, 3), f6 = Find(Hit::kFont, 6);
  mouse.Press(f3.x, f3.y, false, false, true);
  // The second press ends the selecting and does not extend it to font 6, so font 3 alone stays
  // selected.
  EXPECT_EQ(mouse.Press(f6.x, f6.y, false, false, true), MouseStep::kEnded);
  EXPECT_EQ(mouse.Current(), Tracker::kNone);
  EXPECT_EQ(view.sel.first, 3);
  EXPECT_EQ(view.sel.last, 3);

  clip.SetBitmap(2, 1);
  clip.At(0, 0) = 1;
  view.sel = {SelectionKind::kFonts, 1, 1, 0, 0, 0, 0};
  // Starting a paste drops the selection but writes nothing yet; the block floats until a press
  // places it.
  mouse.StartFloatPaste(0, 0);
  EXPECT_EQ(view.sel.kind, SelectionKind::kNone);
  EXPECT_EQ(mouse.Current(), Tracker::kFloatPaste);
  EXPECT_EQ(&mouse.FloatBlock(), &clip);
  Point at = Find(Hit::kDot, 9, 4, 2);
  // The press places the block with its top-left on dot (4, 2), so its one set dot lands there and
  // the blank one beside it.
  EXPECT_EQ(mouse.Press(at.x, at.y, false, false, true), MouseStep::kEnded);
  EXPECT_EQ(Dot(9, 4, 2), 1);
  EXPECT_EQ(Dot(9, 5, 2), 0);
  doc.Undo();
  EXPECT_EQ(Dot(9, 4, 2), 0);

  // A paste that is cancelled writes nothing.
  mouse.StartFloatPaste(at.x, at.y);
  // Unlike a moved selection, a paste has erased nothing at its start, so cancelling leaves no
  // undo step.
  mouse.Cancel();
  EXPECT_FALSE(doc.CanUndo());
}

TEST_F(ViewMouse, TheViewScrollsDuringADragExceptForDotsOfOneFont) {
  struct Case {
    int mode;
    Hit hit;
    bool scrolls;
  } cases[] = {{kPlain, Hit::kDot, false}, {kTiles, Hit::kDot, true}, {kPlain, Hit::kFont, true}};
  // Without a tracker there is nothing to scroll for.
  EXPECT_FALSE(mouse.AutoScrolls());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " hit " << static_cast<int>(c.hit));
    ASSERT_NO_FATAL_FAILURE(Mode(c.mode));
    Point p = Find(c.hit, 5, 1, 1);
    // Shift makes the dot presses select: in the plain mode the selection stays within one font,
    // while in the tile mode it can span the view, and so can a run of fonts.
    mouse.Press(p.x, p.y, false, true, true);
    EXPECT_EQ(mouse.AutoScrolls(), c.scrolls);
    mouse.Release(p.x, p.y, true);
  }
}

}  // namespace
