// The headless host: everything CZemApp needs of a GUI, faked, so the
// debugger core runs end to end in a test. Fake UI services record what
// the user would see, a fake clock drives batch waits, a fake window
// system keeps frames in Z order with recording views, a fake target I/O
// object has a settable run state, and HeadlessDebugger starts the
// application with an INI, a chip description and a profile in a folder
// of its own, runs the start-up script and prints the console.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "debugger/session/idle_driver.h"
#include "debugger/session/zem_app.h"
#include "debugger/command/ui_services.h"
#include "debugger/target/sim/io_y.h"
#include "testing/temp_folder.h"

namespace headless {

class HeadlessUi : public IUiServices {
 public:
  struct Dialog {
    int code;
    std::string text;
  };
  bool ShowFileDialog(FileDialogKind, const std::string&, const std::string&,
                      std::string& path) override;
  void ShowErrorDialog(int code, const std::string& text, bool) override {
    dialogs.push_back({code, text});
  }
  bool ShowConfirmation(int code, const std::string& text) override {
    dialogs.push_back({code, text});
    return confirm;
  }
  void Beep() override { ++beeps; }
  bool PollKeyDown() override;
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}

  std::deque<std::string> file_answers;  // empty string: Cancel
  std::vector<Dialog> dialogs;
  bool confirm = true;
  int keys = 0;
  int beeps = 0;
};

// Milliseconds that move only when told to.
class FakeClock {
 public:
  uint32_t Now() const { return now_; }
  void Advance(uint32_t ms) { now_ += ms; }

 private:
  uint32_t now_ = 1000;
};

// One delivery a recording view saw, in arrival order across all views.
struct EventRecord {
  std::string view;
  int code;
  intptr_t lParam;
  bool operator==(const EventRecord&) const = default;
};

class FakeView : public CViewBas {
 public:
  FakeView(std::string name, std::vector<EventRecord>& log) : name_(std::move(name)), log_(log) {}
  const std::string& Name() const { return name_; }

  int OnCommand(CDialogCommand& command) override;
  bool AnswerQuery(int code, std::string& text) override;
  void OnNotify(int code, intptr_t lParam) override;
  int OnIdle(int) override { return 0; }
  bool CanCut() override { return can_cut; }
  bool CanCopy() override { return can_copy; }
  uint32_t CanPaste() override { return paste_formats; }

  // Words (token 0, upper case) this window takes as its own.
  std::set<std::string> words;
  std::vector<std::string> taken;
  std::map<int, std::string> answers;  // query code -> answer
  // Runs when the view receives an event (after it is recorded).
  std::function<void(int code, intptr_t lParam)> on_event;
  bool can_cut = false;
  bool can_copy = false;
  uint32_t paste_formats = 0;

 private:
  std::string name_;
  std::vector<EventRecord>& log_;
};

class FakeWindowSystem : public IWindowSystem {
 public:
  std::vector<FrameEntry> FramesTopFirst() override { return frames; }
  void RenumberWindowTitles() override { ++renumbers; }
  void BringFrameToTop(FrameHandle frame) override { raised.push_back(frame); }

  std::vector<FrameEntry> frames;  // topmost first
  int renumbers = 0;
  std::vector<FrameHandle> raised;
};

class FakeTargetIo : public ITargetIo {
 public:
  ~FakeTargetIo() override {
    if (calls_at_exit != nullptr) *calls_at_exit = calls;
  }
  RunStateSnapshot ReadRunState() override { return state; }
  bool ReadPc(uint32_t& pc) override {
    pc = 0x8000;
    return true;
  }
  bool UnwindReturnAddress(uint32_t&) override { return false; }
  uint32_t ClassifyAddressRange(uint32_t, uint32_t) override { return 1; }
  bool Open(int ramRandom, int optionO) override;
  void PrepareClose() override { calls.push_back("PrepareClose"); }
  bool BreaksInFlash() override { return breaks_in_flash; }
  void Close() override { calls.push_back("Close"); }
  platform::ReentrantLock& Lock() override { return lock; }
  uint32_t TraceState() override { return trace_state; }
  uint32_t ResetMode() override { return reset_mode; }
  BreakConditionState BreakCondition() override { return bcn; }
  void UpdateRunState() override { ++run_state_polls; }
  int OnIdle() override { return 0; }
  int Command(CDialogCommand&) override { return 0; }
  void UpdateFlashAfterLoad() override { calls.push_back(lock.HeldByCurrentThread() ? "FlashUpdate(locked)" : "FlashUpdate"); }

  RunStateSnapshot state;
  uint32_t trace_state = 0;
  uint32_t reset_mode = 1;
  bool breaks_in_flash = false;
  BreakConditionState bcn;
  bool open_ok = true;
  int run_state_polls = 0;
  std::vector<std::string> calls;
  // Receives `calls` when the application deletes the target.
  std::vector<std::string>* calls_at_exit = nullptr;
  platform::ReentrantLock lock;
};

