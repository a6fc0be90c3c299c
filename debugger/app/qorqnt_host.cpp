#include "debugger/app/qorqnt_host.h"

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <functional>

#include "debugger/app/placement_convert.h"
#include "debugger/app/qorqnt_guide.h"
#include "debugger/app/qorqnt_resources.h"
#include "debugger/app/qorqnt_services.h"
#include "debugger/app/qorqnt_views.h"
#include "debugger/app/qorqnt_window_menus.h"
#include "debugger/app/target_factory.h"
#include "debugger/core/app/help_file.h"
#include "debugger/core/families/other_command.h"
#include "debugger/core/app/zem_app.h"
#include "debugger/core/command/console.h"
#include "debugger/core/command/dialog_command.h"
#include "debugger/core/command/notify_codes.h"
#include "debugger/core/command/run_state.h"
#include "debugger/core/command/string_table.h"
#include "debugger/core/frame/pf_keys.h"
#include "debugger/core/frame/qnt_app.h"
#include "debugger/core/frame/status_texts.h"
#include "debugger/core/frame/window_templates.h"
#include "debugger/core/settings/ini_info.h"
#include "debugger/target/cio.h"
#include "debugger/windows/code_pane.h"
#include "debugger/windows/drop_data.h"
#include "debugger/windows/wx/system_clipboard.h"
#include "debugger/windows/wx/view_windows.h"
#include "debugger/windows/wx/wheel_mark_window.h"
#include "gui/clipboard_watch.h"
#include "gui/common_dialogs.h"
#include "gui/dock_bars.h"
#include "gui/gtk_stacking.h"
#include "gui/mdi_child.h"
#include "gui/mdi_client.h"
#include "gui/screen_placement.h"
#include "gui/session_end.h"
#include "gui/toolkit_start.h"
#include "gui/menu_builder.h"
#include "platform/user_folders.h"
#include "platform/user_store.h"

namespace qorqnt {

namespace {

// The bars' window ids, as the bar state names them.
constexpr int kBarIds[kFrameBarCount] = {1060, 1061, 1062, 1260, 0xE801};
// The program's file in the per-user store (the bars' state).
constexpr const char* kUserStoreName = "QorQnt";
// The status bar's panes: the prompt, then the run and trace states.
constexpr int kPaneRunState = 1;
constexpr int kPaneTraceState = 2;

}  // namespace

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
  dbgwin_wx::ViewWindow* ViewWindow() const { return dynamic_cast<dbgwin_wx::ViewWindow*>(m_content); }
  void SetOnGone(std::function<void(DebuggerChild*)> onGone) { m_onGone = std::move(onGone); }

 private:
  std::string m_kind;
  bool m_bForm;
  ::CViewBas* m_view = nullptr;
  wxWindow* m_content = nullptr;
  std::function<void(DebuggerChild*)> m_onGone;
};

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

// Where the main frame first opens: the top left corner of the work area,
// no larger than it; a stored placement, restored later, replaces it.
static wxRect MainFrameFirstRect() {
  const gui::Rect r = gui::FirstFrameRect({0, 0, 1000, 720}, {200, 150});
  return {r.x, r.y, r.w, r.h};
}

// The main frame: menu bar, accelerators, the three tool bars around the
// MDI area (in one row along the top at first; each docks on any edge of
// the area or floats), the guide bar below them and the status bar.
class MainFrame : public wxFrame {
 public:
  explicit MainFrame(QorQntHost& host)
      : wxFrame(nullptr, wxID_ANY, gui::ToWx(FrameText(kStrFrameTitle)), MainFrameFirstRect().GetPosition(),
                MainFrameFirstRect().GetSize()),
        m_host(host),
        m_bars(this) {
    const gui::Language language = gui::CurrentLanguage();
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
  }
  wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override {
    auto* bar = new StatusBar(this, id, style, name);
    bar->SetFieldsCount(number);
    return bar;
  }
  void SetPane(int pane, const char* text) {
    if (text != nullptr && m_status->GetStatusText(pane) != text) m_status->SetStatusText(text, pane);
  }
  wxStatusBar* Status() { return m_status; }
  wxWindow* Bar(FrameBar bar) {
    switch (bar) {
      case FrameBar::kTool: return m_tools[0];
      case FrameBar::kDebug: return m_tools[1];
      case FrameBar::kWindow: return m_tools[2];
      case FrameBar::kPfGuide: return guide;
      case FrameBar::kStatus: return m_status;
    }
    return nullptr;
  }
  // The tool bars are panes of the docking area; the guide bar and the
  // status bar are fixed below it.
  static bool Docking(FrameBar bar) { return bar != FrameBar::kStatus && bar != FrameBar::kPfGuide; }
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
};

QorQntHost::QorQntHost(std::string programPath, std::vector<std::string> arguments)
    : m_strProgramPath(std::move(programPath)), m_arguments(std::move(arguments)) {}

QorQntHost::~QorQntHost() = default;

