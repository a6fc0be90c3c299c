// QorQnt, the windowed debugger: the application object of qorqnt-console
// hosted in a main frame with our MDI area, the menus, accelerators and tool
// bars of the resource tables, the status bar with the CPU and trace states,
// the function-key guide bar and the splash window. The frame logic
// (CDebuggerFrame) decides; the host implements the application's services
// (dialogs, splash, status panes) and the frame logic's window layer
// (IMdiHost, IMainFrameHost, IGuideBarHost, IClipboard) over gui/. The
// IAppHost calls, the 200 ms timer, the close box and the idle label update go
// to the frame logic.
//
// qorqnt_host.cpp holds the start-up and exit, the splash, the status panes,
// help, the commands' routing and the frame's close; the qorqnt_host_*.cpp
// files hold the rest, each named by its layer. The splash paints its two
// lines itself before the start-up goes on (gui::ShowPainted). The help
// commands (HELP and its forms, ? alone, the Help menu, the boxes' Help) open
// the manual with xdg-open; when it cannot be started a box names the manual's
// path. The windows' font is FONT_SIZE pixels high as it was at the start (0:
// 12 points); FONT changes it for the next start and says so. Command ids from
// 0x7fff up are mapped into the toolkit's id range (gui::ToolkitId).
//
// The console is one buffer while no USER window is its target, with a copy on
// standard output; the first USER window painted (one restored with the layout
// too) shows the buffer and takes the console, and gives its text back when it
// closes.
#pragma once

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debugger/app/console_host.h"
#include "debugger/app/qorqnt_kind_menu.h"
#include "debugger/session/app_host.h"
#include "debugger/session/help_file.h"
#include "debugger/session/window_system.h"
#include "debugger/command/ui_services.h"
#include "debugger/session/frame/debugger_frame.h"
#include "debugger/session/frame/frame_host.h"
#include "gui/app_shell.h"
#include "gui/wx_event_loop.h"
#include "platform/desktop.h"
#include "platform/user_store.h"

class CZemApp;
class wxDialog;
class wxMenu;
class wxStatusBar;
class wxTimer;
class wxToolBar;

namespace gui {
class MdiChild;
class MdiClient;
}  // namespace gui

namespace dbgwin {
class CViewBas;
}  // namespace dbgwin

namespace dbgwin_wx {
class ViewWindow;
class WheelMarkController;
}  // namespace dbgwin_wx

