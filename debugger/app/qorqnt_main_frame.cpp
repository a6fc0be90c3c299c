#include "debugger/app/qorqnt_main_frame.h"

#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "debugger/app/qorqnt_host.h"
#include "debugger/app/qorqnt_resources.h"
#include "debugger/session/frame/pf_keys.h"
#include "gui/gtk_stacking.h"
#include "gui/menu_builder.h"
#include "gui/screen_placement.h"
#include "gui/toolkit_start.h"

namespace qorqnt {

// The status bar. The toolkit's own paints a changed field at once, before
// anything else goes on; the run-state field changes twice in every single
// step, and each such paint held the step's refresh up by milliseconds. Here
// a changed field is painted with the next paints, like every other window.
class StatusBar : public wxStatusBar {
 public:
  using wxStatusBar::wxStatusBar;

 protected:
  void DoUpdateStatusText(int number) override {
    wxRect rect;
    if (GetFieldRect(number, rect)) Refresh(true, &rect);
  }
};

// Where the main frame first opens: its own size no larger than the work
// area, placed beside or cascaded from the frames other programs show; a
// stored placement, restored later, replaces it.
wxRect MainFrame::FirstRect() {
  const gui::Rect r = gui::FirstFramePlace({1000, 720}, {200, 150});
  return {r.x, r.y, r.w, r.h};
}

MainFrame::MainFrame(QorQntHost& host)
    : wxFrame(nullptr, wxID_ANY, gui::ToWx(FrameText(kStrFrameTitle)),
              FirstRect().GetPosition(), FirstRect().GetSize()),
      m_host(host),
      m_bars(this) {
  // Its children cover the frame. Each paint of theirs handed it an erase
  // that nothing takes, with a drawing context made for it (which asks the
  // theme for the frame's colours and font three times over).
  SetBackgroundStyle(wxBG_STYLE_SYSTEM);
  const gui::Language language = gui::CurrentLanguage();
  gui::LeaveF10ToTheProgram();
  gui::PageOnTroughPress();
  SetMenuBar(gui::BuildMenuBar(MainMenuRows(), language));
  SetAcceleratorTable(gui::BuildAccelerators(MainAccelerators()));
  for (int bar = 0; bar < 3; ++bar) {
    m_tools[bar] = m_bars.AddToolBar(kBarIds[bar], gui::ToWx(FrameText(kBarIds[bar])),
                                     ToolBarRows(bar), language);
  }
  client = new gui::MdiClient(m_bars.Host());
  m_bars.SetWorkArea(client);
  m_bars.Apply();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_bars.Host(), 1, wxEXPAND);
  guide = new GuideBar(this, [this](int key) { m_host.ShowGuideMenu(key); });
  sizer->Add(guide, 0, wxEXPAND);
  SetSizer(sizer);
  m_status = CreateStatusBar(3);
  const int widths[3] = {-1, 120, 130};
  m_status->SetStatusWidths(3, widths);
  // Menus, accelerators, tools and guide buttons all come here with
  // toolkit ids; the host sees command ids.
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { m_host.OnMenu(gui::CommandId(e.GetId())); });
  Bind(wxEVT_TOOL, [this](wxCommandEvent& e) { m_host.OnMenu(gui::CommandId(e.GetId())); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    const int id = gui::CommandId(e.GetId());
    if (id >= kPfGuideButtonFirst && id < kPfGuideButtonFirst + kPfKeys) {
      m_host.OnMenu(id);
    } else {
      e.Skip();
    }
  });
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { m_host.OnUpdateMenu(e); });
  // A right click on the frame (the window area's background, the status
  // bar) or on a tool bar shows the Window menu; a debugger window shows
  // its own, and its title bar none.
  Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
    for (auto* w = dynamic_cast<wxWindow*>(e.GetEventObject()); w != nullptr; w = w->GetParent()) {
      if (dynamic_cast<gui::MdiChild*>(w) != nullptr) return;
    }
    m_host.ShowFrameMenu();
  });
  // The tool bars take their right presses themselves: the release asks.
  for (wxAuiToolBar* tools : m_tools) {
    tools->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) {
      e.Skip();
      CallAfter([this] { m_host.ShowFrameMenu(); });
    });
  }
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) { m_host.OnFrameClose(e); });
  // No smaller than the least placement kept: a frame collapsed to its title
  // and menu bar hides every window and bar it holds.
  SetMinClientSize(wxSize(kLeastWidth, kLeastHeight));
  m_normal = GetRect();
  auto track = [this](wxEvent& e) {
    e.Skip();
    const wxRect r = GetRect();
    if (!IsMaximized() && !IsIconized() && IsShown() && r.width >= kLeastWidth &&
        r.height >= kLeastHeight)
      m_normal = r;
  };
  Bind(wxEVT_SIZE, track);
  Bind(wxEVT_MOVE, track);
}

wxStatusBar* MainFrame::OnCreateStatusBar(int number, long style, wxWindowID id,
                                          const wxString& name) {
  auto* bar = new StatusBar(this, id, style, name);
  bar->SetFieldsCount(number);
  return bar;
}

}  // namespace qorqnt
