// C-watch: our split-column tree on a canvas of its own, with the in-place
// value and alias edits.
#include <wx/dcclient.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/time.h>

#include <algorithm>
#include <memory>
#include <string>

#include "debugger/app/qorqnt_services.h"
#include "debugger/app/qorqnt_view_makers.h"
#include "debugger/command/notify_codes.h"
#include "debugger/windows/clipboard.h"
#include "debugger/windows/colour_letters.h"
#include "debugger/windows/cwatch_tree.h"
#include "debugger/windows/wx/view_windows.h"
#include "gui/app_shell.h"
#include "gui/wheel.h"

namespace qorqnt {

namespace {

class TreeCanvas : public wxWindow, public gui::IWheelScrollable {
 public:
  TreeCanvas(wxWindow* parent, dbgwin::CTreeWch& tree)
      : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
        m_tree(tree) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(dbgwin_wx::WindowFont());
    MakeEdit();
    MakeBar();
    Bind(wxEVT_PAINT, &TreeCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      e.Skip();
      PlaceBar();
    });
    BindMouse();
    BindFocus();
    Bind(wxEVT_KEY_DOWN, &TreeCanvas::OnKeyDown, this);
  }

  // The in-place edit of a value or an alias, hidden until the model asks
  // for it.
  void MakeEdit() {
    m_edit =
        new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_edit->SetFont(dbgwin_wx::WindowFont());
    // The value and alias edits stand out from the tree in pale blue.
    m_edit->SetBackgroundColour(wxColour(166, 202, 240));
    m_edit->Hide();
    m_edit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
      Edit().text = dbgwin::Utf8ToAnsi(m_edit->GetValue().utf8_string());
      m_tree.OnEditEnter();
      Sync();
    });
    m_edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      e.Skip();
      CallAfter([this] {
        // Focus that came back meanwhile keeps the edit.
        if (FindFocus() == m_edit) return;
        m_tree.OnEditKillFocus();
        Sync();
      });
    });
  }

  // A bar of its own beside the rows, as the text panes have: the
  // toolkit's overlay bars would cover the values.
  void MakeBar() {
    m_bar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    m_bar->Hide();
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
          wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM}) {
      m_bar->Bind(type, &TreeCanvas::OnBar, this);
    }
  }

  void BindMouse() {
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
      if (e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
      const gui::WheelLines lines = gui::WheelToLines(e.GetWheelRotation());
      ScrollLines(lines.up ? -lines.count : lines.count);
    });
    Bind(wxEVT_LEFT_DOWN, &TreeCanvas::OnLeftDown, this);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
      SetCursor(m_tree.InSplitZone(e.GetX()) || m_tree.m_bDragging ? wxCursor(wxCURSOR_SIZEWE)
                                                                   : wxNullCursor);
      if (e.Dragging()) {
        m_tree.OnMouseMove(e.GetX(), e.GetY());
        Sync();
      }
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
      if (HasCapture()) ReleaseMouse();
      m_tree.OnLButtonUp(e.GetX(), e.GetY(), GetClientRect().Contains(e.GetPosition()));
      Sync();
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
      if (m_tree.OnCanvasDblClk(e.GetX(), e.GetY(), e.ShiftDown(), e.ControlDown())) Sync();
    });
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
      m_tree.OnRButtonDown(e.GetX(), e.GetY());
      Sync();
      e.Skip();  // the window's context menu follows
    });
  }

  void OnLeftDown(wxMouseEvent& e) {
    const wxPoint p = e.GetPosition();
    if (!m_tree.OnCanvasPress(p.x, p.y, e.ShiftDown(), e.ControlDown(),
                              wxGetLocalTimeMillis().GetValue())) {
      SetFocus();
      if (m_tree.OnCanvasLButtonDown(p.x, p.y)) CaptureMouse();
    }
    Sync();
  }

  // A repaint closes an open in-place edit (the model's rule for a
  // changed tree), so the focus moving into the edit repaints nothing.
  void BindFocus() {
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      e.Skip();
      m_tree.SetFocused(true);
      if (!m_edit->IsShown()) Refresh(false);
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      e.Skip();
      m_tree.SetFocused(false);
      if (!m_edit->IsShown()) Refresh(false);
    });
  }

  void OnKeyDown(wxKeyEvent& e) {
    using Move = dbgwin::CSplitTree::Move;
    using Key = dbgwin::CTreeWch::Key;
    // The keys that move the selection, and those the tree takes as its own.
    static constexpr struct {
      int code;
      Move move;
    } kMoves[] = {
        {WXK_UP, Move::Up},          {WXK_NUMPAD_UP, Move::Up},
        {WXK_DOWN, Move::Down},      {WXK_NUMPAD_DOWN, Move::Down},
        {WXK_PAGEUP, Move::PageUp},  {WXK_NUMPAD_PAGEUP, Move::PageUp},
        {WXK_PAGEDOWN, Move::PageDown}, {WXK_NUMPAD_PAGEDOWN, Move::PageDown},
        {WXK_HOME, Move::Home},      {WXK_NUMPAD_HOME, Move::Home},
        {WXK_END, Move::End},        {WXK_NUMPAD_END, Move::End},
        {WXK_LEFT, Move::Left},      {WXK_NUMPAD_LEFT, Move::Left},
        {WXK_RIGHT, Move::Right},    {WXK_NUMPAD_RIGHT, Move::Right},
    };
    static constexpr struct {
      int code;
      Key key;
    } kKeys[] = {
        {WXK_RETURN, Key::Enter},
        {WXK_NUMPAD_ENTER, Key::Enter},
        {WXK_INSERT, Key::Insert},
        {WXK_DELETE, Key::Delete},
    };
    const int code = e.GetKeyCode();
    for (const auto& m : kMoves) {
      if (m.code == code) {
        m_tree.MoveSelection(m.move);
        Sync();
        return;
      }
    }
    for (const auto& k : kKeys) {
      if (k.code == code) {
        m_tree.OnKey(k.key);
        Sync();
        return;
      }
    }
    e.Skip();
  }

  // After the model changed: repaint and show the in-place edit it asks for.
  void Sync() {
    dbgwin::InPlaceEdit* edit = m_tree.m_valueEdit.shown   ? &m_tree.m_valueEdit
                                : m_tree.m_aliasEdit.shown ? &m_tree.m_aliasEdit
                                                           : nullptr;
    if (edit != nullptr) {
      const dbgwin::TreeRect& r = edit->rect;
      // Over the rectangle the model gives: one row high.
      m_edit->SetSize(r.left, r.top, std::max(r.right - r.left, 40), r.bottom - r.top);
      if (!m_edit->IsShown()) {
        m_edit->ChangeValue(wxString::FromUTF8(dbgwin::AnsiToUtf8(edit->text)));
        m_edit->Show();
        m_edit->SetFocus();
        // No selection: the caret at the text's end, in view.
        m_edit->SetInsertionPointEnd();
        m_edit->ShowPosition(m_edit->GetLastPosition());
        // The tree under the new edit is laid out now, while the model is
        // editing: the idle call that ends its editing flag comes before
        // the toolkit paints, and a plan built then would close the edit.
        m_plan = m_tree.BuildPaint();
        m_bPlanned = true;
        m_tree.RepaintDone();
        Refresh(false);
        return;
      }
    } else if (m_edit->IsShown()) {
      m_edit->Hide();
    }
    // What the model did is drawn from a fresh plan.
    m_tree.AskRepaint();
    Refresh(false);
  }
  void OnIdleRefresh() {
    if (m_tree.RepaintAsked()) Refresh(false);
  }
  // Lines and pages down (positive) or up, from the wheel, the bar and the
  // wheel mark's pan.
  bool ScrollLines(int lines) override {
    m_tree.ScrollRows(lines);
    Sync();
    return true;
  }
  bool ScrollPages(int pages) override { return ScrollLines(pages * m_tree.PageRows()); }
  void WheelScrollLine(bool up) override { ScrollLines(up ? -1 : 1); }

 private:
  dbgwin::InPlaceEdit& Edit() {
    return m_tree.m_valueEdit.shown ? m_tree.m_valueEdit : m_tree.m_aliasEdit;
  }

  void OnBar(wxScrollEvent& e) {
    const wxEventType t = e.GetEventType();
    if (t == wxEVT_SCROLL_LINEUP || t == wxEVT_SCROLL_LINEDOWN) {
      ScrollLines(t == wxEVT_SCROLL_LINEUP ? -1 : 1);
    } else if (t == wxEVT_SCROLL_PAGEUP || t == wxEVT_SCROLL_PAGEDOWN) {
      ScrollPages(t == wxEVT_SCROLL_PAGEUP ? -1 : 1);
    } else {
      m_tree.SetFirstRow(e.GetPosition());
      Sync();
    }
  }
  // The bar at the right edge while rows lie outside the window; the rows
  // take the rest.
  void PlaceBar() {
    const wxSize size = GetClientSize();
    const int bar = m_bar->IsShown() ? m_bar->GetBestSize().x : 0;
    if (bar > 0) m_bar->SetSize(size.x - bar, 0, bar, std::max(size.y, 1));
    m_tree.SetClientSize(std::max(size.x - bar, 0), size.y);
    Refresh(false);
  }
  void UpdateBar() {
    const int rows = m_tree.RowCount(), page = m_tree.PageRows();
    const bool show = rows > page;
    if (show) m_bar->SetScrollbar(m_tree.FirstRow(), page, rows, page);
    if (show != m_bar->IsShown()) {
      m_bar->Show(show);
      PlaceBar();
    }
  }

  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const gui::Palette& palette = dbgwin_wx::PanePalette();
    const wxSize size = GetClientSize();
    // The tree and its value cells on the system's window colour.
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    dc.SetFont(dbgwin_wx::WindowFont());
    // A paint the toolkit asks for by itself (the edit shown over the tree,
    // an exposed corner) draws the last rows again: asking the model would
    // close its open edit, which only a change of the tree should do.
    const bool modelAsked = m_tree.RepaintAsked();
    if (!m_edit->IsShown() || modelAsked || !m_bPlanned) {
      m_plan = m_tree.BuildPaint();
      m_bPlanned = true;
      m_tree.RepaintDone();
      if (m_edit->IsShown() && !m_tree.m_valueEdit.shown && !m_tree.m_aliasEdit.shown)
        CallAfter([this] { Sync(); });
      UpdateBar();
    }
    const dbgwin::TreePaintPlan& plan = m_plan;
    const wxColour text = palette[dbgwin::ColourIndex('A')];
    // The tree lines, the expand boxes and the split bar's left line: solid grey.
    const wxPen grey(wxColour(127, 127, 127));
    for (const dbgwin::TreePaintRow& r : plan.rows) {
      const int mid = (r.text.top + r.text.bottom) / 2;
      // A line from the button's column to the name; below the roots also
      // the lines to the parent and the siblings below, and those of the
      // ancestors that have siblings below them, one indent apart leftwards.
      // Roots stand alone.
      dc.SetPen(grey);
      const int indent = m_tree.m_nIndent;
      const int x = r.boxX;
      dc.DrawLine(x, mid, r.text.left, mid);
      if (r.level > 0) dc.DrawLine(x, r.text.top, x, r.hasNextSibling ? r.text.bottom + 1 : mid);
      for (size_t l = 0; l < r.ancestorHasNext.size(); ++l) {
        if (!r.ancestorHasNext[l]) continue;
        const int ax = x - static_cast<int>(l + 1) * indent;
        dc.DrawLine(ax, r.text.top, ax, r.text.bottom + 1);
      }
      if (r.boxHalf > 0) {
        dc.SetPen(grey);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(r.boxX - r.boxHalf, r.boxY - r.boxHalf, 2 * r.boxHalf + 1,
                         2 * r.boxHalf + 1);
        // A root without children (a watched scalar, Auto with no locals)
        // has its box and no sign.
        if (r.hasChildren) {
          dc.SetPen(wxPen(text));
          dc.DrawLine(r.boxX - r.boxHalf + 2, r.boxY, r.boxX + r.boxHalf - 1, r.boxY);
          if (!r.expanded)
            dc.DrawLine(r.boxX, r.boxY - r.boxHalf + 2, r.boxX, r.boxY + r.boxHalf - 1);
        }
      }
      const wxString name = wxString::FromUTF8(dbgwin::AnsiToUtf8(r.name));
      // The name column ends 2 pixels left of the split bar.
      const int nameEnd = std::max(plan.splitX - 2, 0);
      if (r.selected) {
        // The bar is as wide as the name shown (an alias may be shorter
        // or longer than the variable's identifier), cut at the column's end.
        const int right = std::min(r.text.left + dc.GetTextExtent(name).x + 4, nameEnd);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(
            wxBrush(m_tree.m_bHasFocus ? wxColour(0x00, 0x00, 0x80) : wxColour(0xC0, 0xC0, 0xC0)));
        if (right > r.text.left)
          dc.DrawRectangle(r.text.left, r.text.top, right - r.text.left,
                           r.text.bottom - r.text.top);
        dc.SetTextForeground(m_tree.m_bHasFocus ? *wxWHITE : text);
      } else {
        dc.SetTextForeground(text);
      }
      dc.SetClippingRegion(wxRect(0, r.text.top, nameEnd, r.text.bottom - r.text.top));
      dc.DrawText(name, r.text.left + 2, r.text.top + 1);
      dc.DestroyClippingRegion();
      dc.SetTextForeground(text);
      dc.DrawText(wxString::FromUTF8(dbgwin::AnsiToUtf8(r.value)), plan.valueLeft, r.text.top + 1);
    }
    dc.SetPen(grey);
    dc.DrawLine(plan.splitX, 0, plan.splitX, size.y);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(plan.splitX + 1, 0, plan.splitX + 1, size.y);
  }

  dbgwin::CTreeWch& m_tree;
  wxTextCtrl* m_edit;
  wxScrollBar* m_bar;
  dbgwin::TreePaintPlan m_plan;
  bool m_bPlanned = false;
};

}  // namespace

