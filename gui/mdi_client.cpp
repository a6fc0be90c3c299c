#include "gui/mdi_client.h"

#include <wx/dcbuffer.h>
#include <wx/eventfilter.h>

#include <algorithm>

#include "gui/gtk_stacking.h"
#include "gui/mdi_child.h"

namespace gui {

// A press anywhere inside a child (its controls too, whose presses never
// reach the child's own handlers) activates that child first. The first
// press or key anywhere in the client's frame ends the places that follow
// the area.
class MdiClient::ActivationFilter : public wxEventFilter {
 public:
  explicit ActivationFilter(MdiClient& client) : client_(client) {}
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    const bool press = type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN;
    if (!press && type != wxEVT_KEY_DOWN) return Event_Skip;
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (window == nullptr) return Event_Skip;
    if (!client_.m_bUserActed && wxGetTopLevelParent(window) == wxGetTopLevelParent(&client_)) client_.OnUserInput();
    if (press) {
      MdiChild* child = client_.ChildOf(window);
      if (child != nullptr && child != client_.Active()) client_.Activate(child);
    }
    return Event_Skip;
  }

 private:
  MdiClient& client_;
};

MdiClient::MdiClient(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxCLIP_CHILDREN),
      m_filter(std::make_unique<ActivationFilter>(*this)) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_SIZE, &MdiClient::OnSize, this);
  Bind(wxEVT_IDLE, &MdiClient::OnIdle, this);
  Bind(wxEVT_PAINT, &MdiClient::OnPaint, this);
  Bind(wxEVT_CHILD_FOCUS, &MdiClient::OnChildFocus, this);
  InstallStackingDrawOrder(this);
  wxEvtHandler::AddFilter(m_filter.get());
}

MdiClient::~MdiClient() {
  wxEvtHandler::RemoveFilter(m_filter.get());
  // The children detach themselves while this object is still whole.
  m_orderChanged = nullptr;
  DestroyChildren();
}

int MdiClient::CascadeStep() const { return MdiChild::TitleHeight() + MdiChild::kBorder; }

MdiChild* MdiClient::ChildOf(wxWindow* window) const {
  for (wxWindow* w = window; w != nullptr; w = w->GetParent()) {
    if (w->GetParent() == this) {
      auto* child = dynamic_cast<MdiChild*>(w);
      if (child != nullptr && std::find(m_order.begin(), m_order.end(), child) != m_order.end()) {
        return child;
      }
      return nullptr;
    }
    if (w == this) return nullptr;
  }
  return nullptr;
}

void MdiClient::Attach(MdiChild* child) {
  m_order.insert(m_order.begin(), child);
  for (MdiChild* other : m_order) other->SetActiveLook(other == child);
  NotifyOrder();
}

void MdiClient::Detach(MdiChild* child) {
  auto it = std::find(m_order.begin(), m_order.end(), child);
  if (it == m_order.end()) return;
  const bool wasActive = it == m_order.begin();
  m_order.erase(it);
  if (wasActive && !m_order.empty()) {
    MdiChild* next = m_order.front();
    next->SetActiveLook(true);
    next->Raise();
    // The keyboard goes with the activation, as a click would give it,
    // once the window that goes (and may hold it) is gone; a box or another
    // program that took it meanwhile keeps it.
    CallAfter([this, next] {
      if (m_order.empty() || m_order.front() != next) return;
      wxWindow* focus = FindFocus();
      if (focus != nullptr && wxGetTopLevelParent(focus) != wxGetTopLevelParent(this)) return;
      GiveKeyboard(next);
    });
  }
  if (m_order.empty()) {
    // The last window's keyboard would be nowhere, and the frame's keys
    // (function keys, Ctrl+letters) dead: the window area takes it, as a
    // click there gives it, once the window is gone.
    CallAfter([this] {
      wxWindow* focus = FindFocus();
      if (m_order.empty() && (focus == nullptr || wxGetTopLevelParent(focus) == wxGetTopLevelParent(this)))
        SetFocus();
    });
  }
  NotifyOrder();
}

void MdiClient::NotifyOrder() {
  if (m_orderChanged) m_orderChanged();
}

void MdiClient::Activate(MdiChild* child, bool restore) {
  auto it = std::find(m_order.begin(), m_order.end(), child);
  if (it == m_order.end()) return;
  if (restore && child->State() == ShowState::kMinimised) child->Restore();
  const bool moved = it != m_order.begin();
  if (moved) {
    m_order.erase(it);
    m_order.insert(m_order.begin(), child);
  }
  child->Raise();
  for (MdiChild* other : m_order) other->SetActiveLook(other == child);
  GiveKeyboard(child);
  if (moved) NotifyOrder();
}

void MdiClient::GiveKeyboard(MdiChild* child) {
  if (ChildOf(wxWindow::FindFocus()) == child) return;
  if (child->Content() != nullptr) {
    child->Content()->SetFocus();
  } else {
    child->SetFocus();
  }
}

