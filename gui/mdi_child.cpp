/*
 * Draws and runs a framed window inside an MdiClient, title bar and boxes included. The central
 * state is m_placement, which holds the normal rectangle, the icon position and the show state;
 * ApplyPlacement turns it into real geometry. Mouse presses go through HitTest and either arm a
 * box or start a drag, and EndDrag writes the dragged position back. While the client's area is
 * still settling, m_wanted or m_nNewIndex keeps the request, and PlaceInArea fits it afresh until
 * ForgetWaitingPlace. Stacking, activation and icon rows belong to the client, which this class
 * calls after changing its own state.
 */
#include "gui/mdi_child.h"

#include <wx/dcbuffer.h>
#include <wx/dcscreen.h>
#include <wx/region.h>
#include <wx/settings.h>

#include <algorithm>

#include "gui/frame_placement.h"
#include "gui/gtk_stacking.h"
#include "gui/mdi_client.h"
#include "gui/screen_placement.h"

namespace gui {

namespace {

constexpr int kBoxWidth = 18;
constexpr int kCornerGrip = 12;
constexpr int kMinWidth = 120;

const wxColour kActiveTitle(0x00, 0x00, 0x80);
const wxColour kInactiveTitle(0x80, 0x80, 0x80);
const wxColour kActiveText(0xFF, 0xFF, 0xFF);
const wxColour kInactiveText(0xC0, 0xC0, 0xC0);
const wxColour kFrameFace(0xC0, 0xC0, 0xC0);

}  // namespace

int MdiChild::TitleHeight() {
  // Measured once and kept, so painting, hit tests and layout agree on one height for the whole
  // run.
  static const int height = [] {
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    return dc.GetCharHeight() + 6;
  }();
  return height;
}

MdiChild::MdiChild(MdiClient* client, const wxString& title, const wxRect& rect, long boxes)
    : wxWindow(client, wxID_ANY, rect.GetPosition(), rect.GetSize(),
               wxBORDER_NONE | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE),
      m_client(client),
      m_title(title),
      m_boxes(boxes) {
  // wxAutoBufferedPaintDC in OnPaint requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_placement.normal = {rect.x, rect.y, rect.width, rect.height};
  Bind(wxEVT_PAINT, &MdiChild::OnPaint, this);
  Bind(wxEVT_SIZE, &MdiChild::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &MdiChild::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &MdiChild::OnLeftUp, this);
  Bind(wxEVT_LEFT_DCLICK, &MdiChild::OnLeftDClick, this);
  Bind(wxEVT_MOTION, &MdiChild::OnMotion, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &MdiChild::OnCaptureLost, this);
  // Attach puts this child first in the client's order, sets its active look and runs the order
  // callback, so the members and the placement must be set before it.
  m_client->Attach(this);
  // Any press in the window activates it first, a press on a scroll bar
  // too, which reports none.
  OnEveryPressInside(this, [this] {
    if (m_client->Active() != this) m_client->Activate(this);
  });
}

MdiChild::~MdiChild() {
  // A window must not be destroyed while it holds the mouse capture, which a drag in progress
  // does.
  if (HasCapture()) ReleaseMouse();
  m_client->Detach(this);
}

void MdiChild::SetContent(wxWindow* content) {
  m_content = content;
  PlaceContent();
}

void MdiChild::SetTitle(const wxString& title) {
  if (title == m_title) return;
  m_title = title;
  // Only the strip with the title is repainted; the content below stays untouched.
  RefreshRect(wxRect(0, 0, GetClientSize().x, kBorder + TitleHeight()));
}

void MdiChild::SetActiveLook(bool active) {
  if (active == m_bActive) return;
  m_bActive = active;
  Refresh();
}

void MdiChild::PlaceContent() {
  if (m_content == nullptr) return;
  if (m_placement.state == ShowState::kMinimised) {
    m_content->Hide();
    return;
  }
  const wxSize size = GetClientSize();
  const int top = kBorder + TitleHeight();
  // The content fills what the border and title bar leave: a client width of 300 gives it 294. The
  // lower bound of 1 keeps the size positive when the frame is smaller than its own decoration.
  m_content->SetSize(kBorder, top, std::max(size.x - 2 * kBorder, 1),
                     std::max(size.y - top - kBorder, 1));
  m_content->Show();
}

void MdiChild::ApplyPlacement() {
  wxRect rect;
  switch (m_placement.state) {
    case ShowState::kNormal: {
      // No arrangement makes the window larger than its content allows.
      const Size most = ClampTrackSize({m_placement.normal.w, m_placement.normal.h}, m_maxTrack);
      // The trimmed size is written back, so m_placement and the window agree.
      m_placement.normal.w = most.w;
      m_placement.normal.h = most.h;
      rect = wxRect(m_placement.normal.x, m_placement.normal.y, m_placement.normal.w,
                    m_placement.normal.h);
      break;
    }
    case ShowState::kMaximised:
      rect = wxRect(wxPoint(0, 0), m_client->GetClientSize());
      break;
    case ShowState::kMinimised:
      rect = wxRect(m_placement.icon.x, m_placement.icon.y, kMinimisedWidth,
                    TitleHeight() + 2 * kBorder);
      break;
  }
  SetSize(rect);
  // Called here as well as from OnSize, because a change of state must hide or show the content
  // even if the size stays the same.
  PlaceContent();
  Refresh();
}

Placement MdiChild::GetPlacement() const {
  // While a placement waits and the client has no area, m_placement holds a rectangle fitted to a
  // provisional area. Returning that would make a layout saved now lose the rectangle it was
  // given.
  if (!m_bPlacementWaits || m_client->HasArea()) return m_placement;
  // Not yet in the area: the placement as given (within the limit).
  Placement wanted = m_wanted;
  // The state comes from m_placement, since the window may have been minimised, maximised or
  // restored after m_wanted was stored.
  wanted.state = m_placement.state;
  const Size most = ClampTrackSize({wanted.normal.w, wanted.normal.h}, m_maxTrack);
  wanted.normal.w = most.w;
  wanted.normal.h = most.h;
  return wanted;
}

Size MdiChild::MinimumSize() { return {kMinWidth, TitleHeight() + 2 * kBorder}; }

Rect MdiChild::AreaRect() const {
  if (m_client->HasArea()) {
    const wxSize area = m_client->GetClientSize();
    return {0, 0, area.x, area.y};
  }
  // The client has no size of its own yet (its frame is not laid out): till
  // it has, no window is made larger than the screen's work area.
  const Rect work = CurrentScreens().work_area;
  return {0, 0, work.w, work.h};
}

void MdiChild::FitInArea() {
  const Size most = ClampTrackSize({m_placement.normal.w, m_placement.normal.h}, m_maxTrack);
  m_placement.normal.w = most.w;
  m_placement.normal.h = most.h;
  const Rect area = AreaRect();
  m_placement.normal = FitInWorkArea(m_placement.normal, area, MinimumSize());
  // The icon stays wholly inside: in an area 500 wide, an x of 450 becomes 340. In an area
  // narrower than the icon, the inner max gives 0, which keeps the bounds of clamp in order.
  m_placement.icon.x = std::clamp(m_placement.icon.x, 0, std::max(area.w - kMinimisedWidth, 0));
  m_placement.icon.y = std::clamp(m_placement.icon.y, 0, std::max(area.h - MinimumSize().h, 0));
}

void MdiChild::SetPlacement(const Placement& placement) {
  m_placement = placement;
  // A stored placement overrides a pending place as a new window; at most one of the two requests
  // waits at a time.
  m_nNewIndex = -1;
  // A stored rectangle may be any size and anywhere: the window comes back
  // no larger than its content allows and wholly inside the window area,
  // its title bar and boxes where they can be reached. While the frame is
  // still being laid out and sized the placement as given is fitted again
  // into each area it has.
  m_bPlacementWaits = !m_client->UserActed();
  if (m_bPlacementWaits) {
    // Kept unfitted, because FitInArea below overwrites the rectangle in m_placement.
    m_wanted = placement;
    m_client->AwaitArea();
  }
  FitInArea();
  ApplyPlacement();
}

void MdiChild::PlaceAsNew(int index, bool centred) {
  m_bPlacementWaits = false;
  // After the user's first input the place is computed once and not followed any more.
  m_nNewIndex = m_client->UserActed() ? -1 : index;
  m_bNewCentred = centred;
  if (m_nNewIndex >= 0) m_client->AwaitArea();
  m_placement.normal = NewRect(index, centred);
  FitInArea();
  // A minimised or maximised window keeps its look; the new rectangle is used at the next Restore.
  if (m_placement.state == ShowState::kNormal) ApplyPlacement();
}

Rect MdiChild::NewRect(int index, bool centred) const {
  Rect r = m_client->NewChildRect(index, centred);
  // A window held smaller than a new window's size keeps the centre.
  const Size most = ClampTrackSize({r.w, r.h}, m_maxTrack);
  if (centred) {
    // Half of the width cut off goes to the left: x 200 and width 600 under a limit of 400 become
    // x 300 and width 400, with the centre still at 500.
    r.x += (r.w - most.w) / 2;
    r.y += (r.h - most.h) / 2;
  }
  r.w = most.w;
  r.h = most.h;
  return r;
}

// Each pass starts from the original request, not from the last fitted result, so a window
// squeezed into a small early area regains its size when the area grows. The request stays pending
// afterwards, ready for the next size change.
void MdiChild::PlaceInArea() {
  if (m_bPlacementWaits) {
    const ShowState state = m_placement.state;
    m_placement.normal = m_wanted.normal;
    m_placement.icon = m_wanted.icon;
    m_placement.state = state;
  } else if (m_nNewIndex >= 0) {
    m_placement.normal = NewRect(m_nNewIndex, m_bNewCentred);
  } else {
    return;
  }
  FitInArea();
  ApplyPlacement();
}

void MdiChild::ForgetWaitingPlace() {
  m_bPlacementWaits = false;
  m_nNewIndex = -1;
}

void MdiChild::SetMaxTrackSize(Size size) {
  m_maxTrack = size;
  // A window already larger shrinks to the limit.
  const Size most = ClampTrackSize({m_placement.normal.w, m_placement.normal.h}, m_maxTrack);
  if (most == Size{m_placement.normal.w, m_placement.normal.h}) return;
  m_placement.normal.w = most.w;
  m_placement.normal.h = most.h;
  // In the other states only the stored rectangle shrinks, and it shows at the next Restore.
  if (m_placement.state == ShowState::kNormal) ApplyPlacement();
}

void MdiChild::Minimise() {
  if (m_placement.state == ShowState::kMinimised) return;
  // The state must change before ArrangeIcons, which gives slots only to children already
  // minimised.
  m_placement.state = ShowState::kMinimised;
  m_client->ArrangeIcons();
  ApplyPlacement();
}

void MdiChild::Maximise() {
  m_placement.state = ShowState::kMaximised;
  ApplyPlacement();
  m_client->Activate(this);
}

void MdiChild::Restore() {
  if (m_placement.state == ShowState::kNormal) return;
  m_placement.state = ShowState::kNormal;
  ApplyPlacement();
  // Runs after the state change, so the remaining icons close the gap this window leaves.
  m_client->ArrangeIcons();
}

void MdiChild::RequestClose() {
  if (m_closeRequest) {
    m_closeRequest(this);
  } else {
    Destroy();
  }
}

// Painting and hit testing share this rectangle, so they cannot drift apart. In a window 300 wide,
// slot 0 starts at 300 - 3 - 2 - 18 = 277 and slot 1 at 259; each box is 16 wide with a gap of 2.
wxRect MdiChild::BoxRect(int slot) const {
  const wxSize size = GetClientSize();
  const int h = TitleHeight() - 4;
  return wxRect(size.x - kBorder - 2 - (slot + 1) * kBoxWidth, kBorder + 2, kBoxWidth - 2, h);
}

// The slot advances only for boxes the window has, so a missing box leaves no hole. OnPaint must
// number the boxes in the same order. The boxes are tested before the title because they lie
// within it.
MdiChild::Hit MdiChild::HitTest(wxPoint p) const {
  const wxSize size = GetClientSize();
  const int titleBottom = kBorder + TitleHeight();
  int slot = 0;
  if (m_boxes & kMdiCloseBox) {
    if (BoxRect(slot).Contains(p)) return Hit::kClose;
    ++slot;
  }
  if (m_boxes & kMdiMaximiseBox) {
    if (BoxRect(slot).Contains(p)) return Hit::kMaximise;
    ++slot;
  }
  if (m_boxes & kMdiMinimiseBox) {
    if (BoxRect(slot).Contains(p)) return Hit::kMinimise;
  }
  if (p.y < titleBottom) return Hit::kTitle;
  // Only a normal window resizes. At 300 by 200 the grip starts at x 288 and y 188.
  if (m_placement.state == ShowState::kNormal && p.x >= size.x - kCornerGrip &&
      p.y >= size.y - kCornerGrip) {
    return Hit::kResize;
  }
  return Hit::kNone;
}

void MdiChild::OnPaint(wxPaintEvent&) {
  // The toolkit hands a window what is painted inside its children too: a
  // paint of the content's own rows leaves the frame around it as it is.
  if (m_content != nullptr && m_content->IsShown()) {
    wxRegion frame(GetUpdateRegion());
    frame.Subtract(m_content->GetRect());
    if (frame.IsEmpty()) return;
  }
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kFrameFace));
  dc.DrawRectangle(0, 0, size.x, size.y);
  // Raised edge around the window.
  dc.SetPen(wxPen(wxColour(0xFF, 0xFF, 0xFF)));
  dc.DrawLine(0, 0, size.x - 1, 0);
  dc.DrawLine(0, 0, 0, size.y - 1);
  dc.SetPen(wxPen(wxColour(0x40, 0x40, 0x40)));
  dc.DrawLine(size.x - 1, 0, size.x - 1, size.y);
  dc.DrawLine(0, size.y - 1, size.x, size.y - 1);

  const int titleH = TitleHeight();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(m_bActive ? kActiveTitle : kInactiveTitle));
  dc.DrawRectangle(kBorder, kBorder, size.x - 2 * kBorder, titleH);
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold());
  dc.SetTextForeground(m_bActive ? kActiveText : kInactiveText);
  int slots = 0;
  for (long box : {kMdiCloseBox, kMdiMaximiseBox, kMdiMinimiseBox}) slots += (m_boxes & box) ? 1 : 0;
  // The title is clipped short of the boxes: with a width of 300 and three boxes it ends at 300 -
  // 3 - 4 - 54 = 239. In a very narrow window the max below keeps the clip width at 1 or more.
  const int textRight = size.x - kBorder - 4 - slots * kBoxWidth;
  dc.SetClippingRegion(kBorder + 4, kBorder, std::max(textRight - kBorder - 4, 1), titleH);
  dc.DrawText(m_title, kBorder + 4, kBorder + (titleH - dc.GetCharHeight()) / 2);
  dc.DestroyClippingRegion();

  // The boxes, right to left: close, maximise or restore, minimise.
  auto drawBox = [&](int slot, int kind) {
    const wxRect r = BoxRect(slot);
    dc.SetPen(wxPen(wxColour(0x40, 0x40, 0x40)));
    dc.SetBrush(wxBrush(kFrameFace));
    dc.DrawRectangle(r);
    dc.SetPen(wxPen(*wxBLACK, 2));
    const int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    if (kind == kMdiCloseBox) {
      dc.DrawLine(cx - 4, cy - 4, cx + 4, cy + 4);
      dc.DrawLine(cx - 4, cy + 4, cx + 4, cy - 4);
    } else if (kind == kMdiMaximiseBox) {
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      // The symbol shows what a click will do: one frame to maximise, two overlapping frames to
      // restore, which is also the choice OnLeftUp makes.
      if (m_placement.state == ShowState::kNormal) {
        dc.DrawRectangle(cx - 5, cy - 4, 10, 8);
      } else {
        dc.DrawRectangle(cx - 4, cy - 2, 7, 6);
        dc.DrawLine(cx - 1, cy - 5, cx + 5, cy - 5);
        dc.DrawLine(cx + 5, cy - 5, cx + 5, cy + 1);
      }
    } else {
      dc.DrawLine(cx - 4, cy + 3, cx + 4, cy + 3);
    }
  };
  int slot = 0;
  if (m_boxes & kMdiCloseBox) drawBox(slot++, kMdiCloseBox);
  if (m_boxes & kMdiMaximiseBox) drawBox(slot++, kMdiMaximiseBox);
  if (m_boxes & kMdiMinimiseBox) drawBox(slot++, kMdiMinimiseBox);
}

