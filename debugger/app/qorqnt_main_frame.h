// The host's frame windows: the main frame with its menus, bars and MDI
// area, and a debugger window's frame in that area; the bars' ids and the
// program's file in the per-user store. Included only by qorqnt_host*.cpp
// and qorqnt_main_frame.cpp.
#pragma once

#include <wx/aui/auibar.h>
#include <wx/frame.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "debugger/app/qorqnt_guide.h"
#include "debugger/app/qorqnt_views.h"
#include "debugger/session/frame/frame_host.h"
#include "debugger/windows/wx/view_windows.h"
#include "gui/dock_bars.h"
#include "gui/mdi_child.h"
#include "gui/mdi_client.h"

class wxStatusBar;

namespace qorqnt {

class QorQntHost;

// The bars' window ids, as the bar state names them.
inline constexpr int kBarIds[kFrameBarCount] = {1060, 1061, 1062, 1260, 0xE801};
// The program's file in the per-user store (the bars' state, the recent
// files).
inline constexpr const char* kUserStoreName = "QorQnt";

// A debugger window's frame: its kind and its view window.
class DebuggerChild : public gui::MdiChild {
 public:
  DebuggerChild(gui::MdiClient* client, const std::string& title, const wxRect& rect,
                std::string kind, bool form)
      : gui::MdiChild(client, wxString::FromUTF8(title), rect,
                      form ? gui::kMdiCloseBox : gui::kMdiDefaultStyle),
        m_kind(std::move(kind)),
        m_bForm(form) {
    const WindowContent content = MakeWindowContent(this, m_kind);
    m_view = content.view;
    m_content = content.window;
    SetContent(content.window);
  }
  // Whatever destroys the frame, the window list hears it first, while the
  // content is still alive.
  ~DebuggerChild() override {
    if (m_onGone) m_onGone(this);
    // The view saves its settings as its window goes, under the window's
    // title: the content goes while this frame still has its title.
    DestroyChildren();
  }
  const std::string& Kind() const { return m_kind; }
  bool IsForm() const { return m_bForm; }
  ::CViewBas* View() const { return m_view; }
  // The view window, when the content is one (not a placeholder).
  dbgwin_wx::ViewWindow* ViewWindow() const {
    return dynamic_cast<dbgwin_wx::ViewWindow*>(m_content);
  }
  void SetOnGone(std::function<void(DebuggerChild*)> onGone) { m_onGone = std::move(onGone); }

 private:
  std::string m_kind;
  bool m_bForm;
  ::CViewBas* m_view = nullptr;
  wxWindow* m_content = nullptr;
  std::function<void(DebuggerChild*)> m_onGone;
};

// The main frame: menu bar, accelerators, the three tool bars around the
// MDI area (in one row along the top at first; each docks on any edge of
// the area or floats), the guide bar below them and the status bar.
class MainFrame : public wxFrame {
 public:
  explicit MainFrame(QorQntHost& host);
  wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id,
                                 const wxString& name) override;
  // The state panes are set at every timer tick: the text each had is kept
  // here, so an unchanged one costs no conversion.
  void SetPane(int pane, const char* text) {
    if (text == nullptr || pane < 0 || pane >= static_cast<int>(m_paneTexts.size())) return;
    if (m_paneTexts[pane] && *m_paneTexts[pane] == text) return;
    m_paneTexts[pane] = text;
    m_status->SetStatusText(text, pane);
  }
  wxStatusBar* Status() { return m_status; }
  wxWindow* Bar(FrameBar bar) {
    switch (bar) {
      case FrameBar::kTool:
        return m_tools[0];
      case FrameBar::kDebug:
        return m_tools[1];
      case FrameBar::kWindow:
        return m_tools[2];
      case FrameBar::kPfGuide:
        return guide;
      case FrameBar::kStatus:
        return m_status;
    }
    return nullptr;
  }
  // The tool bars are panes of the docking area; the guide bar and the
  // status bar are fixed below it.
  static bool Docking(FrameBar bar) {
    return bar != FrameBar::kStatus && bar != FrameBar::kPfGuide;
  }
  bool BarShown(FrameBar bar) {
    wxWindow* w = Bar(bar);
    if (w == nullptr) return false;
    return Docking(bar) ? m_bars.Shown(w) : w->IsShown();
  }
  void ShowBar(FrameBar bar, bool show) {
    wxWindow* w = Bar(bar);
    if (w == nullptr || BarShown(bar) == show) return;
    if (!Docking(bar)) {
      w->Show(show);
      Layout();
      SendSizeEvent();
      return;
    }
    m_bars.Show(w, show);
    m_bars.Apply();
  }
  // Where a tool bar is docked or floats; the other bars stay put.
  // The frame's own size that is no smaller than its least (the
  // toolkit's frame reports a collapsed size for a while before it is first
  // shown at its own): the rectangle its placement keeps, also while it is
  // maximised or minimised.
  static constexpr int kLeastWidth = 200, kLeastHeight = 150;
  wxRect NormalRect() const { return m_normal; }
  // Where the frame first opens without a stored placement.
  static wxRect FirstRect();
  void SetNormalRect(const wxRect& rect) { m_normal = rect; }

  gui::DockPlace BarPlace(FrameBar bar) { return m_bars.Place(Bar(bar)); }
  void SetBarPlace(FrameBar bar, const gui::DockPlace& place) { m_bars.SetPlace(Bar(bar), place); }
  void ApplyBars() { m_bars.Apply(); }

  gui::MdiClient* client = nullptr;
  GuideBar* guide = nullptr;

 private:
  QorQntHost& m_host;
  gui::DockBars m_bars;
  std::array<wxAuiToolBar*, 3> m_tools{};
  wxStatusBar* m_status = nullptr;
  std::array<std::optional<std::string>, 8> m_paneTexts;
  wxRect m_normal;
};

}  // namespace qorqnt
