#include "debugger/app/qorqnt_host.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <array>
#include <sstream>

#include "debugger/app/qorqnt_main_frame.h"
#include "debugger/app/qorqnt_resources.h"
#include "debugger/app/qorqnt_services.h"
#include "debugger/app/target_factory.h"
#include "debugger/session/app_strings.h"
#include "debugger/session/help_file.h"
#include "debugger/session/zem_app.h"
#include "debugger/command/console.h"
#include "debugger/command/run_state.h"
#include "debugger/command/string_table.h"
#include "debugger/session/frame/pf_keys.h"
#include "debugger/session/frame/qnt_app.h"
#include "debugger/session/frame/status_texts.h"
#include "debugger/core/settings/ini_info.h"
#include "debugger/target/cio.h"
#include "debugger/windows/code_pane.h"
#include "debugger/windows/mem_pane.h"
#include "debugger/windows/wx/view_windows.h"
#include "debugger/windows/wx/wheel_mark_window.h"
#include "gui/common_dialogs.h"
#include "gui/gtk_stacking.h"
#include "gui/menu_builder.h"
#include "gui/session_end.h"
#include "gui/toolkit_start.h"

namespace qorqnt {

namespace {

// The status bar's panes: the prompt, then the run and trace states.
constexpr int kPaneRunState = 1;
constexpr int kPaneTraceState = 2;

}  // namespace

QorQntHost::QorQntHost(std::string programPath, std::vector<std::string> arguments)
    : m_strProgramPath(std::move(programPath)), m_arguments(std::move(arguments)) {}

QorQntHost::~QorQntHost() = default;

bool QorQntHost::Start() {
  gui::DisableMenuBarKey();
  // Without its own runtime folder the debugger's windows could not be
  // reached safely by the other programs: it does not start.
  const std::string runtime = gui::SessionFolderOrExplain("QorQnt");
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
  gui::ShowFrameLaidOut(*m_frame);
  // A window manager places a frame itself when it maps it: the first place
  // is asked for again once the frame is on the screen.
  gui::MoveOnceMapped(*m_frame, m_frame->GetPosition().x, m_frame->GetPosition().y);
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

bool QorQntHost::MouseButtonsDown() { return m_shell && m_shell->ButtonsDown(); }

void QorQntHost::PostClose() {
  if (m_frame != nullptr) m_frame->CallAfter([this] {
    if (m_frame != nullptr) m_frame->Close();
  });
}

void QorQntHost::ShowAbout() {
  // The banner's identification, each line without the banner's indent.
  std::string text;
  std::istringstream lines(IdentificationText());
  for (std::string line; std::getline(lines, line);) {
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) text += (text.empty() ? "" : "\n") + line.substr(first);
  }
  gui::ShowMessageBox(m_frame, text, "About " + std::string(FrameText(kStrFrameTitle)),
                      gui::kMbOk | gui::kMbIconInformation);
}

void QorQntHost::OpenHelp() {
  // The frame's timer looks at the viewer's outcome (TakeFailure).
  if (!m_helpViewer.Open(m_strHelpFile)) ShowHelpNotOpened();
}

void QorQntHost::ShowHelpNotOpened() {
  // Failing quietly would look like a help command that does nothing.
  const std::string text =
      FormatMessageText(FrameText(kStrHelpNotOpened), {std::string_view(m_strHelpFile)});
  ::DebugTrace(3, "%s\n", text.c_str());
  gui::ShowMessageBox(m_frame, text, std::string(FrameText(kStrHelpCaption)),
                      gui::kMbOk | gui::kMbIconExclamation);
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
  MenuItemState state = m_app->OnUpdateMenuCommand(id);
  // The RAM window's access-flag items show its mode (all stay disabled).
  if (state.check >= 0) {
    if (const auto* ram = dynamic_cast<const dbgwin::CViewMem*>(TopView()); ram != nullptr) {
      if (const int check = ram->AccessFlagMenuCheck(id); check >= 0) state.check = check;
    }
  }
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

}  // namespace qorqnt