bool QorQntHost::Start() {
  gui::DisableMenuBarKey();
  // Without its own runtime folder the debugger's windows could not be
  // reached safely by the other programs: it does not start.
  const std::string runtime = gui::RuntimeFolderOrExplain("QorQnt");
  if (runtime.empty()) return false;
  m_desktop = std::make_unique<platform::Desktop>(runtime);
  // One console buffer until a USER window shows it (the first paint of a
  // USER window takes the console over, one restored with the layout too);
  // standard output gets a copy meanwhile.
  TheConsole().m_pUserView = nullptr;
  TheConsole().m_pCopyWithoutUser = &m_console;
  m_app = std::make_unique<CQntApp>(*this);
  m_dbgFrame = std::make_unique<CDebuggerFrame>(
      *m_app, FrameHosts{this, this, this, this, m_desktop.get()});
  // The debugger windows' services: the application, and a form's frame
  // closed after the message that asked for it.
  TheServices().SetHooks([this] { return m_app.get(); }, [this](::CViewBas* view) {
    if (m_frame == nullptr) return;
    m_frame->CallAfter([this, view] {
      if (!m_dbgFrame) return;
      for (CDocBas* doc : m_dbgFrame->Windows().DocumentsTopFirst()) {
        if (doc->view == view) return m_dbgFrame->Windows().CloseWindow(*doc);
      }
    });
  });
  if (!m_app->InitInstance()) {
    m_dbgFrame->Frame().CloseEndpoint();
    m_app->ExitInstance();
    if (m_frame != nullptr) {
      m_bClosing = true;
      m_dbgFrame->Windows().CloseAllWindows();
      m_frame->Destroy();
      m_frame = nullptr;
    }
    m_dbgFrame.reset();
    m_app.reset();
    return false;
  }
  InstallEditCommands();
  InstallWindowMenus();
  m_shell = std::make_unique<gui::AppShell>(*this);
  m_shell->SetWheelArea(m_frame->client);
  m_wheelMark = std::make_unique<dbgwin_wx::WheelMarkController>();
  m_loop.SetAfterCallback([this] {
    if (m_shell) m_shell->WakeIdle();
  });
  m_shell->Start();
  gui::WatchSessionEnd([this] { EndSession(); });
  return true;
}

void QorQntHost::Shutdown() {
  gui::WatchSessionEnd(nullptr);
  m_endRetry.reset();
  m_stopPoll.reset();
  if (m_shell) m_shell->Stop();
  m_wheelMark.reset();
  if (m_app) {
    if (m_app->m_pIo && m_app->m_pIo->Io() != nullptr) m_app->m_pIo->Io()->SetStopNotice(nullptr);
    m_dbgFrame->Frame().CloseEndpoint();
    m_app->ExitInstance();
    m_dbgFrame.reset();
    m_app.reset();
  }
  TheConsole().m_pUserView = nullptr;
  TheConsole().m_pCopyWithoutUser = nullptr;
}

uint32_t QorQntHost::RegisterWindowMessage(std::string_view name) {
  return m_desktop->RegisterWindowMessage(name);
}

namespace {
// How long the start-up waits for the splash's first paint.
constexpr int kSplashPaintMs = 2000;
}  // namespace

void QorQntHost::CreateSplash() {
  if (m_splash != nullptr) return;
  m_splash = new wxFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(360, 140),
                         wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_SIMPLE);
  m_splash->SetBackgroundColour(wxColour(0x00, 0x00, 0x80));
  // Two lines painted on the window itself: it shows for a moment, and
  // controls would cost more to make than the whole picture to draw.
  const std::array<wxString, 2> lines = {gui::ToWx(FrameText(kStrFrameTitle)),
                                         gui::ToWx(FrameText(kStrSplashLine))};
  wxFrame* splash = m_splash;
  m_splash->Bind(wxEVT_PAINT, [splash, lines](wxPaintEvent&) {
    wxPaintDC dc(splash);
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(splash->GetFont());
    const int width = splash->GetClientSize().GetWidth();
    int y = 12;
    for (const wxString& line : lines) {
      const wxSize extent = dc.GetTextExtent(line);
      dc.DrawText(line, (width - extent.GetWidth()) / 2, y);
      y += extent.GetHeight() + 24;
    }
  });
  m_splash->Centre(wxBOTH);
  // The start-up that follows blocks until the event loop runs: the splash
  // is painted now.
  gui::ShowPainted(m_splash, kSplashPaintMs);
}

void QorQntHost::DestroySplash() {
  if (m_splash == nullptr) return;
  m_splash->Destroy();
  m_splash = nullptr;
}

std::unique_ptr<ITargetIo> QorQntHost::CreateTarget(bool emulation, IoHost& host) {
  std::unique_ptr<ITargetIo> target = debugger_front::MakeTarget(emulation, host);
  if (target && target->Io() != nullptr) {
    target->Io()->SetStopNotice([this] {
      m_bStopNoticed.store(true, std::memory_order_release);
      wxWakeUpIdle();  // may be called from any thread
    });
  }
  return target;
}

std::unique_ptr<CExtIf> QorQntHost::CreateExternalInterface(int version) {
  return debugger_front::MakeExternalInterface(version);
}

bool QorQntHost::CreateMainFrame() {
  // FONT_SIZE as it was at the start: FONT changes it for the next one.
  dbgwin_wx::SetWindowFontHeight(m_app->m_pIniInfo->m_nFontSize);
  m_frame = new MainFrame(*this);
  m_frame->client->SetOrderChanged([this] {
    if (m_app) m_app->RebuildViewList();
    ScheduleKindMenu();
  });
  m_frame->Show();
  ShowRecentFiles();
  // The bars' state, the window other programs find, the key table and the
  // saved layout; without a layout the frame stays as made.
  std::string error;
  m_dbgFrame->OnMainFrameCreated(&m_loop, &error);
  m_dbgFrame->Guide().UpdateLabels();
  UpdateStatePanes();
  return true;
}

int QorQntHost::FrameworkIdle(int) {
  if (m_dbgFrame) m_dbgFrame->Guide().UpdateLabels();
  UpdateStatePanes();
  return 0;
}

void QorQntHost::UpdateStatePanes() {
  if (m_frame == nullptr || !m_app || !m_app->m_pIo) return;
  m_frame->SetPane(kPaneRunState, RunStatePaneText(m_app->m_pIo->ReadRunState().run_state));
  m_frame->SetPane(kPaneTraceState, TraceStatePaneText(m_app->m_pIo->TraceState()));
}

