// The canvas of a form pane (the trigger form, the trace mask and search
// forms): the pane's cells at the pane's own line height, which is the
// form line rather than the font's cell, with the sunken boxes the model
// lays round its fields (PaintExtra). Backgrounds the pane leaves undrawn
// are left out with their text. A box that carries a label shows it whole,
// narrowed to the box where the label is longer than its cells (the mode
// "Disable"); the cursor on a label field shows over the whole label.
#pragma once

#include <functional>
#include <vector>

#include "debugger/windows/trace_forms.h"
#include "debugger/windows/wx/pane_canvas.h"

namespace dbgwin_wx {

class FormCanvas : public PaneCanvas {
 public:
  using BoxSource = std::function<std::vector<dbgwin::FieldBox>()>;
  FormCanvas(wxWindow* parent, dbgwin::CWndText& pane, const wxFont& font, BoxSource boxes);

  void SetCaret(int32_t x, int32_t y, int32_t width, int32_t height) override;
  // A form is drawn whole: its boxes and labels are not rows of cells.
  void Invalidate(bool erase) override;
  // Draws the client area as a paint does (tests draw into a bitmap).
  void DrawForm(wxDC& dc);

 private:
  BoxSource m_boxes;
  wxRect m_caretRect;
};

}  // namespace dbgwin_wx
