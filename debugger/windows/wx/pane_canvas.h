// The wx canvas of a text pane: a CWndText model drawn on the shared cell
// canvas. It is the model's IPaneHost (size, repaint, scroll bars, caret,
// focus, capture) and turns the toolkit's key, mouse, wheel, scroll, focus
// and size events into the model's normalised input. It decides nothing:
// what a key or a click does is the model's business.
//
// At every paint it asks the model for PrepareFullPaint(), turns the rows
// into cells (bytes converted from the ANSI code page to UTF-8 as they are
// drawn; backgrounds the model leaves undrawn stay undrawn), draws them in
// the fixed-pitch font with scroll bars of its own beside the text (overlay
// bars would cover cells and break MeasureVisible), draws the caret as a
// block with its cells' colours exchanged, and calls FinishPaint. The cell
// canvas keeps each drawn row as an image keyed by its cells, so a repaint
// lays out only the rows that changed. Keys become PaneKeys; the left
// button, double click and motion go to the model in client pixels; the
// scroll bars' events become ScrollCodes; focus, capture, size and Tab to
// the parent go both ways. The owner drives the model's OnIdle.
#pragma once

#include <wx/dnd.h>

#include <functional>
#include <string>
#include <vector>

#include "debugger/windows/wnd_text.h"
#include "gui/cell_canvas.h"

namespace dbgwin_wx {

// The program's 32 colours as the canvas draws them.
const gui::Palette& PanePalette();

// One visible row of a paint plan as cells for the canvas: background
// letters the pane leaves undrawn become lower case, letters without a
// colour fall back to the defaults.
gui::CellRow ToCellRow(const dbgwin::PaintRow& row);

// The pane's cell and system metrics measured on a canvas.
dbgwin::FontMetrics MeasureMetrics(const gui::CellCanvas& canvas);

class PaneCanvas : public gui::CellCanvas, public dbgwin::IPaneHost {
 public:
  PaneCanvas(wxWindow* parent, dbgwin::CWndText& pane, const wxFont& font,
             wxWindowID id = wxID_ANY);
  ~PaneCanvas() override;

  dbgwin::CWndText& Model() { return m_pane; }
  // Files dropped from outside (names as the system gives them, UTF-8).
  using FileDropHandler = std::function<void(const std::vector<std::string>& paths)>;
  void AcceptFiles(FileDropHandler handler);
  // Called whenever the model asks for the pane to be drawn again, so that
  // what is drawn beside the pane from the same model (a gutter, a header)
  // is asked for in the same pass and paints in the same frame.
  void SetInvalidateHook(std::function<void()> hook) { m_invalidateHook = std::move(hook); }
  // Asked for, when set, in place of drawing the parent's area around the
  // pane again whenever the pane's header may show something else.
  void SetHeaderHook(std::function<void()> hook) { m_headerHook = std::move(hook); }
  // The parent's area around the pane, drawn again (with the controls in it).
  void RedrawAroundPane();

  // IPaneHost
  void OuterSize(int32_t& width, int32_t& height) override;
  void Invalidate(bool erase) override;
  void SetScrollBar(bool vertical, int32_t position, int32_t page, int32_t range) override;
  void SetCaret(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void TakeFocus() override;
  void CaptureMouse() override;
  void ReleaseMouse() override;
  void ClientToScreen(int32_t& x, int32_t& y) override;
  void PostTabToParent(bool shift) override;
  void RedrawParentHeader() override;
  // The toolkit runs idle ticks after every event, paints too; the debugger's
  // own run after input and the frame's 200 ms timer.
  int32_t DragStepIntervalMs() override { return 200; }

  // gui::IWheelScrollable: a wheel line (or column) scroll, marked as one.
  void WheelScrollLine(bool up) override;
  void WheelScrollColumn(bool left) override;

 protected:
  // What is drawn beside the pane from the same model is asked for.
  void InvalidateBeside();

 private:
  void OnKeyDown(wxKeyEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnScrollBar(int orientation, wxEventType type, int position);
  void FillRows(std::vector<gui::CellRow>& rows);

  dbgwin::CWndText& m_pane;
  std::function<void()> m_invalidateHook;
  std::function<void()> m_headerHook;
  bool m_bCaptured = false;
};

// A drop target that hands the names of files dropped from outside on.
wxDropTarget* MakeFileDrop(std::function<void(const std::vector<std::string>& paths)> handler);

// Scroll event types of the toolkit as the model's scroll codes.
dbgwin::ScrollCode ScrollCodeOf(wxEventType type);

}  // namespace dbgwin_wx
