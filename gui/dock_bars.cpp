#include "gui/dock_bars.h"

#include <wx/aui/auibar.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/region.h>
#include <wx/settings.h>

#include <gtk/gtk.h>

#include <algorithm>

#include "gui/menu_builder.h"
#include "gui/screen_placement.h"

namespace gui {

namespace {

// A docked bar's gripper: room at its start (left of a horizontal bar, on
// top of a vertical one) with two raised edges 3 pixels wide, 1 pixel apart.
constexpr int kGripperRoom = 10;
// The tool bars' layer, outside the work area.
constexpr int kToolBarLayer = 1;
// How much of a floating bar must stay on the screen to be taken again.
constexpr int kKeepOnScreen = 32;

class GripperArt : public wxAuiDefaultToolBarArt {
 public:
  GripperArt() { SetElementSize(wxAUI_TBART_GRIPPER_SIZE, kGripperRoom); }
  wxAuiToolBarArt* Clone() override { return new GripperArt; }
  void DrawGripper(wxDC& dc, wxWindow*, const wxRect& rect) override {
    // The room is across a horizontal bar's height, along a vertical one's top.
    const bool across = rect.height >= rect.width;
    for (int offset : {2, 6}) {
      // Each edge spans the bar less 3 pixels.
      const wxRect edge = across ? wxRect(rect.x + offset, rect.y + 1, 3, rect.height - 3)
                                 : wxRect(rect.x + 1, rect.y + offset, rect.width - 3, 3);
      RaisedEdge(dc, edge);
    }
  }

 private:
  static void RaisedEdge(wxDC& dc, const wxRect& r) {
    if (r.width <= 0 || r.height <= 0) return;
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
    dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
    dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetTop());
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawLine(r.GetRight(), r.GetTop() + 1, r.GetRight(), r.GetBottom() + 1);
    dc.DrawLine(r.GetLeft() + 1, r.GetBottom(), r.GetRight(), r.GetBottom());
  }
};

int Direction(DockSide side) {
  switch (side) {
    case DockSide::kBottom: return wxAUI_DOCK_BOTTOM;
    case DockSide::kLeft: return wxAUI_DOCK_LEFT;
    case DockSide::kRight: return wxAUI_DOCK_RIGHT;
    default: return wxAUI_DOCK_TOP;
  }
}

DockSide SideOf(int direction) {
  switch (direction) {
    case wxAUI_DOCK_BOTTOM: return DockSide::kBottom;
    case wxAUI_DOCK_LEFT: return DockSide::kLeft;
    case wxAUI_DOCK_RIGHT: return DockSide::kRight;
    default: return DockSide::kTop;
  }
}

}  // namespace

DockBars::DockBars(wxFrame* frame) : m_frame(frame), m_host(new wxPanel(frame)) {
  m_manager.SetManagedWindow(m_host);
  // The hint needs no compositor; nothing fades.
  m_manager.SetFlags(wxAUI_MGR_ALLOW_FLOATING | wxAUI_MGR_TRANSPARENT_HINT);
}

DockBars::~DockBars() {
  if (!m_pendingFloats.empty()) m_frame->Unbind(wxEVT_IDLE, &DockBars::OnFrameIdle, this);
  m_manager.UnInit();
}

wxWindow* DockBars::Host() const { return m_host; }

void DockBars::SetWorkArea(wxWindow* area) {
  m_manager.AddPane(area, wxAuiPaneInfo().Name("area").CenterPane().PaneBorder(false));
  // The toolkit hands the host what is painted inside the work area too;
  // the docking library would draw all its bars' edges and grips again for
  // each such paint, all of it under the work area's windows. It draws only
  // when the paint reaches past the work area. (Bound to the manager, which
  // sees the host's events first.)
  m_manager.Bind(wxEVT_PAINT, [this, area](wxPaintEvent& event) {
    wxRegion beside(m_host->GetUpdateRegion());
    if (area->IsShown()) beside.Subtract(area->GetRect());
    if (!beside.IsEmpty()) event.Skip();
  });
}