void QorQntHost::PostedEventsWaiting() {
  if (m_shell) m_shell->WakeIdle();
}

bool QorQntHost::MouseButtonsDown() {
  if (m_bInputSinceButtons || m_bButtonsDown) {
    m_bInputSinceButtons = false;
    const wxMouseState state = wxGetMouseState();
    m_bButtonsDown = state.LeftIsDown() || state.MiddleIsDown() || state.RightIsDown();
  }
  return m_bButtonsDown;
}

void QorQntHost::PostClose() {
  if (m_frame != nullptr) m_frame->CallAfter([this] {
    if (m_frame != nullptr) m_frame->Close();
  });
}

void QorQntHost::ShowAbout() {
  gui::ShowMessageBox(m_frame, std::string(FrameText(kStrFrameTitle)), "About", gui::kMbOk);
}

void QorQntHost::OpenHelp() {
  if (OpenHelpFile(m_strHelpFile)) return;
  // Failing quietly would look like a help command that does nothing.
  const std::string text =
      FormatMessageText(FrameText(kStrHelpNotOpened), {std::string_view(m_strHelpFile)});
  ::DebugTrace(3, "%s\n", text.c_str());
  gui::ShowMessageBox(m_frame, text, std::string(FrameText(kStrHelpCaption)),
                      gui::kMbOk | gui::kMbIconExclamation);
}

void QorQntHost::ShowFrameMenu() {
  if (m_frame == nullptr || !m_app || m_app->m_bStartupBusy || m_bClosing) return;
  std::unique_ptr<wxMenu> menu(
      gui::BuildMenu(MainMenuPopupRows(kIdCloseAllWindows), gui::CurrentLanguage()));
  ListOpenWindows(*menu);
  m_frame->PopupMenu(menu.get());
}

void QorQntHost::ShowGuideMenu(int key) {
  if (m_frame == nullptr || !m_app || m_app->m_bStartupBusy || m_bClosing) return;
  const PfKeyTable& table = m_dbgFrame->Guide().Table();
  wxMenu menu;
  for (int state = 0; state < kPfStates; ++state) {
    const int entry = state * kPfKeys + key;
    // An empty label shows as the button shows it.
    const std::string& label = table.labels[entry];
    menu.Append(gui::ToolkitId(kPfKeyIdFirst + entry),
                label.empty() ? wxString("     ") : wxString::FromUTF8(label));
  }
  menu.AppendSeparator();
  menu.Append(gui::ToolkitId(kIdPfKeySheet), gui::ToWx(FrameText(kStrSetPfKey)));
  m_frame->PopupMenu(&menu);
}

void QorQntHost::SetStatusText(const std::string& text) {
  if (m_frame != nullptr) m_frame->Status()->SetStatusText(gui::ToWx(text), 0);
}

void QorQntHost::PostFrameCommand(int id) {
  if (m_frame != nullptr) m_frame->CallAfter([this, id] { OnMenu(id); });
}

void QorQntHost::OnMenu(int id) {
  if (!m_app) return;
  if (id == kIdEditSelectAll || id == kIdEditDelete) return RunEditCommand(id);
  if (id >= kIdEditCut && id <= kIdEditPaste) {
    // The toolkit controls' selections reach their models first, and a
    // paste offers what another program copied meanwhile.
    if (dbgwin_wx::ViewWindow* w = ActiveViewWindow()) w->SyncEditState();
    if (id == kIdEditPaste) TakeInClipboard();
  }
  if (id == kIdAppExit) return m_app->OnAppExit();
  if (id == kIdAppAbout) return m_app->OnAppAbout();
  if (id >= kIdHelpFirst && id <= kIdHelpLast) return OpenHelp();
  if (id >= kIdFirstListedWindow && id <= kIdMoreWindows) return ChooseListedWindow(id - kIdFirstListedWindow);
  if (id >= kIdFirstRecentFile && id <= kIdLastRecentFile) {
    const size_t index = static_cast<size_t>(id - kIdFirstRecentFile);
    if (m_recent && index < m_recent->Entries().size()) m_app->OpenDocumentFile(m_recent->Entries()[index]);
    return;
  }
  if (id == kFrameCommandStatusBar) return ShowBar(FrameBar::kStatus, !BarVisible(FrameBar::kStatus));
  if (id >= kPfKeyFirst && id <= kPfKeyLast) return m_app->OnPfKeyCommand(id);
  if (id >= dbgwin::kIdJumpFirst && id <= dbgwin::kIdJumpLast) {
    if (dbgwin::CViewBas* view = TopView()) view->OnFrameCommand(nullptr, id);
    return;
  }
  if (id >= kMenuCommandFirst && id <= kMenuCommandLast) {
    m_app->OnMenuCommand(id);
    // A single step the command made has ended by now: the tool bar's
    // update right after a click sees the target stopped, rather than
    // running for the moment, which cost it two repaints a step.
    FollowRunStart();
  }
}

void QorQntHost::OnUpdateMenu(wxUpdateUIEvent& event) {
  if (!m_app) return;
  const int id = gui::CommandId(event.GetId());
  if (id == kIdEditSelectAll || id == kIdEditDelete) return event.Enable(CanEditCommand(id));
  if (id < kMenuCommandFirst || id > kMenuCommandLast) return;
  // Cut comes first among the Edit items of the menu and the tool bar: one
  // copy of the controls' selections serves the three items of a pass.
  if (id == kIdEditCut) {
    if (dbgwin_wx::ViewWindow* w = ActiveViewWindow()) w->SyncEditState();
  }
  const MenuItemState state = m_app->OnUpdateMenuCommand(id);
  event.Enable(state.enabled);
  if (state.check < 0) return;
  // A command may carry a check mark where its item (a plain one of a
  // pop-up) cannot show one.
  if (auto* menu = dynamic_cast<wxMenu*>(event.GetEventObject())) {
    const wxMenuItem* item = menu->FindItem(event.GetId());
    if (item == nullptr || !item->IsCheckable()) return;
  }
  event.Check(state.check != 0);
}

