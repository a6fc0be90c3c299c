// The editing view: the font grid of one document drawn from the view
// model, mouse editing through one tracker at a time, and the view's
// commands. The application owns the transfer blocks and the clipboard.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <functional>
#include <optional>
#include <string>

#include "glyph/edit/edit_ops.h"
#include "glyph/edit/view_mouse.h"
#include "glyph/edit/view_scroll.h"

namespace glyph {

// What the view needs of the application.
struct GlfViewHost {
  TransferBlock* clip = nullptr;
  std::function<void(const std::string&)> status;  // the pane under the mouse
  std::function<void()> changed;                   // menus and title to refresh
  // The clipping-area dialog over a grid of columns x rows; nullopt when cancelled.
  std::function<std::optional<PixelRect>(int columns, int rows, PixelRect area)> area;
};

class GlfView : public wxWindow, public CGlfViewSink {
 public:
  GlfView(wxWindow* parent, CGlfDoc& doc, GlfViewHost host);
  ~GlfView() override;

  CGlfDoc& Doc() { return m_doc; }
  GlfViewModel& Model() { return m_model; }
  void OnDocUpdate(int hint, intptr_t object) override;
  // Recomputes the layout and the scrolled area.
  void Relayout();
  // The view's own scroll positions, pages and bars.
  const ViewScroll& Scrolling() const { return m_scroll; }

  // The view's commands; false when disabled.
  bool RunCommand(int id);
  bool CommandEnabled(int id) const;
  bool CommandChecked(int id) const;

  // Clipboard commands.
  bool Copy();
  bool Cut();
  bool Paste();
  bool CopySource(int command);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouseDown(wxMouseEvent& event);
  void OnMouseMove(wxMouseEvent& event);
  void OnMouseUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  // After the mouse layer's step: the capture, the drag's cursor and timer, the picture.
  void AfterMouse(MouseStep step);
  void EndTrack();
  // The drag's cursor and the auto-scroll timer.
  void TrackStarted();
  void OnScrollTimer();
  // The bars from the window's size and the grid's.
  void UpdateScrollBars();
  void OnScroll(wxScrollWinEvent& event);
  void OnWheel(wxMouseEvent& event);
  // After a position changed: the bars' thumbs and the picture.
  void Scrolled();
  wxPoint ViewPoint(const wxPoint& client) const;
  wxPoint ClientPoint(const wxPoint& view) const;
  void DrawCell(wxDC& dc, int cell);
  void DrawFloating(wxDC& dc);
  void PutClipboard();
  void RefreshCell(int cell);
  void UpdateStatus(const wxPoint& client);
  EditTarget Target() { return EditTarget{m_doc, m_model, this}; }

  CGlfDoc& m_doc;
  GlfViewModel m_model;
  GlfViewHost m_host;
  CGlfViewM m_mouse;
  wxTimer m_scroll_timer;
  ViewScroll m_scroll;
  bool m_placing_bars = false;
};

// How far the pointer at `at` lies outside a client extent of `size`
// (negative before it, 0 inside): the auto-scroll distance.
int AutoScrollStep(int at, int size);

}  // namespace glyph
