// QorQnt, the windowed debugger: the application object of qorqnt-console
// hosted in a main frame with our MDI area, the menus, accelerators and tool
// bars of the resource tables, the status bar with the CPU and trace states,
// the splash window, and the frame's window endpoint under the class other
// programs look for. The host implements the application's services and the
// frame logic's window layer over gui/.
#pragma once

#include <wx/frame.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "debugger/app/console_host.h"
#include "debugger/core/app/app_host.h"
#include "debugger/core/app/window_system.h"
#include "debugger/core/command/ui_services.h"
#include "debugger/core/frame/frame_host.h"
#include "gui/app_shell.h"
#include "gui/wx_event_loop.h"
#include "platform/desktop.h"

class CZemApp;
class wxStatusBar;
class wxToolBar;

namespace gui {
class MdiChild;
class MdiClient;
}  // namespace gui

namespace qorqnt {

inline constexpr const char* kDebuggerWindowClass = "KiwanVavZemDebuggerClass";
inline constexpr const char* kAsyncMessageName = "KiwanZemAsyncMessage";
// Command text from another program longer than this is refused: no command
// line of the language is this long.
inline constexpr size_t kMaxExternalCommandBytes = 4096;

// The text of a command record (kind 0): the bytes up to the first zero, or
// all of them when there is none. Nullopt when it is too long to be a
// command line.
std::optional<std::string> ExternalCommandText(std::string_view record);

class DebuggerChild;
class MainFrame;
class WindowWords;

class QorQntHost : public IAppHost,
                   public IWindowSystem,
                   public IUiServices,
                   public IMdiHost,
                   public IMainFrameHost,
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
  void OnMenu(int id);
  void OnUpdateMenu(wxUpdateUIEvent& event);
  CZemApp* App() { return m_app.get(); }

  // ---- IAppHost
  IUiServices& Ui() override { return *this; }
  IWindowSystem& Windows() override { return *this; }
  uint32_t RegisterWindowMessage(std::string_view name) override;
  std::string ProgramFilePath() override { return m_strProgramPath; }
  std::vector<std::string> CommandLineArguments() override { return m_arguments; }
  void CreateSplash() override;
  void DestroySplash() override;
  void SetHelpFilePath(const std::string&) override {}
  void SetRegistryKey(const std::string&, int) override {}
  std::unique_ptr<ITargetIo> CreateTarget(bool emulation, IoHost& host) override;
  std::unique_ptr<CExtIf> CreateExternalInterface(int version) override;
  void RegisterDocTemplate(int) override {}
  bool CreateMainFrame() override;
  int FrameworkIdle(int count) override;
  void PostedEventsWaiting() override;
  bool MouseButtonsDown() override;
  void PfKeyCommand(int) override {}
  void CloseMainFrameQuietly() override;
  void ShowAbout() override;
  bool BarVisible(int bar) override;
  bool CanOpenNewWindow(const std::string&) override { return true; }
  bool HasWindowTemplate(const std::string&) override { return true; }
  uint32_t ClipboardFormats() override { return 0; }
  void SetStatusText(const std::string& text) override;
  void PostFrameCommand(int id) override;
  void CloseMainFrame() override;

  // ---- IWindowSystem
  std::vector<FrameEntry> FramesTopFirst() override;
  void RenumberWindowTitles() override;
  void BringFrameToTop(FrameHandle frame) override;

  // ---- IUiServices
  bool ShowFileDialog(FileDialogKind kind, const std::string& default_ext,
                      const std::string& filter, std::string& path) override;
  void ShowErrorDialog(int code, const std::string& text, bool modal) override;
  bool ShowConfirmation(int code, const std::string& text) override;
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
  void ShowWindowList() override {}

  // ---- IMainFrameHost
  bool GetFramePlacement(WindowPlacement& placement) override;
  void SetFramePlacement(const WindowPlacement& placement) override;
  ScreenArea Screen() override;
  void MoveFrame(int32_t x, int32_t y, int32_t width, int32_t height) override;
  bool BarVisible(FrameBar bar) override;
  void ShowBar(FrameBar bar, bool show) override;
  void SaveBarState(const std::string&) override {}
  void LoadBarState(const std::string&) override {}
  void PostClose() override;
  bool MessageBox(const std::string& text, const std::string& caption,
                  MessageBoxKind kind) override;
  void DestroyMainFrame() override;
  bool RaiseOtherWindow(platform::WindowHandle window) override;

  // ---- IClipboard
  bool SetText(const std::string& text) override;
  std::optional<std::string> GetText() override;

  // ---- gui::IShellClient
  int Idle(int count) override;
  int IdleWaitMs() override;
  void Timer() override;
  bool FilterInput(gui::InputKind kind, int key) override;

 private:
  int64_t OnWindowMessage(const platform::WindowMessage& message);
  void UpdateStatePanes();
  gui::MdiChild* ChildOf(FrameHandle frame) const;
  // The child as a debugger window once it is completely made.
  DebuggerChild* ReadyChild(gui::MdiChild* child) const;

  std::string m_strProgramPath;
  std::vector<std::string> m_arguments;
  console_front::StdoutConsole m_console;
  std::unique_ptr<CZemApp> m_app;
  std::unique_ptr<gui::AppShell> m_shell;
  gui::WxEventLoop m_loop;
  std::unique_ptr<platform::Desktop> m_desktop;
  std::unique_ptr<platform::WindowEndpoint> m_endpoint;
  std::unique_ptr<WindowWords> m_windowWords;
  MainFrame* m_frame = nullptr;
  wxFrame* m_splash = nullptr;
  uint32_t m_nAsyncMessage = 0;
  bool m_bQuietExit = false;
  bool m_bClosing = false;
  std::set<const gui::MdiChild*> m_ready;
};

}  // namespace qorqnt