void QorQntHost::OnFrameClose(wxCloseEvent& event) {
  if (m_bClosing || !m_app) {
    event.Skip();
    return;
  }
  // The frame logic asks, runs the closing sequence and then destroys the
  // frame itself (DestroyMainFrame); a refusal keeps everything open.
  if (!event.CanVeto()) m_dbgFrame->Frame().SetQuietExit(true);
  event.Veto();
  m_dbgFrame->Frame().OnClose();
}

// ---- the Edit commands on the active window

// A clipboard that changed hands since it was read may hold a text, so
// Paste is offered; the paste itself takes it in first.
uint32_t QorQntHost::ClipboardFormats() {
  return ClipboardItemFormats() | (m_bClipboardChanged ? uint32_t{dbgwin::DDF_TEXT} : 0u);
}

void QorQntHost::TakeInClipboard() {
  m_bClipboardChanged = false;
  TakeInSystemClipboard();
}

dbgwin_wx::ViewWindow* QorQntHost::ActiveViewWindow() const {
  if (m_frame == nullptr) return nullptr;
  const std::vector<gui::MdiChild*> children = m_frame->client->ChildrenTopFirst();
  if (children.empty()) return nullptr;
  auto* child = dynamic_cast<DebuggerChild*>(children.front());
  return child != nullptr ? child->ViewWindow() : nullptr;
}

bool QorQntHost::CanEditCommand(int id) const {
  dbgwin_wx::ViewWindow* w = ActiveViewWindow();
  if (w == nullptr || !m_app || m_app->m_bStartupBusy) return false;
  return id == kIdEditSelectAll ? w->CanSelectAll() : w->CanDelete();
}

void QorQntHost::RunEditCommand(int id) {
  if (!CanEditCommand(id)) return;
  dbgwin_wx::ViewWindow* w = ActiveViewWindow();
  if (id == kIdEditSelectAll) {
    w->SelectAll();
  } else {
    w->Delete();
  }
}

// The windows' context menus come from the window menu tables; what
// another program copied is taken in as a menu opens, so Paste's state is
// current.
void QorQntHost::InstallEditCommands() {
  dbgwin_wx::SetMenuSource([this](int menuId) -> wxMenu* {
    const std::span<const gui::MenuRow> rows = WindowMenuRows(menuId);
    if (rows.empty()) return nullptr;
    TakeInClipboard();
    return gui::BuildMenu(rows, gui::CurrentLanguage());
  });
  if (m_frame != nullptr) {
    m_frame->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
      e.Skip();
      TakeInClipboard();
    });
  }
  // Reading the clipboard waits on the toolkit's loop, which must not
  // happen while a window is being made or a command runs: a change is
  // only noted, and taken in when the user opens a menu or pastes.
  // The change is no input to the program: the idle pass that updates the
  // menus and the Paste button is woken for it.
  gui::WatchClipboardChanges([this] {
    m_bClipboardChanged = true;
    ScheduleClipboardIntake();
    if (m_shell) m_shell->WakeIdle();
  });
}

// What another program copied becomes the windows' clipboard item soon
// after, so the PASTE word and a function key see it too: from the main
// loop, between commands. While a dialog's loop runs (a command waits on
// it) the intake is left to the next menu or paste.
void QorQntHost::ScheduleClipboardIntake() {
  if (m_frame == nullptr || m_bIntakePending) return;
  m_bIntakePending = true;
  m_frame->CallAfter([this] {
    m_bIntakePending = false;
    if (!m_bClipboardChanged || m_bClosing || !m_app) return;
    if (wxEventLoopBase::GetActive() != wxTheApp->GetMainLoop()) return;
    TakeInClipboard();
  });
}

// ---- the window menus

// The toolkit builds a menu bar's window when its menus change: the active
// window's menu follows after the event that moved the windows, never from
// inside a menu's own command (its item closing its window).
void QorQntHost::InstallWindowMenus() {
  if (m_frame == nullptr) return;
  m_frame->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
    e.Skip();
    wxMenu* menu = e.GetMenu();
    // Sub-menus were offered with the menu that holds them.
    if (menu == nullptr || menu->GetParent() != nullptr || !m_app || m_app->m_bStartupBusy) return;
    dbgwin::CViewBas* view = TopView();
    if (view == nullptr) return;
    int index = 0;
    if (wxMenuBar* bar = m_frame->GetMenuBar()) {
      for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        if (bar->GetMenu(i) == menu) index = static_cast<int>(i);
    }
    OfferPopups(*menu, *view, index);
  });
  ScheduleKindMenu();
}

// Below the Window menu's items, the open windows, the active one checked:
// "&1 CODE:1" and so on, and past nine the entry that lists them all.
void QorQntHost::ListOpenWindows(wxMenu& menu) {
  for (int i = 0; i <= kListedWindows; ++i) {
    if (wxMenuItem* item = menu.FindChildItem(gui::ToolkitId(kIdFirstListedWindow + i))) menu.Destroy(item);
  }
  const size_t count = menu.GetMenuItemCount();
  if (count > 0 && menu.FindItemByPosition(count - 1)->IsSeparator()) menu.Destroy(menu.FindItemByPosition(count - 1));
  const std::vector<CDocBas*> docs = m_dbgFrame->Windows().DocumentsTopFirst();
  if (docs.empty()) return;
  menu.AppendSeparator();
  for (int i = 0; i < kListedWindows && i < static_cast<int>(docs.size()); ++i) {
    const std::string label = "&" + std::to_string(i + 1) + " " + docs[i]->title;
    menu.AppendCheckItem(gui::ToolkitId(kIdFirstListedWindow + i), gui::ToWx(label))->Check(i == 0);
  }
  if (docs.size() > static_cast<size_t>(kListedWindows)) {
    menu.Append(gui::ToolkitId(kIdMoreWindows), gui::ToWx(FrameText(kStrMoreWindows)));
  }
}

