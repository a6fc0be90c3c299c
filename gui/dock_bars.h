// The docking tool bars of a main frame (library qentra_gui_dock, linked only
// by programs that dock their bars): they dock along any edge of the frame's
// work area (a bar dropped just outside the frame's edge docks there) or float
// in small frames of their own, titled with the bar's name. Docked, a bar has
// a gripper of two raised edges at its start; floating, none. The toolkit's
// docking manager does the dragging and the layout inside a host window that
// the frame lays out with its other, fixed bars; this keeps the bars' places
// in the form the programs store (gui/dock_place.h).
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include <span>
#include <utility>
#include <vector>

#include "gui/dock_place.h"
#include "gui/resource_tables.h"
#include "gui/string_tables.h"

class wxAuiToolBar;
class wxPanel;

namespace gui {

class DockBars {
 public:
  explicit DockBars(wxFrame* frame);
  ~DockBars();
  DockBars(const DockBars&) = delete;
  DockBars& operator=(const DockBars&) = delete;

  // The window that holds the bars and the work area; the frame lays it out.
  wxWindow* Host() const;
  // The work area (a child of Host()), which fills what the bars leave.
  void SetWorkArea(wxWindow* area);
  // A tool bar with the tool rows' buttons, docked at the top after the
  // bars added before it; `title` names it while it floats.
  wxAuiToolBar* AddToolBar(int id, const wxString& title, std::span<const ToolRow> rows,
                           Language language);

  bool Shown(wxWindow* bar) const;
  void Show(wxWindow* bar, bool show);
  DockPlace Place(wxWindow* bar) const;
  // Docks or floats the bar where `place` says; a floating bar is kept on
  // the screen. Takes effect at Apply; a bar floats only once the frame is
  // on the screen, so that the window manager keeps it over the frame.
  void SetPlace(wxWindow* bar, const DockPlace& place);
  // Lays the bars out anew after Show or SetPlace.
  void Apply();

 private:
  wxAuiPaneInfo& Pane(wxWindow* bar) const;
  bool FrameOnScreen() const;
  void OnFrameIdle(wxIdleEvent& event);

  wxFrame* m_frame;
  wxPanel* m_host;
  // Floating places asked for before the frame was on the screen.
  std::vector<std::pair<wxWindow*, DockPlace>> m_pendingFloats;
  mutable wxAuiManager m_manager;
  int m_nToolBars = 0;
};

}  // namespace gui