void MdiClient::ActivateNext() {
  if (m_order.size() < 2) return;
  MdiChild* top = m_order.front();
  // The top window goes under all others; the one below comes up.
  m_order.erase(m_order.begin());
  m_order.push_back(top);
  top->Lower();
  Activate(m_order.front());
  NotifyOrder();
}

void MdiClient::ActivatePrevious() {
  if (m_order.size() < 2) return;
  Activate(m_order.back());
}

std::vector<MdiChild*> MdiClient::NormalChildrenBottomFirst() const {
  std::vector<MdiChild*> out;
  for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
    if ((*it)->State() != ShowState::kMinimised) out.push_back(*it);
  }
  return out;
}

bool MdiClient::HasArea() const {
  const wxSize area = GetClientSize();
  const Size least = MdiChild::MinimumSize();
  return area.x >= least.w && area.y >= least.h && TopLevelOnScreen(const_cast<MdiClient*>(this));
}

Rect MdiClient::NewChildRect(int index, bool centred) const {
  const wxSize area = GetClientSize();
  const int step = CascadeStep() * (index % 8);
  Rect r{step, step, std::max(area.x * 3 / 5, 200), std::max(area.y * 3 / 5, 120)};
  if (centred) {
    r.x = (area.x - r.w) / 2;
    r.y = (area.y - r.h) / 2;
  }
  return r;
}

void MdiClient::OnUserInput() {
  m_bUserActed = true;
  for (MdiChild* child : m_order) child->ForgetWaitingPlace();
}

void MdiClient::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (!m_bAwaitingArea || !HasArea()) return;
  m_bAwaitingArea = false;
  for (MdiChild* child : std::vector<MdiChild*>(m_order)) child->PlaceInArea();
}

void MdiClient::Cascade() {
  std::vector<MdiChild*> children = NormalChildrenBottomFirst();
  const wxSize size = GetClientSize();
  const std::vector<Rect> rects =
      CascadeRects(static_cast<int>(children.size()), {size.x, size.y}, CascadeStep());
  for (size_t i = 0; i < children.size(); ++i) {
    children[i]->ForgetWaitingPlace();
    Placement& p = children[i]->PlacementRef();
    p.state = ShowState::kNormal;
    p.normal = rects[i];
    children[i]->ApplyPlacement();
  }
}

void MdiClient::Tile(bool horizontal) {
  std::vector<MdiChild*> children = NormalChildrenBottomFirst();
  std::reverse(children.begin(), children.end());  // topmost first
  wxSize size = GetClientSize();
  // Minimised windows keep their row free.
  bool anyMinimised = false;
  for (MdiChild* c : m_order) anyMinimised |= c->State() == ShowState::kMinimised;
  if (anyMinimised) size.y -= MdiChild::TitleHeight() + 2 * MdiChild::kBorder;
  const std::vector<Rect> rects =
      TileRects(static_cast<int>(children.size()), {size.x, std::max(size.y, 1)}, horizontal);
  for (size_t i = 0; i < children.size(); ++i) {
    children[i]->ForgetWaitingPlace();
    Placement& p = children[i]->PlacementRef();
    p.state = ShowState::kNormal;
    p.normal = rects[i];
    children[i]->ApplyPlacement();
  }
}

void MdiClient::ArrangeIcons() {
  const wxSize size = GetClientSize();
  const Size icon{MdiChild::kMinimisedWidth, MdiChild::TitleHeight() + 2 * MdiChild::kBorder};
  int index = 0;
  for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
    if ((*it)->State() != ShowState::kMinimised) continue;
    const Rect slot = IconSlot(index++, {size.x, size.y}, icon);
    (*it)->PlacementRef().icon = {slot.x, slot.y};
    (*it)->ApplyPlacement();
  }
}

void MdiClient::OnSize(wxSizeEvent& event) {
  event.Skip();
  // The frame is laid out, placed and sized in steps after it shows: the
  // placements that wait follow the area till the windows are placed
  // otherwise.
  if (HasArea()) {
    for (MdiChild* child : std::vector<MdiChild*>(m_order)) child->PlaceInArea();
  }
  for (MdiChild* child : m_order) {
    if (child->State() == ShowState::kMaximised) child->ApplyPlacement();
  }
  ArrangeIcons();
  Refresh();
}

void MdiClient::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // The empty work area behind the windows.
  dc.SetBackground(wxBrush(wxColour(0x80, 0x80, 0x80)));
  dc.Clear();
}

void MdiClient::OnChildFocus(wxChildFocusEvent& event) {
  event.Skip();
  MdiChild* child = ChildOf(event.GetWindow());
  if (child != nullptr && child != Active()) Activate(child);
}

}  // namespace gui