void QorQntHost::ChooseListedWindow(int index) {
  if (!m_dbgFrame || m_app->m_bStartupBusy) return;
  if (index >= kListedWindows) return ShowWindowList();
  const std::vector<CDocBas*> docs = m_dbgFrame->Windows().DocumentsTopFirst();
  if (index < static_cast<int>(docs.size())) BringChildToTop(docs[index]->frame, true);
}

void QorQntHost::SetRegistryKey(const std::string&, int recentFiles) {
  // The per-user store of the program stands in for the registry key.
  const int size = std::clamp(recentFiles, 0, kIdLastRecentFile - kIdFirstRecentFile + 1);
  m_recent = std::make_unique<platform::RecentFileList>(static_cast<size_t>(size));
  m_recent->ReadList(platform::UserStore(kUserStoreName));
  ShowRecentFiles();
}

void QorQntHost::AddRecentFile(const std::string& path) {
  if (!m_recent) return;
  m_recent->Add(path);
  platform::UserStore store(kUserStoreName);
  std::string error;
  if (!m_recent->WriteList(store, &error)) ::DebugTrace(1, "Recent files not saved: %s\n", error.c_str());
  ShowRecentFiles();
}

// Between the File menu's last two separators, or a disabled place holder
// while there are none.
void QorQntHost::ShowRecentFiles() {
  if (m_frame == nullptr || !m_recent || m_frame->GetMenuBar() == nullptr) return;
  wxMenu* file = m_frame->GetMenuBar()->GetMenu(0);
  const size_t size = m_recent->Size();
  gui::ShowRecentFiles(file, kIdFirstRecentFile, size, m_recent->Entries(), 2);
  if (m_recent->Entries().empty() && size > 0) {
    const size_t count = file->GetMenuItemCount();
    file->Insert(count - 2, gui::ToolkitId(kIdFirstRecentFile), gui::ToWx(FrameText(kStrRecentFile)))->Enable(false);
  }
}

void QorQntHost::ScheduleKindMenu() {
  if (m_frame == nullptr || m_bKindMenuPending) return;
  m_bKindMenuPending = true;
  m_frame->CallAfter([this] {
    m_bKindMenuPending = false;
    UpdateKindMenu();
  });
}

void QorQntHost::UpdateKindMenu() {
  if (m_frame == nullptr || m_bClosing) return;
  int templateId = 0;
  const std::vector<gui::MdiChild*> children = m_frame->client->ChildrenTopFirst();
  if (!children.empty()) {
    if (auto* child = dynamic_cast<DebuggerChild*>(children.front())) {
      for (const WindowTemplate& t : WindowTemplateTable()) {
        if (child->Kind() == t.kind) {
          templateId = t.id;
          break;
        }
      }
    }
  }
  m_kindMenu.Show(m_frame->GetMenuBar(), templateId);
  // The menu is laid out as it opens: its list is kept in step beforehand.
  if (wxMenuBar* bar = m_frame->GetMenuBar()) {
    wxMenu* windowMenu = nullptr;
    if (bar->FindItem(gui::ToolkitId(kIdCloseAllWindows), &windowMenu) != nullptr && windowMenu != nullptr)
      ListOpenWindows(*windowMenu);
  }
}

dbgwin::CViewBas* QorQntHost::TopView() const {
  if (!m_app || m_app->m_views.empty()) return nullptr;
  return dynamic_cast<dbgwin::CViewBas*>(m_app->m_views.front());
}

// ---- IUiServices

bool QorQntHost::ShowFileDialog(FileDialogKind kind, const std::string& default_ext,
                                const std::string& filter, std::string& path) {
  return gui::ShowFileDialog(
      m_frame, kind == FileDialogKind::kOpen ? gui::FileDialogMode::kOpen : gui::FileDialogMode::kSaveAs,
      default_ext, filter, path);
}

wxDialog* QorQntHost::MakeMessageDialog(const std::string& text, const std::string& caption,
                                        bool cancel) {
  auto* box = new wxDialog(m_frame, wxID_ANY, gui::ToWx(caption));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(box, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)),
           0, wxALL, 12);
  row->Add(new wxStaticText(box, wxID_ANY, gui::ToWx(text)), 1, wxALL, 12);
  sizer->Add(row, 1, wxEXPAND);
  auto* buttons = new wxStdDialogButtonSizer;
  auto* ok = new wxButton(box, wxID_OK);
  buttons->AddButton(ok);
  if (cancel) buttons->AddButton(new wxButton(box, wxID_CANCEL));
  buttons->AddButton(new wxButton(box, wxID_HELP));
  buttons->Realize();
  sizer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 8);
  box->SetSizerAndFit(sizer);
  // OK is the default button and has the focus when the box opens, so
  // Return closes it (Help stands first in the row and would take it).
  ok->SetDefault();
  box->Bind(wxEVT_INIT_DIALOG, [ok](wxInitDialogEvent& e) {
    e.Skip();
    ok->SetFocus();
  });
  // Help leaves the box open: the manual is read beside it.
  box->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenHelp(); }, wxID_HELP);
  return box;
}