void MdiChild::OnSize(wxSizeEvent& event) {
  event.Skip();
  PlaceContent();
}

void MdiChild::OnLeftDown(wxMouseEvent& event) {
  m_client->Activate(this);
  const Hit hit = HitTest(event.GetPosition());
  if (hit == Hit::kTitle || hit == Hit::kResize) {
    // A maximised window fills the area and cannot be dragged.
    if (m_placement.state == ShowState::kMaximised) return;
    m_drag = hit;
    // Kept in screen coordinates, because client coordinates shift as the window moves under the
    // mouse.
    m_dragStartMouse = ClientToScreen(event.GetPosition());
    m_dragStartRect = GetRect();
    CaptureMouse();
  } else if (hit != Hit::kNone) {
    // A box is only armed here; OnLeftUp acts on it.
    m_pressed = hit;
  }
}

void MdiChild::EndDrag() {
  if (m_drag == Hit::kNone) return;
  m_drag = Hit::kNone;
  if (HasCapture()) ReleaseMouse();
  // The user has now chosen a place, so a later change of the area must not put the window back.
  ForgetWaitingPlace();
  // OnMotion moves only the window itself, so the result is read back here: the whole rectangle
  // for a normal window, just the position for an icon.
  const wxRect r = GetRect();
  if (m_placement.state == ShowState::kNormal) {
    m_placement.normal = {r.x, r.y, r.width, r.height};
  } else if (m_placement.state == ShowState::kMinimised) {
    m_placement.icon = {r.x, r.y};
  }
}

