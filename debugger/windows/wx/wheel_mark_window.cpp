/*
 * Runs middle-button panning: a small mark window appears at the pressed point, and a timer feeds
 * the pointer's position to a CWndWheel model. The controller is the model's host, creating and
 * closing the mark, repainting and passing scrolls to the target window. The target is chosen at
 * the button press, before the model starts, and kept for the whole pan. The mark holds focus and
 * capture while it is up; closing it is posted, so m_mark stays set for a short while after
 * CloseMark.
 */
#include "debugger/windows/wx/wheel_mark_window.h"

#include <wx/dcbuffer.h>
#include <wx/utils.h>

#include "debugger/windows/colour_letters.h"
#include "debugger/windows/wx/pane_canvas.h"
#include "gui/app_shell.h"
#include "gui/mdi_client.h"

namespace dbgwin_wx {

namespace {

constexpr int kMarkSize = 20;

// The window a pan scrolls: the pane or line-scrolled window that holds the
// point (its scroll bar included), else the window under it.
wxWindow* TargetAt(int32_t x, int32_t y) {
  wxWindow* under = wxFindWindowAtPoint(wxPoint(x, y));
  // The climb stops short of the top-level window; if nothing on the way matches, the deepest
  // window is the target.
  for (wxWindow* w = under; w != nullptr && !w->IsTopLevel(); w = w->GetParent()) {
    if (dynamic_cast<PaneCanvas*>(w) != nullptr || dynamic_cast<gui::IWheelScrollable*>(w) != nullptr) return w;
  }
  return under;
}

}  // namespace

WheelMarkController::WheelMarkController() : m_model(std::make_unique<dbgwin::CWndWheel>(*this)) {
  m_timer.Bind(wxEVT_TIMER, &WheelMarkController::OnTimer, this);
}

WheelMarkController::~WheelMarkController() {
  m_timer.Stop();
  if (m_mark != nullptr) m_mark->Destroy();
}

bool WheelMarkController::OnMiddleButtonDown(int32_t x, int32_t y) {
  // While a mark exists, even one about to be destroyed, the press counts as handled and the
  // target is kept.
  if (m_mark != nullptr) return true;
  // Set before Start, because CreateMark fails without a target.
  m_target = TargetAt(x, y);
  return m_model->Start(x, y) == 1;
}

bool WheelMarkController::ClassNameAt(int32_t x, int32_t y, std::string& name) {
  wxWindow* w = wxFindWindowAtPoint(wxPoint(x, y));
  if (w == nullptr) return false;
  // The window area's bare background answers as the MDI client does.
  name = dynamic_cast<gui::MdiClient*>(w) != nullptr ? "MDIClient"
                                                     : wxString(w->GetClassInfo()->GetClassName()).utf8_string();
  return true;
}

bool WheelMarkController::CreateMark(int32_t x, int32_t y) {
  if (m_target.get() == nullptr) return false;
  wxWindow* frame = wxGetTopLevelParent(m_target.get());
  if (frame == nullptr) return false;
  // Centres the mark on the point: for (300, 200) the corner is (290, 190) on the screen, then
  // made relative to the frame, its parent.
  const wxPoint at = frame->ScreenToClient(wxPoint(x - kMarkSize / 2, y - kMarkSize / 2));
  m_bClosing = false;
  m_mark = new wxWindow(frame, wxID_ANY, at, wxSize(kMarkSize, kMarkSize), wxBORDER_NONE);
  // wxAutoBufferedPaintDC requires this background style.
  m_mark->SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_mark->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(m_mark);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const dbgwin::Rgb c = dbgwin::PaletteColours()[dbgwin::ColourIndex(dbgwin::CWndWheel::kColour)];
    dc.SetBrush(wxBrush(wxColour(c.r, c.g, c.b)));
    dc.SetPen(wxPen(wxColour(c.r, c.g, c.b)));
    wxPoint points[dbgwin::CWndWheel::kPolygon.size()];
    for (size_t i = 0; i < dbgwin::CWndWheel::kPolygon.size(); ++i) {
      // The shape is moved one pixel right and down, so a vertex at (0, 0) is drawn at (1, 1).
      points[i] = wxPoint(dbgwin::CWndWheel::kPolygon[i][0] + 1, dbgwin::CWndWheel::kPolygon[i][1] + 1);
    }
    dc.DrawPolygon(static_cast<int>(dbgwin::CWndWheel::kPolygon.size()), points);
  });
  m_mark->Bind(wxEVT_MIDDLE_UP, [this](wxMouseEvent&) { m_model->OnMiddleButtonUp(); });
  m_mark->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    m_model->OnKillFocus();
  });
  // A window that captures the mouse must handle this event, or the toolkit asserts.
  m_mark->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { CloseMark(); });
  m_mark->SetCursor(wxCursor(wxCURSOR_SIZING));
  m_mark->Raise();
  m_mark->Show();
  m_mark->SetFocus();
  m_mark->CaptureMouse();
  m_timer.Start(100);
  return true;
}

void WheelMarkController::SendScroll(const dbgwin::WheelScroll& scroll) {
  wxWindow* target = m_target.get();
  if (auto* pane = dynamic_cast<PaneCanvas*>(target)) {
    // 0xFFFF is read as a negative position: the scroll came from the wheel.
    const bool fromWheel = scroll.position == 0xFFFF;
    // A position of 0xFFFF goes on as -1 with the wheel flag set; 40 goes on as 40 with it clear.
    pane->Model().OnScroll(scroll.vertical, scroll.code, fromWheel ? -1 : scroll.position, fromWheel);
    return;
  }
  // Other windows scroll by the toolkit's own lines and pages (up and down).
  if (target == nullptr || !scroll.vertical) return;
  using dbgwin::ScrollCode;
  switch (scroll.code) {
    case ScrollCode::LineUp: target->ScrollLines(-1); break;
    case ScrollCode::LineDown: target->ScrollLines(1); break;
    case ScrollCode::PageUp: target->ScrollPages(-1); break;
    case ScrollCode::PageDown: target->ScrollPages(1); break;
    default: break;
  }
}

void WheelMarkController::RepaintTarget() {
  if (wxWindow* target = m_target.get()) target->Refresh(false);
}

void WheelMarkController::RepaintMark() {
  if (m_mark != nullptr) m_mark->Refresh(false);
}

void WheelMarkController::CloseMark() {
  if (m_mark == nullptr || m_bClosing) return;
  // The mark lives until the posted call, and releasing the mouse or losing focus can lead back
  // here; the flag lets the closing run once. CreateMark clears it.
  m_bClosing = true;
  m_timer.Stop();
  wxWindow* mark = m_mark;
  if (mark->HasCapture()) mark->ReleaseMouse();
  // Posted: the mark goes at the next turn, after the event that closed it.
  mark->CallAfter([this, mark] {
    // Compared first, so that only a pointer still naming this mark is cleared.
    if (m_mark == mark) m_mark = nullptr;
    mark->Destroy();
  });
}

void WheelMarkController::OnTimer(wxTimerEvent&) {
  // The model hears of the pointer only while a mark exists, in screen coordinates as at the
  // press.
  if (m_mark == nullptr) return;
  const wxPoint pointer = wxGetMousePosition();
  m_model->OnTimer(pointer.x, pointer.y);
}

}  // namespace dbgwin_wx