void QorQntHost::ShowErrorDialog(int, const std::string& text, bool modal) {
  const std::string caption(FrameText(kStrErrorCaption));
  wxDialog* box = MakeMessageDialog(text, caption, false);
  if (modal) {
    box->ShowModal();
    box->Destroy();
    return;
  }
  // A modeless box owns itself; several may be open.
  box->Bind(wxEVT_BUTTON, [box](wxCommandEvent&) { box->Destroy(); }, wxID_OK);
  box->Bind(wxEVT_CLOSE_WINDOW, [box](wxCloseEvent&) { box->Destroy(); });
  box->Show();
}

bool QorQntHost::ShowConfirmation(int, const std::string& text) {
  wxDialog* box = MakeMessageDialog(text, std::string(FrameText(kStrConfirmationCaption)), true);
  const bool ok = box->ShowModal() == wxID_OK;
  box->Destroy();
  return ok;
}

void QorQntHost::Beep() { wxBell(); }
bool QorQntHost::PollKeyDown() { return gui::TakePendingKeyPress(); }
void QorQntHost::BeginWaitCursor() { wxBeginBusyCursor(); }
void QorQntHost::EndWaitCursor() {
  if (wxIsBusy()) wxEndBusyCursor();
}

// ---- IMdiHost

gui::MdiChild* QorQntHost::ChildOf(FrameHandle frame) const {
  if (m_frame == nullptr) return nullptr;
  for (gui::MdiChild* child : m_frame->client->ChildrenTopFirst()) {
    if (child == frame) return child;
  }
  return nullptr;
}

OpenedChild QorQntHost::OpenChildFrame(const WindowTemplate& tmpl) {
  if (m_frame == nullptr || m_bClosing) return {};
  gui::MdiClient* client = m_frame->client;
  const int n = static_cast<int>(client->ChildrenTopFirst().size());
  const wxSize area = client->GetClientSize();
  const int step = client->CascadeStep();
  wxRect rect(step * (n % 8), step * (n % 8), std::max(area.x * 3 / 5, 200),
              std::max(area.y * 3 / 5, 120));
  if (tmpl.IsForm()) rect = rect.CentreIn(wxRect(wxPoint(0, 0), area));
  auto* child = new DebuggerChild(client, tmpl.document, rect, tmpl.kind, tmpl.IsForm());
  // The close box is pressed inside the child's own mouse handler: the child
  // goes once that handler has returned.
  child->SetCloseRequest([this](gui::MdiChild* c) {
    if (m_frame != nullptr) m_frame->CallAfter([this, c] { DestroyChildFrame(c); });
  });
  child->SetOnGone([this](DebuggerChild* c) { OnChildGone(c); });
  // The new window takes the keyboard once it is set up, unless another
  // one went on top of it meanwhile (a layout being restored). Till then
  // the window itself holds it: a focus left in the window below would
  // reach it late (when the frame gets the keyboard back, say) and put
  // that window on top again.
  child->SetFocus();
  m_frame->CallAfter([this, child] {
    if (m_frame != nullptr && ChildOf(child) != nullptr && m_frame->client->Active() == child &&
        child->Content() != nullptr)
      child->Content()->SetFocus();
  });
  if (m_app) m_app->m_bRenumberTitles = 1;
  if (m_shell) m_shell->WakeIdle();
  return {child, child->View()};
}

void QorQntHost::OnChildGone(DebuggerChild* child) {
  if (m_dbgFrame) m_dbgFrame->Windows().OnChildFrameClosing(child);
  if (m_app) m_app->m_bRenumberTitles = 1;
}

void QorQntHost::DestroyChildFrame(FrameHandle frame) {
  gui::MdiChild* child = ChildOf(frame);
  if (child == nullptr) return;
  delete child;
}

std::vector<FrameHandle> QorQntHost::ChildFramesTopFirst() {
  std::vector<FrameHandle> out;
  if (m_frame == nullptr) return out;
  for (gui::MdiChild* child : m_frame->client->ChildrenTopFirst()) out.push_back(child);
  return out;
}

void QorQntHost::SetChildTitle(FrameHandle frame, const std::string& title) {
  if (gui::MdiChild* child = ChildOf(frame)) child->SetTitle(wxString::FromUTF8(title));
  // The Window menu lists the titles.
  ScheduleKindMenu();
}

void QorQntHost::BringChildToTop(FrameHandle frame, bool restore) {
  if (gui::MdiChild* child = ChildOf(frame)) m_frame->client->Activate(child, restore);
}

bool QorQntHost::GetChildPlacement(FrameHandle frame, WindowPlacement& placement) {
  gui::MdiChild* child = ChildOf(frame);
  if (child == nullptr) return false;
  placement = ToRecord(child->GetPlacement());
  return true;
}

void QorQntHost::SetChildPlacement(FrameHandle frame, const WindowPlacement& placement) {
  if (gui::MdiChild* child = ChildOf(frame)) child->SetPlacement(FromRecord(placement));
}

void QorQntHost::ShowWindowList() {
  if (m_frame == nullptr || !m_dbgFrame) return;
  std::vector<CDocBas*> docs = m_dbgFrame->Windows().DocumentsTopFirst();
  if (docs.empty()) return;
  wxArrayString titles;
  for (CDocBas* doc : docs) titles.Add(wxString::FromUTF8(doc->title));
  wxSingleChoiceDialog dialog(m_frame, "Select a window", "Windows", titles);
  if (dialog.ShowModal() != wxID_OK) return;
  const int chosen = dialog.GetSelection();
  // The list may have changed while the dialog was up.
  docs = m_dbgFrame->Windows().DocumentsTopFirst();
  if (chosen >= 0 && chosen < static_cast<int>(docs.size())) BringChildToTop(docs[chosen]->frame, true);
}