wxAuiToolBar* DockBars::AddToolBar(int id, const wxString& title, std::span<const ToolRow> rows,
                                   Language language) {
  auto* bar = new wxAuiToolBar(m_host, id, wxDefaultPosition, wxDefaultSize,
                               wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_PLAIN_BACKGROUND);
  bar->SetArtProvider(new GripperArt);
  AddToolRows(bar, rows, language);
  bar->SetName(title);
  // Only a docked bar has a gripper: a floating one is moved by its title.
  bar->Bind(wxEVT_IDLE, [this, bar](wxIdleEvent& e) {
    e.Skip();
    const wxAuiPaneInfo& pane = Pane(bar);
    if (!pane.IsOk() || bar->GetGripperVisible() != pane.IsFloating()) return;
    bar->SetGripperVisible(!pane.IsFloating());
    if (pane.IsFloating() && pane.frame != nullptr) pane.frame->SetClientSize(bar->GetBestSize());
  });
  m_manager.AddPane(bar, wxAuiPaneInfo()
                             .Name(wxString::Format("bar%d", id))
                             .Caption(title)
                             .ToolbarPane()
                             .Layer(kToolBarLayer)
                             .Top()
                             .Row(0)
                             .Position(m_nToolBars++)
                             .CloseButton(false));
  return bar;
}

wxAuiPaneInfo& DockBars::Pane(wxWindow* bar) const { return m_manager.GetPane(bar); }

bool DockBars::Shown(wxWindow* bar) const {
  const wxAuiPaneInfo& pane = Pane(bar);
  return pane.IsOk() && pane.IsShown();
}

void DockBars::Show(wxWindow* bar, bool show) {
  wxAuiPaneInfo& pane = Pane(bar);
  if (pane.IsOk()) pane.Show(show);
}

DockPlace DockBars::Place(wxWindow* bar) const {
  for (const auto& [waiting, place] : m_pendingFloats) {
    if (waiting == bar) return place;
  }
  const wxAuiPaneInfo& pane = Pane(bar);
  DockPlace place;
  if (!pane.IsOk()) return place;
  if (pane.IsFloating()) {
    place.side = DockSide::kFloating;
    // The small frame's own position: the pane keeps the one it was given.
    const wxPoint at = pane.frame != nullptr ? pane.frame->GetPosition() : pane.floating_pos;
    place.origin = {at.x, at.y};
    return place;
  }
  place.side = SideOf(pane.dock_direction);
  place.layer = pane.dock_layer;
  place.row = pane.dock_row;
  place.position = pane.dock_pos;
  return place;
}

void DockBars::SetPlace(wxWindow* bar, const DockPlace& place) {
  wxAuiPaneInfo& pane = Pane(bar);
  if (!pane.IsOk()) return;
  std::erase_if(m_pendingFloats, [bar](const auto& waiting) { return waiting.first == bar; });
  if (place.side == DockSide::kFloating) {
    const wxSize size = bar->GetBestSize();
    const Point at = KeepOnScreen(place.origin, {size.x, size.y}, CurrentScreens().virtual_screen, kKeepOnScreen);
    if (!FrameOnScreen()) {
      // A small frame mapped before its owner is stacked as a frame of its
      // own, and the owner then comes up over it.
      DockPlace waiting = place;
      waiting.origin = at;
      if (m_pendingFloats.empty()) m_frame->Bind(wxEVT_IDLE, &DockBars::OnFrameIdle, this);
      m_pendingFloats.emplace_back(bar, waiting);
      return;
    }
    pane.FloatingPosition(at.x, at.y).Float();
    return;
  }
  const int direction = Direction(place.side);
  pane.Direction(direction).Layer(place.layer).Row(place.row).Position(place.position).Dock();
}

void DockBars::Apply() { m_manager.Update(); }

bool DockBars::FrameOnScreen() const {
  GtkWidget* widget = m_frame->GetHandle();
  GdkWindow* window = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
  return window != nullptr && (gdk_window_get_state(window) & GDK_WINDOW_STATE_WITHDRAWN) == 0;
}

void DockBars::OnFrameIdle(wxIdleEvent& event) {
  event.Skip();
  if (m_pendingFloats.empty() || !FrameOnScreen()) return;
  m_frame->Unbind(wxEVT_IDLE, &DockBars::OnFrameIdle, this);
  for (const auto& [bar, place] : m_pendingFloats) {
    Pane(bar).FloatingPosition(place.origin.x, place.origin.y).Float();
  }
  m_pendingFloats.clear();
  m_manager.Update();
}

}  // namespace gui