class HeadlessHost : public IAppHost {
 public:
  IUiServices& Ui() override { return ui; }
  IWindowSystem& Windows() override {
    return window_system != nullptr ? *window_system : windows;
  }
  IFrameWords* FrameWords() override { return frame_words; }
  uint32_t RegisterWindowMessage(std::string_view name) override;
  std::string ProgramFilePath() override { return program_path; }
  std::vector<std::string> CommandLineArguments() override { return arguments; }
  void CreateSplash() override { events.push_back("splash"); splash = true; }
  void DestroySplash() override { events.push_back("splash closed"); splash = false; }
  void SetHelpFilePath(const std::string& path) override { help_path = path; }
  void SetRegistryKey(const std::string& key, int) override { registry_key = key; }
  std::unique_ptr<ITargetIo> CreateTarget(bool emulation, IoHost&) override;
  std::unique_ptr<CExtIf> CreateExternalInterface(int version) override;
  void RegisterDocTemplate(int id) override {
    templates.push_back(id);
    if (on_template) on_template(id);
  }
  bool CreateMainFrame() override { events.push_back("main frame"); return frame_ok; }
  int FrameworkIdle(int) override { return 0; }
  void PostedEventsWaiting() override { ++posted_wakes; }
  bool MouseButtonsDown() override { return mouse_down; }
  void PfKeyCommand(int id) override { pf_keys.push_back(id); }
  void CloseMainFrameQuietly() override { events.push_back("quiet close"); }
  void ShowAbout() override { events.push_back("about"); }
  bool BarVisible(int bar) override { return bar >= 0 && bar < 5 && bars[bar]; }
  bool CanOpenNewWindow(const std::string& kind) override { return kind != "scope"; }
  bool HasWindowTemplate(const std::string& name) override { return name == "user"; }
  uint32_t ClipboardFormats() override { return clipboard_formats; }

  HeadlessUi ui;
  FakeWindowSystem windows;
  // The frame logic under test replaces the fake window system when set.
  IWindowSystem* window_system = nullptr;
  IFrameWords* frame_words = nullptr;
  std::function<void(int id)> on_template;
  std::string program_path = "/opt/qentra/QorQnt";
  std::vector<std::string> arguments;
  std::vector<std::string> events;
  bool splash = false;
  bool frame_ok = true;
  bool mouse_down = false;
  bool bars[5] = {true, true, false, true, true};
  uint32_t clipboard_formats = 0;
  std::string help_path, registry_key;
  std::vector<int> templates, pf_keys;
  int posted_wakes = 0;
  // The target the next CreateTarget hands out (made on first use).
  std::unique_ptr<FakeTargetIo> next_target = std::make_unique<FakeTargetIo>();
  // When set, CreateTarget hands out what this makes instead (a real back
  // end); `target` then stays null.
  std::function<std::unique_ptr<ITargetIo>(IoHost& host)> make_target;
  FakeTargetIo* target = nullptr;
  bool created_emulation = false;
};

// The target words the start-up script and the batch tests use on the fake
// target, standing in for the target's command families (the batch words
// are the real COtherCommand's): records every line it takes, takes STOP
// (the short wait after it), LOAD, RESET and CPU (each of which makes a
// running batch file wait for the stop), MONITOR, ECHO (prints its
// arguments) and FAIL (an invalid parameter).
class ScriptFamily : public ICommandFamily {
 public:
  explicit ScriptFamily(CZemApp& app) : app_(app) {}
  int OnCommand(CDialogCommand& command) override;
  std::vector<std::string> lines;  // the expanded text of every line taken
  std::vector<std::string> files;  // token 1 of every LOAD line

 private:
  CZemApp& app_;
};

// A debugger started headless in a folder of its own.
class HeadlessDebugger {
 public:
  struct Options {
    Options() = default;
    Options(std::vector<std::string> ini, std::vector<std::string> args = {})
        : ini_lines(std::move(ini)), arguments(std::move(args)) {}
    std::vector<std::string> ini_lines;     // keys of DIVAR_ZEM71
    std::vector<std::string> arguments;     // the command line
    bool emulation = true;
    // The chip description's text (ZLD_FILE names it).
    std::string zld = "A:TQ710001\nB:D710001\nD:400\nZ:\n";
    // Copied into the folder as the default profile ("QorQnt.ZPF") when given.
    std::string profile_file;
  };
  HeadlessDebugger();
  ~HeadlessDebugger();

  // Writes the INI (pointing at a chip description in the folder) and
  // makes the application; InitInstance runs with Start.
  bool Start(const Options& options);
  // Starts, runs the start-up script with `batch` as the initial batch
  // file until the debugger is idle, and returns the console.
  std::string Run(const Options& options, const std::string& batch);
  // The 20 idle calls of the start-up script.
  void RunStartupScript();
  // Idle calls until the application wants no more (waits advance the fake
  // clock instead of sleeping); returns the number of calls.
  long RunUntilIdle(long maxCalls = 100000);
  std::string Console() const;
  // Writes a batch file into the folder and returns its path.
  std::string WriteBatch(const std::string& name, const std::string& text) const;

  // Runs the debugger on a simulator back end, wired as the application
  // wires it, with the run state polled; `make` gives the back end (a plain
  // CIoY when empty) and `made` receives it.
  void UseSimulator(std::function<std::unique_ptr<CIoY>()> make = {}, CIoY** made = nullptr);
  // A default profile of an earlier session with the simulated target: the
  // option block it saw last is on record, so the target's memory counts as
  // known from the open on. Returns the file, for Options::profile_file.
  std::string WriteEarlierSessionProfile();

  testing_support::TempFolder folder;
  HeadlessHost host;
  // Makes the application (a CZemApp when empty) before InitInstance.
  std::function<std::unique_ptr<CZemApp>(IAppHost& host)> make_app;
  // Runs once the application exists, before InitInstance.
  std::function<void(CZemApp& app)> on_app_made;
  FakeClock clock;
  std::unique_ptr<CZemApp> app;
  std::unique_ptr<ScriptFamily> script;
  std::vector<std::string> traces;
  // RunUntilIdle polls the target's run state before each idle call, as the
  // main frame's timer does (real back ends leave RESET and runs end there).
  bool poll_run_state = false;
};

}  // namespace headless