void QorQntHost::ActivateNextChild() {
  if (m_frame != nullptr) m_frame->client->ActivateNext();
}
void QorQntHost::CascadeChildren() {
  if (m_frame != nullptr) m_frame->client->Cascade();
}
void QorQntHost::TileChildrenHorizontally() {
  if (m_frame != nullptr) m_frame->client->Tile(true);
}
void QorQntHost::ArrangeMinimisedChildren() {
  if (m_frame != nullptr) m_frame->client->ArrangeIcons();
}

// ---- IMainFrameHost

bool QorQntHost::GetFramePlacement(WindowPlacement& placement) {
  if (m_frame == nullptr) return false;
  const wxRect r = m_frame->GetRect();
  placement = WindowPlacement{};
  placement.show = m_frame->IsIconized() ? kShowMinimised
                   : m_frame->IsMaximized() ? kShowMaximised
                                            : kShowNormal;
  placement.normal = {r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1};
  return true;
}

void QorQntHost::SetFramePlacement(const WindowPlacement& placement) {
  if (m_frame == nullptr) return;
  const FrameRect& r = placement.normal;
  m_frame->SetSize(r.left, r.top, std::max(r.Width(), 200), std::max(r.Height(), 150));
  if (placement.show == kShowMaximised) m_frame->Maximize(true);
  if (placement.show == kShowMinimised) m_frame->Iconize(true);
  if (placement.show != kShowHide) m_frame->Show();
}

ScreenArea QorQntHost::Screen() {
  ScreenArea area;
  wxRect all;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetGeometry());
  if (!all.IsEmpty()) area.virtual_screen = {all.x, all.y, all.GetRight() + 1, all.GetBottom() + 1};
  return area;
}

void QorQntHost::MoveFrame(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (m_frame != nullptr) m_frame->SetSize(x, y, width, height);
}

bool QorQntHost::BarVisible(FrameBar bar) {
  return m_frame != nullptr && m_frame->BarShown(bar);
}

void QorQntHost::ShowBar(FrameBar bar, bool show) {
  if (m_frame == nullptr) return;
  m_frame->ShowBar(bar, show);
  if (bar == FrameBar::kPfGuide && m_dbgFrame) m_dbgFrame->Guide().InvalidateLabels();
}

namespace {

// The tool bars, which dock and float; the other bars keep only their
// visibility.
constexpr FrameBar kDockingBars[] = {FrameBar::kTool, FrameBar::kDebug, FrameBar::kWindow};

std::string VisibleKey(int bar) { return "Bar" + std::to_string(kBarIds[bar]); }
std::string PlaceKey(FrameBar bar) {
  return "Bar" + std::to_string(kBarIds[static_cast<int>(bar)]) + "Dock";
}

}  // namespace

// Each bar's visibility under its id, and where each tool bar docks or
// floats ("Bar1060Dock").
void QorQntHost::SaveBarState(const std::string& section) {
  if (m_frame == nullptr) return;
  platform::UserStore store(kUserStoreName);
  std::vector<std::pair<std::string, std::string>> entries;
  for (int bar = 0; bar < kFrameBarCount; ++bar) {
    entries.emplace_back(VisibleKey(bar), BarVisible(static_cast<FrameBar>(bar)) ? "1" : "0");
  }
  for (FrameBar bar : kDockingBars) {
    entries.emplace_back(PlaceKey(bar), gui::FormatDockPlace(m_frame->BarPlace(bar)));
  }
  std::string error;
  if (!store.ReplaceSection(section, entries, &error)) {
    ::DebugTrace(1, "Bar state not saved: %s\n", error.c_str());
  }
}

void QorQntHost::LoadBarState(const std::string& section) {
  if (m_frame == nullptr) return;
  const platform::UserStore store(kUserStoreName);
  // A missing or unreadable entry leaves the bar as it is.
  for (FrameBar bar : kDockingBars) {
    if (auto place = gui::ParseDockPlace(store.GetString(section, PlaceKey(bar)))) {
      m_frame->SetBarPlace(bar, *place);
    }
  }
  m_frame->ApplyBars();
  for (int bar = 0; bar < kFrameBarCount; ++bar) {
    const int shown = store.GetInt(section, VisibleKey(bar), -1);
    if (shown == 0 || shown == 1) ShowBar(static_cast<FrameBar>(bar), shown == 1);
  }
}

bool QorQntHost::MessageBox(const std::string& text, const std::string& caption,
                            MessageBoxKind kind) {
  long style = gui::kMbOk | gui::kMbIconInformation;
  if (kind == MessageBoxKind::kOkExclamation) style = gui::kMbOk | gui::kMbIconExclamation;
  if (kind == MessageBoxKind::kOkCancelQuestion) style = gui::kMbOkCancel | gui::kMbIconQuestion;
  return gui::ShowMessageBox(m_frame, text, caption, style) == gui::kIdOk;
}

void QorQntHost::DestroyMainFrame() {
  if (m_frame == nullptr) return;
  m_bClosing = true;
  // The windows go first, each heard by the window list with its view.
  if (m_dbgFrame) m_dbgFrame->Windows().CloseAllWindows();
  if (m_shell) m_shell->Stop();
  DestroySplash();
  MainFrame* frame = m_frame;
  m_frame = nullptr;
  frame->Destroy();
}

bool QorQntHost::RaiseOtherWindow(platform::WindowHandle) {
  // Window managers refuse focus stealing: the raise is left to the other
  // program, which the caller messages next.
  return false;
}

// ---- IGuideBarHost

void QorQntHost::SetGuideLabels(const std::array<std::string, 10>& labels) {
  if (m_frame != nullptr) m_frame->guide->SetLabels(labels);
}

// The keys and buttons held change only with input to the program, and
// asking the display is a round trip: it is asked again only after input
// arrived (or while a button is still down, whose release may go elsewhere).
HeldModifiers QorQntHost::Modifiers() {
  if (m_bInputSinceKeys) {
    m_bInputSinceKeys = false;
    m_held = {wxGetKeyState(WXK_SHIFT), wxGetKeyState(WXK_CONTROL)};
  }
  return m_held;
}