WindowContent MakeCWatch(wxWindow* frame, const std::string& kind) {
  auto view = std::make_shared<Hooked<dbgwin::CViewCwh>>(Services(), TheServices().CWatchProgram());
  ModelWindow* w = NewWindow(frame, *view, kind, 4100, 1, 0, 0);
  w->Own(view);
  // Static, Auto and Hex-dec from cells 0, 13 and 26.
  w->SetFirstRowAtColumns();
  w->AddCheck(view->m_checkStatic, 0, 0);
  w->AddCheck(view->m_checkAuto, 0, 13);
  w->AddCheck(view->m_checkHex, 0, 26);
  auto* tree = new TreeCanvas(w, view->Tree());
  w->AttachContent(tree);
  view->afterIdle = [tree] { tree->OnIdleRefresh(); };
  // A CWP word shows at once, active window or not, and an alias edit it
  // opens shows before the next idle call could close it.
  view->afterCommand = [tree] { tree->Sync(); };
  // Delete clears the selected watch entry, as the tree's own key does.
  w->SetDeleteKey(
      [v = view.get()] {
        std::string id;
        int index = 0;
        return v->Tree().GetSelection(id, index) == 2;
      },
      [v = view.get(), tree] {
        v->Tree().OnKey(dbgwin::CTreeWch::Key::Delete);
        tree->Sync();
      });
  view->afterNotify = [w, tree](int) {
    w->RefreshControls();
    tree->Sync();
  };
  // The tree starts from the program already loaded.
  view->OnNotify(ZN_PROGRAM_LOADED, 4);
  return {w, view.get()};
}

}  // namespace qorqnt
