/*
 * Runs mouse gestures over the font grid as a small state machine: Press() picks a tracker from
 * what HitTest() finds and from the button and shift, Move() updates it, and Release() carries out
 * drops and ends it. The tracker in `m_track` decides how later calls are read, so one gesture
 * runs at a time. Pen strokes and selections take effect as they go, while font and dot drags and
 * the floating paste act only on release. StartFloatPaste() enters the machine without a press.
 */
#include "glyph/edit/view_mouse.h"

#include <algorithm>

namespace glyph {

CGlfViewM::CGlfViewM(CGlfDoc& doc, GlfViewModel& view, CGlfViewSink* sender, TransferBlock& clip)
    : m_doc(doc), m_view(view), m_sender(sender), m_clip(clip) {}

bool CGlfViewM::AutoScrolls() const {
  // Selecting dots in a plain mode stays within one entry, so it is the one running tracker that
  // does not scroll.
  return m_track != Tracker::kNone && !(m_track == Tracker::kSelectDots && !m_view.TileKind());
}

bool CGlfViewM::InDotSelection(const HitResult& h, int x, int y) const {
  const Selection& s = m_view.sel;
  if (h.hit != Hit::kDot) return false;
  if (s.kind == SelectionKind::kFontDots && h.entry == s.first) {
    return h.dx >= s.left && h.dx <= s.right && h.dy >= s.top && h.dy <= s.bottom;
  }
  if (s.kind == SelectionKind::kViewDots) {
    // Tile selections count dots across the whole view, so they may span cells: with 4-pixel dots,
    // x = 70 is view dot 17. Both edges are inclusive.
    int vx = x / m_view.dot, vy = y / m_view.dot;
    return vx >= s.left && vx <= s.right && vy >= s.top && vy <= s.bottom;
  }
  return false;
}

MouseStep CGlfViewM::Press(int x, int y, bool right, bool shift, bool inside) {
  if (m_track != Tracker::kNone) {
    // The second click: it places a floating paste, and ends any other
    // tracker as it stands.
    if (m_track == Tracker::kFloatPaste) return Release(x, y, inside);
    End();
    return MouseStep::kEnded;
  }
  HitResult h = m_view.HitTest(x, y);
  if (h.hit == Hit::kNothing) return MouseStep::kNothing;
  m_right = right;
  m_shift = shift;
  // Read before `dot_select` is cleared below: the switch serves for one press on a dot, and a
  // press on a font leaves it on.
  bool selecting = m_shift || m_view.dot_select;
  if (h.hit == Hit::kDot && selecting) m_view.dot_select = false;
  bool tile = m_view.TileKind();
  // Worked out before any branch replaces the selection it tests.
  bool in_dots = InDotSelection(h, x, y);

  if (h.hit == Hit::kFont) {
    // The number must suit the selection kind: a grid position in tile modes, an entry in plain
    // ones.
    int slot = tile ? h.cell : h.entry;
    SelectionKind kind = FontKindFor(tile);
    if (!m_right) {
      m_view.sel = {kind, slot, slot, 0, 0, 0, 0};
      m_anchor = slot;
      m_track = Tracker::kSelectFonts;
    } else {
      // A drag takes the selection it starts in, else the pressed font alone.
      if (!(m_view.InFontSelection(h.cell) && m_view.sel.kind == kind)) {
        m_view.sel = {kind, slot, slot, 0, 0, 0, 0};
      }
      m_track = Tracker::kFontDrag;
    }
  } else if (m_right && in_dots) {
    // Tested ahead of `selecting`, so a right press with shift inside the selection drags it
    // instead of starting a new one.
    EditTarget t = Target();
    if (BeginDotDrag(t, m_shift, m_work)) {
      m_track = Tracker::kDotDrag;
      m_float_x = x;
      m_float_y = y;
      m_float_shown = true;
    }
  } else if (selecting) {
    if (tile) {
      m_anchor_x = x / m_view.dot;
      m_anchor_y = y / m_view.dot;
      m_view.sel = {SelectionKind::kViewDots, 0, 0, m_anchor_x, m_anchor_y, m_anchor_x, m_anchor_y};
    } else {
      m_anchor_x = h.dx;
      m_anchor_y = h.dy;
      m_view.sel = {SelectionKind::kFontDots, h.entry, h.entry, h.dx, h.dy, h.dx, h.dy};
    }
    m_track = Tracker::kSelectDots;
  } else {
    if (m_view.sel.kind != SelectionKind::kNone) m_view.DropSelection();
    // One stroke is one undo step.
    m_doc.PushUndo();
    // The colour is fixed for the whole stroke, and the first dot is written at once so that a
    // click without movement draws.
    m_pen = static_cast<uint8_t>(m_right ? m_view.s.right_colour : m_view.s.left_colour);
    m_track = Tracker::kPen;
    // A dot hit implies a configuration, so the pointer is not null here.
    WriteDot(m_doc, m_sender, *m_view.Config(), h.entry, h.dx, h.dy, m_pen);
  }
  return MouseStep::kStarted;
}

MouseStep CGlfViewM::Move(int x, int y, bool inside) {
  if (m_track == Tracker::kNone) return MouseStep::kNothing;
  HitResult h = m_view.HitTest(x, y);
  switch (m_track) {
    case Tracker::kPen:
      if (inside && h.hit == Hit::kDot) {
        WriteDot(m_doc, m_sender, *m_view.Config(), h.entry, h.dx, h.dy, m_pen);
      }
      return MouseStep::kNothing;
    case Tracker::kSelectFonts:
      if (h.hit == Hit::kNothing) return MouseStep::kNothing;
      {
        int slot = m_view.TileKind() ? h.cell : h.entry;
        // The range is rebuilt from the anchor each time, so it can shrink or flip: anchor 5 and
        // slot 2 give 2 to 5.
        m_view.sel.first = std::min(m_anchor, slot);
        m_view.sel.last = std::max(m_anchor, slot);
      }
      return MouseStep::kRedraw;
    case Tracker::kSelectDots: {
      if (!inside || h.hit != Hit::kDot) return MouseStep::kNothing;
      int dx = h.dx, dy = h.dy;
      if (m_view.sel.kind == SelectionKind::kViewDots) {
        dx = x / m_view.dot;
        dy = y / m_view.dot;
      } else if (h.entry != m_view.sel.first) {
        return MouseStep::kNothing;
      }
      m_view.sel.left = std::min(m_anchor_x, dx);
      m_view.sel.right = std::max(m_anchor_x, dx);
      m_view.sel.top = std::min(m_anchor_y, dy);
      m_view.sel.bottom = std::max(m_anchor_y, dy);
      return MouseStep::kRedraw;
    }
    case Tracker::kDotDrag:
    case Tracker::kFloatPaste: {
      // Snapped to the square of the dot under the pointer, else at the pointer.
      PixelRect r;
      // Only the floating picture moves here; the document is not written until the drop.
      if (h.hit == Hit::kDot && m_view.DotRect(h.entry, h.dx, h.dy, r)) {
        m_float_x = r.left;
        m_float_y = r.top;
      } else {
        m_float_x = x;
        m_float_y = y;
      }
      m_float_shown = true;
      return MouseStep::kRedraw;
    }
    default:
      return MouseStep::kNothing;
  }
}

MouseStep CGlfViewM::Release(int x, int y, bool inside) {
  if (m_track == Tracker::kNone) return MouseStep::kNothing;
  HitResult h = m_view.HitTest(x, y);
  EditTarget t = Target();
  // Shift as it was at the press decides between copying and swapping; its state at release plays
  // no part. Tile modes act on positions, plain modes on entries.
  if (m_track == Tracker::kFontDrag && inside && h.hit != Hit::kNothing) {
    if (m_view.TileKind()) {
      if (m_shift) {
        CopyFontsToPositions(t, h.cell);
      } else {
        SwapPlacements(t, h.cell);
      }
    } else if (m_shift) {
      CopyFonts(t, h.entry);
    } else {
      SwapFonts(t, h.entry);
    }
  } else if (m_track == Tracker::kDotDrag && h.hit == Hit::kDot) {
    // The block goes with both the hit dot and the view dot under the pointer. Away from any dot
    // nothing is dropped, and the gesture simply ends.
    DropDots(t, m_work, h, x / m_view.dot, y / m_view.dot);
  } else if (m_track == Tracker::kFloatPaste && h.hit == Hit::kDot) {
    m_doc.PushUndo();
    DropDots(t, m_clip, h, x / m_view.dot, y / m_view.dot);
  }
  End();
  return MouseStep::kEnded;
}

// No button is held while the paste floats, so the next press places it through Release(). The
// button-up after that finds no tracker and does nothing.
void CGlfViewM::StartFloatPaste(int x, int y) {
  m_view.DropSelection();
  m_track = Tracker::kFloatPaste;
  m_float_x = x;
  m_float_y = y;
  m_float_shown = true;
}

// Leaves the selection and written dots alone, so ending a gesture early does not take them back.
void CGlfViewM::End() {
  m_track = Tracker::kNone;
  m_float_shown = false;
}

}  // namespace glyph