bool QorQntHost::ShowPfKeySheet(PfKeyTable& table) {
  if (m_frame == nullptr) return false;
  PfKeySheet sheet(m_frame, table);
  if (sheet.ShowModal() != wxID_OK) return false;
  sheet.CopyTo(table);
  return true;
}

// ---- IClipboard

bool QorQntHost::SetText(const std::string& text) { return dbgwin_wx::SystemClipboard().SetText(text); }

std::optional<std::string> QorQntHost::GetText() {
  std::string text;
  if (!dbgwin_wx::SystemClipboard().GetText(text)) return std::nullopt;
  return text;
}

// ---- gui::IShellClient

int QorQntHost::Idle(int count) {
  if (!m_app) return 0;
  if (m_bStopNoticed.exchange(false, std::memory_order_acquire)) OnStopPoll();
  // A start made since the last pass is looked at before the events go
  // out: a single step has ended by now, so its start and its stop reach
  // the windows together and they paint once, not once for each.
  FollowRunStart();
  m_app->DeliverPostedEvents();
  const int more = m_app->OnIdle(count);
  // Starts made by this pass (a batch line); what their stop posted goes
  // out with the next pass, which is asked for.
  FollowRunStart();
  return more != 0 || m_app->PostedEventsPending() ? 1 : 0;
}

namespace {

// How often, and how long after a start, the stop is polled for: a single
// step or a short run ends well inside the span.
constexpr int kStopPollMs = 2;
constexpr std::chrono::milliseconds kStopPollSpan{250};
// How soon the end of the session looks again for a dialog's loop to end.
constexpr int kEndRetryMs = 20;

class CallbackTimer : public wxTimer {
 public:
  explicit CallbackTimer(std::function<void()> notify) : m_notify(std::move(notify)) {}
  void Notify() override { m_notify(); }

 private:
  std::function<void()> m_notify;
};

}  // namespace

void QorQntHost::FollowRunStart() {
  if (!m_app || !m_app->m_pIo || m_bClosing) return;
  const bool stopped = m_app->m_pIo->ReadRunState().Stopped();
  if (!stopped && m_bTargetStopped) {
    m_runStart = std::chrono::steady_clock::now();
    if (!m_stopPoll) m_stopPoll = std::make_unique<CallbackTimer>([this] { OnStopPoll(); });
    // A single step has usually ended already: the first look is at once.
    if (!m_stopPoll->IsRunning()) {
      OnStopPoll();
      return;
    }
  }
  m_bTargetStopped = stopped;
}

void QorQntHost::OnStopPoll() {
  if (!m_app || !m_app->m_pIo || m_bClosing) return;
  m_app->m_pIo->UpdateRunState();
  UpdateStatePanes();
  m_bTargetStopped = m_app->m_pIo->ReadRunState().Stopped();
  if (m_stopPoll && !m_bTargetStopped && std::chrono::steady_clock::now() - m_runStart < kStopPollSpan)
    m_stopPoll->StartOnce(kStopPollMs);
  // What the stop posted goes out with the next idle call.
  if (m_shell) m_shell->WakeIdle();
}

void QorQntHost::EndSession() {
  if (m_frame == nullptr || m_bClosing || !m_dbgFrame) return;
  // A box or sheet waiting for an answer is cancelled; the frame closes once
  // its loop has returned, never from inside it.
  if (wxEventLoopBase::GetActive() != wxTheApp->GetMainLoop()) {
    for (wxWindow* w : wxTopLevelWindows) {
      if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog != nullptr && dialog->IsModal()) {
        dialog->EndModal(wxID_CANCEL);
      }
    }
    if (!m_endRetry) m_endRetry = std::make_unique<CallbackTimer>([this] { EndSession(); });
    m_endRetry->StartOnce(kEndRetryMs);
    return;
  }
  m_dbgFrame->Frame().OnEndSession();
}

int QorQntHost::IdleWaitMs() {
  return m_app && m_app->IdleOnlyWaiting() ? m_app->IdleWaitMs() : 0;
}

void QorQntHost::Timer() {
  if (!m_dbgFrame) return;
  m_dbgFrame->Frame().OnTimer();
  UpdateStatePanes();
}

bool QorQntHost::FilterInput(gui::InputKind kind, int key) {
  m_bInputSinceKeys = true;
  m_bInputSinceButtons = true;
  if (!m_app) return false;
  InputKind k = InputKind::kOther;
  switch (kind) {
    case gui::InputKind::kKeyDown: k = InputKind::kKeyDown; break;
    case gui::InputKind::kKeyUp: k = InputKind::kKeyUp; break;
    case gui::InputKind::kMouseMove: k = InputKind::kMouseMove; break;
    case gui::InputKind::kButtonDown: k = InputKind::kButtonDown; break;
    case gui::InputKind::kButtonUp: k = InputKind::kButtonUp; break;
    case gui::InputKind::kWheel: k = InputKind::kWheel; break;
    case gui::InputKind::kDoubleClick: k = InputKind::kDoubleClick; break;
    default: break;
  }
  return m_app->PreTranslateInput(k, key == WXK_ESCAPE ? kKeyEscape : key);
}

bool QorQntHost::WheelConversion() {
  return m_app && m_app->m_pIniInfo && m_app->m_pIniInfo->m_bUseWheel != 0;
}

bool QorQntHost::MiddleButtonDown(int screenX, int screenY) {
  return WheelConversion() && m_wheelMark && m_wheelMark->OnMiddleButtonDown(screenX, screenY);
}

}  // namespace qorqnt
