// What the application object asks of its host: the GUI front end (or the
// headless host of the tests) supplies the windows, the framework's own
// idle work and registry, and creates the back ends start-up chooses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/session/window_system.h"

class CExtIf;
class IFrameWords;
class IoHost;
class ITargetIo;
class IUiServices;

class IAppHost {
 public:
  virtual ~IAppHost() = default;

  virtual IUiServices& Ui() = 0;
  virtual IWindowSystem& Windows() = 0;

  // A message number shared by every window of the user, by name.
  virtual uint32_t RegisterWindowMessage(std::string_view name) = 0;
  // The program file's full path, and the arguments after the program name.
  virtual std::string ProgramFilePath() = 0;
  virtual std::vector<std::string> CommandLineArguments() = 0;
  // Where the settings go when the INI names no ENV_PATH; empty keeps them
  // beside the program.
  virtual std::string SettingsFolderWithoutEnvPath() { return {}; }

  // The splash window (dialog 11002), shown and painted at once.
  virtual void CreateSplash() = 0;
  virtual void DestroySplash() = 0;
  virtual void SetHelpFilePath(const std::string& path) = 0;
  // The registry key of the framework and its recent-file list.
  virtual void SetRegistryKey(const std::string& key, int recentFiles) = 0;
  // A program file was loaded: it heads the recent-file list (a front end
  // without menus keeps none).
  virtual void AddRecentFile(const std::string& /*path*/) {}
  // The simulator back end when `emulation`, else the hardware one; null
  // when it cannot be made. `host` receives the target's broadcasts.
  virtual std::unique_ptr<ITargetIo> CreateTarget(bool emulation, IoHost& host) = 0;
  // The external-program interface of `version`; null for none.
  virtual std::unique_ptr<CExtIf> CreateExternalInterface(int version) = 0;
  virtual void RegisterDocTemplate(int id) = 0;
  // The main frame from resource 1000, its placement restored, shown and
  // painted; false when it cannot be made.
  virtual bool CreateMainFrame() = 0;
  // The framework's own idle work; nonzero for more.
  virtual int FrameworkIdle(int count) = 0;
  // Called when the first posted event is queued, so the host delivers the
  // queue (DeliverPostedEvents) before its next idle call.
  virtual void PostedEventsWaiting() = 0;

  // Any of the left, middle or right mouse buttons is down.
  virtual bool MouseButtonsDown() = 0;
  // Hands a function-key command to the guide bar.
  virtual void PfKeyCommand(int id) = 0;
  // The main frame's close with its quiet-exit flag set.
  virtual void CloseMainFrameQuietly() = 0;
  virtual void ShowAbout() = 0;

  // Menu state the frame keeps: tool bars 1-3, guide bar, status bar.
  virtual bool BarVisible(int bar) = 0;
  // The main frame's new-window test for a window kind.
  virtual bool CanOpenNewWindow(const std::string& kind) = 0;
  virtual bool HasWindowTemplate(const std::string& name) = 0;
  // The formats of the application's clipboard item.
  virtual uint32_t ClipboardFormats() = 0;

  // What the command families ask of the frame; a host without a frame
  // ignores them.
  // Pane 0 of the main window's status bar.
  virtual void SetStatusText(const std::string&) {}
  // A framework command (help, about) posted to the main window.
  virtual void PostFrameCommand(int) {}
  // The main frame's close with its confirmation.
  virtual void CloseMainFrame() {}
  // Runs the command shell of "!" alone where starting it beside the host
  // would not do (a console sharing its terminal); false: start it as any
  // other program.
  virtual bool RunCommandShell(const std::string& /*shell*/) { return false; }

  // The frame words (KD, WINdow, TOOL, ...) and what the status files do to
  // the windows; null leaves those words untaken.
  virtual IFrameWords* FrameWords() { return nullptr; }
};