void MdiChild::OnLeftUp(wxMouseEvent& event) {
  if (m_drag != Hit::kNone) {
    EndDrag();
    return;
  }
  const Hit pressed = std::exchange(m_pressed, Hit::kNone);
  // Releasing the button away from the pressed box cancels the click.
  if (pressed == Hit::kNone || HitTest(event.GetPosition()) != pressed) return;
  switch (pressed) {
    case Hit::kClose:
      // This may delete the window, so no member may be touched after it.
      RequestClose();
      break;
    case Hit::kMaximise:
      if (m_placement.state == ShowState::kNormal) {
        Maximise();
      } else {
        Restore();
      }
      break;
    case Hit::kMinimise:
      if (m_placement.state == ShowState::kMinimised) {
        Restore();
      } else {
        Minimise();
      }
      break;
    default:
      break;
  }
}

void MdiChild::OnLeftDClick(wxMouseEvent& event) {
  if (HitTest(event.GetPosition()) != Hit::kTitle) return;
  // A double click on the title brings back a minimised or maximised window whatever boxes it has,
  // while maximising needs the maximise box.
  if (m_placement.state != ShowState::kNormal) {
    Restore();
  } else if (m_boxes & kMdiMaximiseBox) {
    Maximise();
  }
}

void MdiChild::OnMotion(wxMouseEvent& event) {
  if (m_drag == Hit::kNone || !HasCapture()) return;
  const wxPoint now = ClientToScreen(event.GetPosition());
  const wxPoint delta = now - m_dragStartMouse;
  if (m_drag == Hit::kTitle) {
    // Offsets count from the start of the drag, not from the last event, so the window meets the
    // mouse again at the same point after being held at a limit.
    Move(m_dragStartRect.GetPosition() + delta);
  } else {
    // Starting 300 wide, a drag of 250 to the left asks for 50 and is held at 120.
    Size wanted{std::max(m_dragStartRect.width + delta.x, kMinWidth),
                std::max(m_dragStartRect.height + delta.y, TitleHeight() + 2 * kBorder)};
    wanted = ClampTrackSize(wanted, m_maxTrack);
    SetSize(m_dragStartRect.x, m_dragStartRect.y, wanted.w, wanted.h);
  }
}

void MdiChild::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // The capture is already gone, so there is no ReleaseMouse here, unlike in EndDrag.
  m_drag = Hit::kNone;
  const wxRect r = GetRect();
  if (m_placement.state == ShowState::kNormal) m_placement.normal = {r.x, r.y, r.width, r.height};
}

}  // namespace gui
