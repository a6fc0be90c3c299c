// CZemApp: the debugger's application object. Exactly one exists, reached
// through TheZemApp(). It owns the long-lived objects of the debugger, runs
// the start-up sequence and the start-up script, drives all background work
// from the idle calls, broadcasts the debugger's events to the windows and
// tears everything down at exit. The GUI (or the headless host) reaches the
// windows, the frame and the back ends through IAppHost.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/session/app_host.h"
#include "debugger/session/batch.h"
#include "debugger/session/external_interface.h"
#include "debugger/session/menu_commands.h"
#include "debugger/session/program_data.h"
#include "debugger/session/target_io.h"
#include "debugger/command/command_environment.h"
#include "debugger/target/io_host.h"
#include "debugger/windows/view_services.h"

class CAssemblerFamily;
class CBatchControl;
class CDebug1Command;
class CDebug2Command;
class CIniInfo;
class COtherCommand;
class CProfile;
struct FamilyContext;
namespace platform {
class Desktop;
}

// The start-up script takes this many idle calls.
inline constexpr int kStartupSteps = 20;
inline constexpr int kAfterSlots = 10;
inline constexpr int kDocTemplateUser = 2000;
inline constexpr const char* kNotifyMessageName = "ZemDebuggerNotifyMessage";
inline constexpr const char* kWheelMessageName = "MSWHEEL_ROLLMSG";
inline constexpr const char* kRegistryKey = "QtmVav\\Zem System";

// Input as the application filters it before the framework sees it.
enum class InputKind {
  kKeyDown,
  kKeyUp,
  kMouseMove,
  kButtonDown,   // left, right or middle
  kButtonUp,
  kWheel,
  kDoubleClick,
  kOther,
};
inline constexpr int kKeyEscape = 0x1B;

class CZemApp : public IBatchHost, public IViewList, public IoHost {
 public:
  explicit CZemApp(IAppHost& host);
  virtual ~CZemApp();
  CZemApp(const CZemApp&) = delete;
  CZemApp& operator=(const CZemApp&) = delete;

  // ---- Life cycle
  // Start-up; false ends the program.
  bool InitInstance();
  // One idle call; nonzero when more idle work is wanted.
  int OnIdle(int count);
  int ExitInstance();
  virtual void RegisterDocTemplates();
  IAppHost& Host() { return m_host; }
  // The first steps of the closing sequence, before the windows and the
  // target go: ZN_FRAME_CLOSING is sent to every window and the program
  // data, the external-program interface closes and the target takes its
  // software breakpoints out of flash.
  void PrepareFrameClose();

  // ---- Commands from the user and the shell, gated while start-up is busy
  void OpenDocumentFile(const std::string& path);
  // A line typed into the USER window's command line.
  void ExecuteTypedCommand(const std::string& text);
  void OnMenuCommand(int id);
  MenuItemState OnUpdateMenuCommand(int id);
  void OnPfKeyCommand(int id);
  // Command text received from another program: queued, and run one per
  // idle call in arrival order. False when the queue is full and the text
  // was dropped; an empty text is nothing to run.
  bool SetExternalCommand(const std::string& text);
  void OnAppExit();
  void OnAppAbout();

  // ---- Input and timers
  // True when the input is consumed (a key ending a key wait).
  bool PreTranslateInput(InputKind kind, int key = 0);
  // The main frame's 200 ms timer.
  void BringFormToTop();
  // True once further ticks without input bring nothing to the top.
  bool FormPopupSettled() const { return !m_bAutoPopup || m_nQuietTicks >= kFormPopupTicks; }

  // ---- Windows and events
  void RebuildViewList();
  // Broadcast to every view but `sender`: sent bottom to top before the
  // call returns, or posted top to bottom and delivered by
  // DeliverPostedEvents.
  void Notify(int code, intptr_t lParam, bool synchronous, CViewBas* sender = nullptr);
  // Delivers the posted events in order, skipping views closed meanwhile;
  // the host calls it before each idle call. Returns how many arrived.
  int DeliverPostedEvents();
  bool PostedEventsPending() const { return !m_posted.empty(); }
  // A view is being destroyed: nothing posted reaches it any more.
  void ViewDestroyed(CViewBas* view);

  // ---- Dispatch
  void SetCommandFamily(CommandFamilySlot slot, ICommandFamily* family);
  int AfterCommand(CDialogCommand& command);
  // Copies AFTER slot `slot` into the pending command.
  void QueueAfterCommand(int slot) override;  // also the target's AFTER slots

  // ---- The idle driver's view of the last idle call
  // True when the last idle call wanted more only because a batch file
  // waits; the driver may then sleep for IdleWaitMs() instead of spinning.
  bool IdleOnlyWaiting() const { return m_bIdleOnlyWaiting; }
  // How long that wait may sleep: the time left of a timed wait, or a short
  // poll interval for waits that end on a state change.
  int IdleWaitMs();
  static constexpr int kWaitPollMs = 10;
  // A long timed wait still sleeps in slices, so a host without an early
  // wake-up stays responsive.
  static constexpr int kWaitSliceMs = 100;

