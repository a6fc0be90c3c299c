// A child window of our MDI client: a painted title bar with the window's
// title and its minimise, maximise and close boxes, a border that resizes it
// from the lower right corner, and one content window below the title bar.
#pragma once

#include <wx/window.h>

#include <functional>

#include "gui/geometry.h"

namespace gui {

class MdiClient;

enum MdiChildStyle : long {
  kMdiMinimiseBox = 1,
  kMdiMaximiseBox = 2,
  kMdiCloseBox = 4,
  kMdiDefaultStyle = kMdiMinimiseBox | kMdiMaximiseBox | kMdiCloseBox,
};

class MdiChild : public wxWindow {
 public:
  MdiChild(MdiClient* client, const wxString& title, const wxRect& rect,
           long boxes = kMdiDefaultStyle);
  ~MdiChild() override;

  MdiClient* Client() const { return m_client; }
  // The window below the title bar; the owner creates it with this child as
  // its parent and hands it over. It is sized with the child.
  void SetContent(wxWindow* content);
  wxWindow* Content() const { return m_content; }

  void SetTitle(const wxString& title);
  wxString GetTitle() const { return m_title; }

  ShowState State() const { return m_placement.state; }
  void Minimise();
  void Maximise();
  void Restore();
  // Where the window is (its normal rectangle even while minimised or
  // maximised) and how it shows; SetPlacement moves it there.
  // A placement given while the frame is still being laid out and sized (a
  // layout restored at start) is fitted into each area the client has.
  Placement GetPlacement() const;
  void SetPlacement(const Placement& placement);
  // Puts a window just opened at the client's place for the `index`-th new
  // window (MdiClient::NewChildRect); while the frame is still being laid
  // out and sized, again in each area it has, unless the window was placed
  // otherwise meanwhile.
  void PlaceAsNew(int index, bool centred);
  // The client's area is there or changed: a waiting placement or new
  // window's place is made in it.
  void PlaceInArea();
  // An arrangement places the window: nothing waits any more.
  void ForgetWaitingPlace();
  // The largest size the window may take, by its border, an arrangement or a
  // stored placement, 0 = no limit (a view that knows its content sets it);
  // a larger window shrinks to it.
  void SetMaxTrackSize(Size size);
  Size MaxTrackSize() const { return m_maxTrack; }

  // Close box: asks `closeRequest` (the owner's close, which may refuse);
  // without one the window is destroyed.
  void SetCloseRequest(std::function<void(MdiChild*)> request) { m_closeRequest = std::move(request); }
  void RequestClose();

  // Activation as the client's Z order has it; drawn in the title bar.
  void SetActiveLook(bool active);
  bool ActiveLook() const { return m_bActive; }

  // Painted metrics.
  static int TitleHeight();
  static constexpr int kBorder = 3;
  static constexpr int kMinimisedWidth = 160;
  static Size MinimumSize();

  // Applies the placement to the window's position and size.
  void ApplyPlacement();
  Placement& PlacementRef() { return m_placement; }

 private:
  // The place of the `index`-th new window, no larger than the limit.
  Rect NewRect(int index, bool centred) const;
  enum class Hit { kNone, kTitle, kMinimise, kMaximise, kClose, kResize };
  Hit HitTest(wxPoint p) const;
  wxRect BoxRect(int slot) const;  // slot 0 = rightmost (close)
  void PlaceContent();
  // The client's area a window is placed in.
  Rect AreaRect() const;
  // The normal rectangle no larger than the limit and the icon in the area.
  void FitInArea();
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnLeftDClick(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void EndDrag();

  MdiClient* m_client;
  wxString m_title;
  long m_boxes;
  wxWindow* m_content = nullptr;
  Placement m_placement;
  // What waits for the client's area: a placement as given, or the index of
  // a new window's place (-1: none).
  bool m_bPlacementWaits = false;
  Placement m_wanted;
  int m_nNewIndex = -1;
  bool m_bNewCentred = false;
  Size m_maxTrack;
  bool m_bActive = false;
  std::function<void(MdiChild*)> m_closeRequest;
  // Dragging by the title bar or the corner.
  Hit m_drag = Hit::kNone;
  Hit m_pressed = Hit::kNone;
  wxPoint m_dragStartMouse;
  wxRect m_dragStartRect;
};

}  // namespace gui