namespace qorqnt {

class DebuggerChild;
class MainFrame;

class QorQntHost : public IAppHost,
                   public IUiServices,
                   public IMdiHost,
                   public IMainFrameHost,
                   public IGuideBarHost,
                   public IClipboard,
                   public gui::IShellClient {
 public:
  QorQntHost(std::string programPath, std::vector<std::string> arguments);
  ~QorQntHost() override;

  // Start-up; false ends the program.
  bool Start();
  // After the frame is gone: the application's exit.
  void Shutdown();
  void OnFrameClose(wxCloseEvent& event);
  // A menu, accelerator, tool or guide-bar command, by its command id.
  void OnMenu(int id);
  void OnUpdateMenu(wxUpdateUIEvent& event);
  // The context menus of the frame (the Window menu) and of a guide button
  // (its key's four commands and the key sheet), shown at the pointer;
  // nothing while the start-up runs.
  void ShowFrameMenu();
  void ShowGuideMenu(int key);
  // The help commands open the manual with the desktop's viewer; a box
  // names the manual when the viewer cannot be started.
  void OpenHelp();
  // The box that names the manual the viewer did not show.
  void ShowHelpNotOpened();
  CZemApp* App() { return m_app.get(); }
  CDebuggerFrame& Debugger() { return *m_dbgFrame; }

  // ---- IAppHost
  IUiServices& Ui() override { return *this; }
  IWindowSystem& Windows() override { return m_dbgFrame->Windows(); }
  uint32_t RegisterWindowMessage(std::string_view name) override;
  std::string ProgramFilePath() override { return m_strProgramPath; }
  std::vector<std::string> CommandLineArguments() override { return m_arguments; }
  void CreateSplash() override;
  void DestroySplash() override;
  void SetHelpFilePath(const std::string& path) override { m_strHelpFile = path; }
  void SetRegistryKey(const std::string& key, int recentFiles) override;
  void AddRecentFile(const std::string& path) override;
  std::unique_ptr<ITargetIo> CreateTarget(bool emulation, IoHost& host) override;
  std::unique_ptr<CExtIf> CreateExternalInterface(int version) override;
  void RegisterDocTemplate(int id) override { m_dbgFrame->RegisterDocTemplate(id); }
  bool CreateMainFrame() override;
  int FrameworkIdle(int count) override;
  void PostedEventsWaiting() override;
  bool MouseButtonsDown() override;
  void PfKeyCommand(int id) override { m_dbgFrame->PfKeyCommand(id); }
  void CloseMainFrameQuietly() override { m_dbgFrame->CloseMainFrame(true); }
  void ShowAbout() override;
  bool BarVisible(int bar) override { return m_dbgFrame->BarVisible(bar); }
  bool CanOpenNewWindow(const std::string& kind) override {
    return m_dbgFrame->CanOpenNewWindow(kind);
  }
  bool HasWindowTemplate(const std::string& name) override {
    return m_dbgFrame->HasWindowTemplate(name);
  }
  uint32_t ClipboardFormats() override;
  void SetStatusText(const std::string& text) override;
  void PostFrameCommand(int id) override;
  void CloseMainFrame() override { m_dbgFrame->CloseMainFrame(false); }
  IFrameWords* FrameWords() override { return &m_dbgFrame->Words(); }

  // ---- IUiServices
  bool ShowFileDialog(FileDialogKind kind, const std::string& default_ext,
                      const std::string& filter, std::string& path) override;
  void ShowErrorDialog(int code, const std::string& text, bool modal) override;
  bool ShowConfirmation(int code, const std::string& text) override;
  void ShowInformation(const std::string& text) override;
  void Beep() override;
  bool PollKeyDown() override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;

  // ---- IMdiHost
  OpenedChild OpenChildFrame(const WindowTemplate& tmpl) override;
  void DestroyChildFrame(FrameHandle frame) override;
  std::vector<FrameHandle> ChildFramesTopFirst() override;
  void SetChildTitle(FrameHandle frame, const std::string& title) override;
  void BringChildToTop(FrameHandle frame, bool restore) override;
  bool GetChildPlacement(FrameHandle frame, WindowPlacement& placement) override;
  void SetChildPlacement(FrameHandle frame, const WindowPlacement& placement) override;
  void ActivateNextChild() override;
  void CascadeChildren() override;
  void TileChildrenHorizontally() override;
  void ArrangeMinimisedChildren() override;
  void ShowWindowList() override;

  // ---- IMainFrameHost
  bool GetFramePlacement(WindowPlacement& placement) override;
  void SetFramePlacement(const WindowPlacement& placement) override;
  ScreenArea Screen() override;
  void MoveFrame(int32_t x, int32_t y, int32_t width, int32_t height) override;
  bool BarVisible(FrameBar bar) override;
  void ShowBar(FrameBar bar, bool show) override;
  void SaveBarState(const std::string& section) override;
  void LoadBarState(const std::string& section) override;
  void PostClose() override;
  bool MessageBox(const std::string& text, const std::string& caption,
                  MessageBoxKind kind) override;
  void DestroyMainFrame() override;
  bool RaiseOtherWindow(platform::WindowHandle window) override;

  // ---- IGuideBarHost
  void SetGuideLabels(const std::array<std::string, 10>& labels) override;
  HeldModifiers Modifiers() override;
  bool ShowPfKeySheet(PfKeyTable& table) override;

  // ---- IClipboard
  bool SetText(const std::string& text) override;
  std::optional<std::string> GetText() override;

  // ---- gui::IShellClient
  int Idle(int count) override;
  int IdleWaitMs() override;
  bool Timer() override;
  bool IdleAtEveryTick() override;
  bool TimerMayRest() override;
  // An open pane asks for an idle call at every tick of the timer.
  bool PaneRepaintsAtEveryIdleTick() const;
  bool FilterInput(gui::InputKind kind, int key) override;
  // With USE_WHEEL (or option W) the wheel scrolls the window under the
  // cursor by lines and a middle press over a pane starts the wheel mark's
  // pan; without it the toolkit handles both.
  bool WheelConversion() override;
  bool MiddleButtonDown(int screenX, int screenY) override;

 private:
  void UpdateStatePanes();
  // A step or a run just began: its stop is polled for often for a moment,
  // so a step's end shows without waiting for the 200 ms timer; a long run
  // goes back to the timer's polls and keeps the target lock free.
  void FollowRunStart();
  void OnStopPoll();
  // The session ends (SIGTERM, SIGHUP): the frame closes without asking.
  void EndSession();
  // The active debugger window's view window (the Edit menu's target), or null.
  dbgwin_wx::ViewWindow* ActiveViewWindow() const;
  // Select All and Delete of the Edit menu: whether the active window can,
  // and doing it.
  bool CanEditCommand(int id) const;
  void RunEditCommand(int id);
  // The windows' context menus and the clipboard intake.
  void InstallEditCommands();
  // The system clipboard's text into the windows' clipboard item.
  void TakeInClipboard();
  void ScheduleClipboardIntake();
  // The error and confirmation box: the text with OK (and Cancel), and Help,
  // which opens the manual.
  wxDialog* MakeMessageDialog(const std::string& text, const std::string& caption, bool cancel);
  // Where an error box of `size` opens while others are open: offset from
  // the last one by a title bar's height, on the work area, so that none
  // hides another; nothing for the first one.
  std::optional<wxPoint> NextErrorBoxPlace(wxSize size) const;
  // The active window's own menu in the menu bar, kept in step after the
  // windows' order changed; the pop-ups the topmost view fills as they open
  // and its command ids (52000-57000).
  void InstallWindowMenus();
  void ScheduleKindMenu();
  // The Window menu's list of the open windows, made as the menu opens, and
  // its entries: a window to bring to the top, or the list of them all.
  void ListOpenWindows(wxMenu& menu);
  void ChooseListedWindow(int index);
  // The File menu's recent files, above Exit.
  void ShowRecentFiles();
  void UpdateKindMenu();
  // The first view of the application's view list, or null.
  dbgwin::CViewBas* TopView() const;
  gui::MdiChild* ChildOf(FrameHandle frame) const;
  // A debugger window is going, its content still alive.
  void OnChildGone(DebuggerChild* child);

  std::string m_strProgramPath;
  std::string m_strHelpFile;
  HelpViewer m_helpViewer;
  std::vector<std::string> m_arguments;
  console_front::StdoutConsole m_console;
  std::unique_ptr<CZemApp> m_app;
  std::unique_ptr<CDebuggerFrame> m_dbgFrame;
  std::unique_ptr<gui::AppShell> m_shell;
  std::unique_ptr<dbgwin_wx::WheelMarkController> m_wheelMark;
  gui::WxEventLoop m_loop;
  std::unique_ptr<platform::Desktop> m_desktop;
  MainFrame* m_frame = nullptr;
  wxFrame* m_splash = nullptr;
  // The modeless error boxes opened, in their order (gone ones are null).
  std::vector<wxWeakRef<wxDialog>> m_errorBoxes;
  bool m_bClosing = false;
  // The system clipboard changed hands since it was last taken in.
  bool m_bClipboardChanged = true;
  bool m_bIntakePending = false;
  // The stop polls after a start.
  std::unique_ptr<wxTimer> m_stopPoll;
  std::unique_ptr<wxTimer> m_endRetry;
  std::chrono::steady_clock::time_point m_runStart{};
  bool m_bTargetStopped = true;
  // Set by the simulator's run thread when the core stopped: the next idle
  // call polls the run state, so a long run's end shows at once too.
  std::atomic<bool> m_bStopNoticed{false};
  KindMenu m_kindMenu;
  // The recent program files, kept in the per-user store.
  std::unique_ptr<platform::RecentFileList> m_recent;
  bool m_bKindMenuPending = false;
};

}  // namespace qorqnt