  // ---- IBatchHost
  uint32_t BatchTickCount() override;
  bool BatchFormOpen() override { return m_pFormFrame != nullptr; }
  bool KeyWaitFlag() override { return m_bKeyWait != 0; }
  void SetKeyWaitFlag(bool on) override { m_bKeyWait = on ? 1 : 0; }
  bool BatchTargetStopped() override;
  bool BatchTraceRunning() override;
  void ExecuteBatchLine(const std::string& line) override;
  // ---- IViewList
  std::vector<ICommandView*> ViewsTopFirst() override;
  // ---- IoHost (the target's broadcasts)
  void Broadcast(NotifyCode event, intptr_t lParam) override;
  bool IsInstructionStart(uint32_t address) override;
  // The loaded program's statements, for the run machine's line steps.
  bool GetStatementRange(uint32_t pc, uint32_t& low, uint32_t& high) override;
  bool IsInSourceFile(uint32_t address) override;
  bool ProgramUploadFlag() override;
  void SetStatusText(const std::string& text) override;
  // Waits at most kCopyDataTimeoutMs; nothing is sent before the main
  // frame registered its window (SetMainWindow).
  bool SendCopyData(uintptr_t window, uint64_t kind, std::string_view bytes) override;
  static constexpr int kCopyDataTimeoutMs = 1000;
  // The main frame's window on the user's desktop: the sender of the
  // records the target sends other programs.
  void SetMainWindow(platform::Desktop* desktop, uint32_t handle) {
    m_pDesktop = desktop;
    m_hMainWindow = handle;
  }

  // The tick source of batch waits (milliseconds); the platform's by default.
  void SetTickSource(std::function<uint32_t()> tick) { m_fnTick = std::move(tick); }
  // Called after every program load with the event's comparison code: the
  // break conditions and the breakpoints restore their saved sets (each
  // decides by the code what it restores).
  void SetLoadRestoreHooks(std::function<void(int comparison)> breakConditions,
                           std::function<void(int comparison)> breakpoints);

  // ---- Members, in the object's order
  std::unique_ptr<CIniInfo> m_pIniInfo;
  std::unique_ptr<CProfile> m_pProfile;
  std::unique_ptr<CBatch> m_pBatch;
  std::unique_ptr<IProgramData> m_pPrgData;
  std::unique_ptr<ITargetIo> m_pIo;
  std::unique_ptr<CExtIf> m_pExtIf;
  // The command families and what they reach of the application.
  std::unique_ptr<FamilyContext> m_pFamilyContext;
  std::unique_ptr<CBatchControl> m_pBatchControl;
  std::unique_ptr<COtherCommand> m_pOtherCommand;
  std::unique_ptr<CDebug1Command> m_pDebug1Command;
  std::unique_ptr<CDebug2Command> m_pDebug2Command;
  std::unique_ptr<CAssemblerFamily> m_pAssembler;
  int m_bMenuState = 1;
  std::vector<CViewBas*> m_views;   // Z order, topmost first
  std::vector<DocumentHandle> m_docs;
  int m_nViews = 0;
  std::string m_strExeName;
  std::string m_strExeDir;
  std::string m_strSettingsDir;
  // Set when the settings folder is another user's, or cannot be written
  // (OpenProfile): the note said at start, for the frame to show in a box
  // too. Nothing is saved there then, not even the layout's claim.
  std::string m_strSettingsNote;
  int m_bKeyWait = 0;
  int m_bStartupBusy = 1;
  int m_bAutoPopup = 1;
  // Texts from other programs waiting for the idle loop, the oldest first;
  // at most kMaxExternalCommands, so a flood cannot grow it without bound.
  static constexpr size_t kMaxExternalCommands = 64;
  std::deque<std::string> m_externalCommands;
  // The remembered form window comes forward at the 16th quiet tick.
  static constexpr int kFormPopupTicks = 16;
  int m_nQuietTicks = 0;
  int m_bRenumberTitles = 0;
  int m_nStartupStep = 0;
  uint32_t m_nWheelMessage = 0;
  FrameHandle m_pFormFrame = nullptr;
  std::array<std::string, kAfterSlots> m_strAfter;
  std::string m_strPendingCommand;

  // The registered number of the broadcast message.
  static uint32_t s_nNotifyMessage;

 private:
  struct PostedEvent {
    CViewBas* view;
    int code;
    intptr_t lParam;
  };
  class FamilyAdapter;

  void ConnectCommandEnvironment();
  // Makes the command families once the target exists (zem_families.cpp):
  // COtherCommand always, the target's families and the program object
  // when the back end is a target I/O object.
  void CreateFamilies();
  // Unregisters and deletes them before the target goes.
  void ReleaseFamilies();
  void SetUpPaths();
  void OpenProfile();
  void RunStartupStep(int step);
  void PrintBanner();
  // Runs `+LOAD` / `@EX` / `+load` with a path as one quoted token; a path
  // no token can carry is reported instead.
  void RunWithPath(const char* word, const std::string& path);
  bool ViewAlive(CViewBas* view);

  IAppHost& m_host;
  platform::Desktop* m_pDesktop = nullptr;
  uint32_t m_hMainWindow = 0;
  bool m_bSplash = false;
  bool m_bIdleOnlyWaiting = false;
  std::function<uint32_t()> m_fnTick;
  std::function<void(int)> m_fnRestoreBreakConditions;
  std::function<void(int)> m_fnRestoreBreakpoints;
  std::array<ICommandFamily*, kFamilyCount> m_families{};
  std::vector<std::unique_ptr<FamilyAdapter>> m_ownFamilies;
  std::deque<PostedEvent> m_posted;
};

// The one application object; null before it is made and after it is gone.
CZemApp* TheZemApp();
