// The editing view's mouse layer without the toolkit: one tracker at a time,
// started by a press on the font grid and fed the pointer's moves, the
// release, a second press (the second click) and the loss of the mouse
// (cancel). It draws dots with the pen colours, selects fonts, positions and
// dots, drags fonts and placements, moves and copies selected dots and
// places a floating bitmap paste; every change goes through edit_ops. The
// window holds the mouse while a tracker runs, shows its cursor, scrolls
// while the pointer is outside and draws the floating picture it keeps.
#pragma once

#include "glyph/edit/edit_ops.h"

namespace glyph {

enum class Tracker {
  kNone,
  kPen,          // dots take the pen colour
  kSelectFonts,  // a run of fonts (plain) or positions (tile)
  kSelectDots,   // a rectangle of dots
  kFontDrag,     // fonts swapped or copied (plain), placements swapped or fonts copied to positions
                 // (tile)
  kDotDrag,      // the selected dots moved or copied
  kFloatPaste,   // a bitmap from the clipboard placed on the dots
};

// Where a tracker's event leaves the window.
enum class MouseStep {
  kNothing,  // nothing to do (a press beside the grid; a pen stroke redraws its fonts itself)
  kStarted,  // a press was taken: the tracker it started (if any) runs
  kRedraw,   // the selection or the floating picture moved
  kEnded,    // the tracker has ended
};

class CGlfViewM {
 public:
  // `clip` is the application's clip block, shared by all windows.
  CGlfViewM(CGlfDoc& doc, GlfViewModel& view, CGlfViewSink* sender, TransferBlock& clip);

  // A press at view pixel (x, y) with the right (else the left) button and
  // Shift; `inside` tells the pointer lies in the client area. A press
  // while a tracker runs is that tracker's second click.
  MouseStep Press(int x, int y, bool right, bool shift, bool inside);
  MouseStep Move(int x, int y, bool inside);
  MouseStep Release(int x, int y, bool inside);
  // The window lost the mouse: the tracker ends without a drop.
  void Cancel() { End(); }
  // The clip block holds a bitmap just read from the clipboard: it floats
  // at (x, y) until a release or a click places it.
  void StartFloatPaste(int x, int y);

  Tracker Current() const { return m_track; }
  // The press that started the tracker held Shift (a copy, not a move or swap).
  bool Shift() const { return m_shift; }
  // The view scrolls while the pointer is outside, except while dots of
  // one font (plain kind) are selected.
  bool AutoScrolls() const;
  // The floating picture while it shows: its block and the view pixel of
  // its top-left corner (the square of the dot under the pointer).
  bool FloatShown() const { return m_float_shown; }
  const TransferBlock& FloatBlock() const {
    return m_track == Tracker::kFloatPaste ? m_clip : m_work;
  }
  int FloatX() const { return m_float_x; }
  int FloatY() const { return m_float_y; }

 private:
  EditTarget Target() { return EditTarget{m_doc, m_view, m_sender}; }
  bool InDotSelection(const HitResult& h, int x, int y) const;
  void End();

  CGlfDoc& m_doc;
  GlfViewModel& m_view;
  CGlfViewSink* m_sender;
  TransferBlock& m_clip;
  Tracker m_track = Tracker::kNone;
  bool m_right = false, m_shift = false;
  int m_anchor = 0, m_anchor_x = 0, m_anchor_y = 0;
  uint8_t m_pen = 0;
  TransferBlock m_work;
  int m_float_x = 0, m_float_y = 0;
  bool m_float_shown = false;
};

}  // namespace glyph
