// Our own multiple-document area: overlapping child windows with title bars
// inside the main frame, in a Z order that follows activation (the last
// activated on top). It arranges them (cascade, tile, the row of minimised
// windows) and tells its owner when the order or the set of windows changes.
#pragma once

#include <wx/window.h>

#include <functional>
#include <memory>
#include <vector>

#include "gui/geometry.h"

namespace gui {

class MdiChild;

class MdiClient : public wxWindow {
 public:
  MdiClient(wxWindow* parent, wxWindowID id = wxID_ANY);
  ~MdiClient() override;

  // The open children, topmost first.
  const std::vector<MdiChild*>& ChildrenTopFirst() const { return m_order; }
  MdiChild* Active() const { return m_order.empty() ? nullptr : m_order.front(); }

  // Puts the child on top, gives it the keyboard focus and makes it the
  // active one; a minimised child is restored first when `restore`.
  void Activate(MdiChild* child, bool restore = false);
  // The next window under the top one comes up (the top goes to the bottom);
  // Previous brings the bottom one up.
  void ActivateNext();
  void ActivatePrevious();
  void Cascade();
  void Tile(bool horizontal = true);
  // Minimised windows go to their slots along the bottom.
  void ArrangeIcons();

  // Called after the Z order or the set of children changed (the owner
  // rebuilds its window list then). A child reports itself from the base
  // class's constructor and destructor, before its own class is made and
  // after it is gone: the owner must not take it for its own class yet.
  void SetOrderChanged(std::function<void()> callback) { m_orderChanged = std::move(callback); }

  // The offset from one cascaded window to the next.
  int CascadeStep() const;
  // Where a window opened as the `index`-th comes: three fifths of the
  // area, a cascade step further for each (modulo 8), or centred.
  Rect NewChildRect(int index, bool centred) const;
  // The client is on the screen with a size of its own: windows are placed
  // in it; before (its frame not yet mapped) within the screen's work area.
  bool HasArea() const;
  // Till the user's first press or key in the frame, the frame is still
  // being laid out, placed and sized: the placements given and the new
  // windows' places follow the area's size meanwhile, till a window is
  // placed otherwise.
  bool UserActed() const { return m_bUserActed; }
  // A child's placement waits for the area (called by the child).
  void AwaitArea() { m_bAwaitingArea = true; }

  // Internal: children register and unregister themselves.
  void Attach(MdiChild* child);
  void Detach(MdiChild* child);
  // The child whose window holds `window` (itself or a descendant), if it is one of ours.
  MdiChild* ChildOf(wxWindow* window) const;

 private:
  // Gives `child` the keyboard unless one of its windows has it.
  void GiveKeyboard(MdiChild* child);
  void OnSize(wxSizeEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnUserInput();
  void OnPaint(wxPaintEvent& event);
  void OnChildFocus(wxChildFocusEvent& event);
  void NotifyOrder();
  void Restack();
  std::vector<MdiChild*> NormalChildrenBottomFirst() const;

  std::vector<MdiChild*> m_order;  // topmost first
  std::function<void()> m_orderChanged;
  bool m_bAwaitingArea = false;
  bool m_bUserActed = false;
  class ActivationFilter;
  std::unique_ptr<ActivationFilter> m_filter;
};

}  // namespace gui
