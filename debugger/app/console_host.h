// The debugger's console front end: the application object with no windows,
// its console written to standard output and its command line read from
// standard input. It serves batch runs on the simulator (the suite's main job,
// scripted checks). Dialogs have no user to answer them: a file dialog is
// cancelled, a confirmation is refused and an error box is written to standard
// error.
//
// The session ends at Q, or when input has ended, no batch file runs and the
// target has stopped. Input that is not a terminal runs as a batch file does:
// each line is a one-line batch level, so WAIT, PAUSE, DELAY and the waits
// after steps and loads hold the next line back, EX replaces only that line
// and CALL nests under it. Ctrl+C (SIGINT) and a line holding only Esc are the
// abort key: a long command (D, S, F, M, the assembler) stops at its abort
// poll, otherwise the key ends a PAUSE and runs CANCEL, also inside a batch
// file that never ends. Without ENV_PATH the settings go to the configuration
// folder ($XDG_CONFIG_HOME/qentra/QorQnt/), never beside the program.
//
// The frame's words work without windows: KD keeps its key table in the
// profile, ERROR, MENUUI, FONT, WINDOW AUTOPOPUP and the style files work, the
// window and bar forms change nothing. The end is the main frame's close: the
// windows and the program data hear that the frame closes (DUMPMAP files are
// written) and the target takes its software breakpoints out of flash before
// it closes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debugger/session/app_host.h"
#include "debugger/session/external_interface.h"
#include "debugger/session/window_system.h"
#include "debugger/command/console.h"
#include "debugger/command/ui_services.h"
#include "debugger/families/frame_words.h"

class CFrameWords;
class CPfkGuide;
class CZemApp;

namespace console_front {

class ConsoleUi : public IUiServices {
 public:
  bool ShowFileDialog(FileDialogKind kind, const std::string& default_ext,
                      const std::string& filter, std::string& path) override;
  void ShowErrorDialog(int code, const std::string& text, bool modal) override;
  bool ShowConfirmation(int code, const std::string& text) override;
  // A notice on standard output; it counts as no error.
  void ShowInformation(const std::string& text) override;
  void Beep() override {}
  // The abort key: Ctrl+C, or a line holding only Esc, since the last poll.
  bool PollKeyDown() override { return take_key ? take_key() : false; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}

  int errors = 0;  // error boxes shown
  std::function<bool()> take_key;
};

class NoWindows : public IWindowSystem {
 public:
  std::vector<FrameEntry> FramesTopFirst() override { return {}; }
  void RenumberWindowTitles() override {}
  void BringFrameToTop(FrameHandle) override {}
};

// Console text to standard output, as it is written. At a terminal the
// prompt of the line assembler and of memory entry is shown as the windowed
// program's command line shows it, and the next typed line follows it.
class StdoutConsole : public IConsoleTarget {
 public:
  void AppendText(const std::string& text) override;
  void SetCommandLineText(const std::string& text) override;
  // The prompt the typed line completes; empty when none was shown.
  std::string TakePrompt() { return std::exchange(prompt, {}); }
  // Shows the prompt again when output (an error report) came after it.
  void ShowPromptAgain();

  bool terminal = false;  // standard input is a terminal
  std::string prompt;
  bool promptCovered = false;  // output followed the prompt
};

// The frame's words as the console has them: the window forms that open,
// bring up or close a window say plainly that there are no windows here (an
// error, so a batch file stops); every other form goes to the frame words.
class ConsoleFrameWords : public IFrameWords {
 public:
  ConsoleFrameWords(IFrameWords& words, ConsoleUi& ui) : m_words(words), m_ui(ui) {}
  int Execute(FrameWord word, CDialogCommand& command) override;
  void SaveViews(CProfile& profile) override { m_words.SaveViews(profile); }
  void SaveLayout(CProfile& profile) override { m_words.SaveLayout(profile); }
  void RestoreLayout(CProfile& profile) override { m_words.RestoreLayout(profile); }
  void CloseAllWindows() override { m_words.CloseAllWindows(); }

 private:
  IFrameWords& m_words;
  ConsoleUi& m_ui;
};

class ConsoleHost : public IAppHost {
 public:
  ConsoleHost(std::string programPath, std::vector<std::string> arguments);
  ~ConsoleHost() override;

  IUiServices& Ui() override { return m_ui; }
  IWindowSystem& Windows() override { return m_windows; }
  uint32_t RegisterWindowMessage(std::string_view name) override;
  std::string ProgramFilePath() override { return m_strProgramPath; }
  std::vector<std::string> CommandLineArguments() override { return m_arguments; }
  // The user's configuration folder: nothing is written beside the program.
  std::string SettingsFolderWithoutEnvPath() override;
  void CreateSplash() override {}
  void DestroySplash() override {}
  void SetHelpFilePath(const std::string& path) override { m_strHelpFile = path; }
  // Without windows the help words print the command words and where the
  // manual is.
  void PostFrameCommand(int id) override;
  void SetRegistryKey(const std::string&, int) override {}
  // The simulator, or the hardware back end over the library DRIVER names.
  std::unique_ptr<ITargetIo> CreateTarget(bool emulation, IoHost& host) override;
  // Other programs of the user watch and steer the debugger through it.
  std::unique_ptr<CExtIf> CreateExternalInterface(int version) override;
  void RegisterDocTemplate(int) override {}
  bool CreateMainFrame() override { return true; }
  int FrameworkIdle(int) override { return 0; }
  void PostedEventsWaiting() override {}
  bool MouseButtonsDown() override { return false; }
  void PfKeyCommand(int) override {}
  void CloseMainFrameQuietly() override { m_bQuit = true; }
  void ShowAbout() override;
  // The shell gets the console's terminal until it ends.
  bool RunCommandShell(const std::string& shell) override;
  bool BarVisible(int) override { return false; }
  bool CanOpenNewWindow(const std::string&) override { return false; }
  bool HasWindowTemplate(const std::string&) override { return false; }
  uint32_t ClipboardFormats() override { return 0; }
  void CloseMainFrame() override { m_bQuit = true; }
  // The status bar's text (a variable's value from VARVAL, say) is a line
  // of the output; the idle text and an emptied bar say nothing.
  void SetStatusText(const std::string& text) override;
  // The frame's words without windows or bars: KD keeps its table, the
  // switches work, the window and bar forms change nothing.
  IFrameWords* FrameWords() override;

  // Starts the application, runs it until Q, or until standard input has
  // ended, no batch file runs and the target has stopped, and shuts it
  // down. Returns the process exit code (kExit...).
  int Run();

  // Exit codes of the console, lowest first; the highest that applies wins.
  static constexpr int kExitOk = 0;
  static constexpr int kExitStartupFailed = 1;
  static constexpr int kExitCommandError = 2;  // a command reported an error
  static constexpr int kExitProfileNotWritten = 3;
  // The --help text, with the exit codes.
  static std::string UsageText();

 private:
  // The abort key. Ctrl+C (SIGINT) and a typed line holding only Esc count
  // as one key press each; a long command takes it through the abort poll,
  // otherwise it runs the Esc key's command (CANCEL) at the next idle turn.
  void InstallAbortKey();
  void RemoveAbortKey();
  bool TakeKeyPress();
  // A key press waits to be taken; reads what input has come meanwhile, at
  // most every few milliseconds.
  bool KeyPressPending();
  void DeliverIdleKeyPress(CZemApp& app);
  // At a terminal, a line typed while a batch file waits for a key is that
  // key: it ends the wait and is not run.
  void TakeTypedLineAsKey(CZemApp& app);
  // A line read from standard input: a key press or a command line.
  void QueueInputLine(std::string line);
  // Standard input is a terminal that edits lines before handing them over
  // (and so cuts long ones).
  bool TerminalEditsLines() const;
  // A line the terminal cut is not run; the notice says why.
  void RefuseCutLine(const std::string& line);
  // Runs the next input line. From a pipe or a file it runs as a line of a
  // batch file, so its waits (WAIT, PAUSE, DELAY, the pause after a step
  // or a load) hold the next line back as they do in a batch file.
  void RunInputLine(CZemApp& app, const std::string& line);
  bool StartLineAsBatch(CZemApp& app, const std::string& line);
  void RemoveLineFolder();
  // The exit code once the application has shut down.
  int ExitCode(CZemApp& app, bool profileWritten) const;
  // Errors reported on the console and in error boxes since start.
  int ErrorsSoFar() const;
  // Whether standard input holds more to read right now.
  static bool InputLeft();

  // Waits up to `ms` for standard input and queues the lines that came.
  void WaitForInput(int ms);
  bool Finished(CZemApp& app) const;
  void MakeFrameWords(CZemApp& app);
  // The end of the session, as the main frame's close has it: the windows
  // and the program data are told, the target takes its software
  // breakpoints out of flash, and the key table is kept.
  void CloseFrame(CZemApp& app);

  // Run's steps: the application started (null when it failed), the
  // target's state read at the frame timer's rate, the piped input ended
  // at the first error after the start-up's (true when it ended), the next
  // typed line run, and the exit code once the session is closed.
  std::unique_ptr<CZemApp> StartApp();
  void PollRunState(CZemApp& app);
  struct StartupCounts {
    bool reached = false;  // the first input line was reached
    int errors = 0;
    int compare_stops = 0;
  };
  bool EndPipeAtFirstError(const StartupCounts& startup);
  void RunTypedLine(CZemApp& app);
  int EndSession(std::unique_ptr<CZemApp> app);

  std::string m_strProgramPath;
  std::string m_strHelpFile;
  std::vector<std::string> m_arguments;
  ConsoleUi m_ui;
  NoWindows m_windows;
  StdoutConsole m_console;
  bool m_bQuit = false;
  bool m_bInputEnded = false;
  bool m_bPipedInput = false;   // standard input is not a terminal
  bool m_bStopWaiting = false;  // the abort key ended the wait at the end of input
  std::string m_strLineFolder;  // private folder of the one-line batch file
  uint32_t m_dwLastInputPoll = 0;
  std::string m_strPartialLine;
  bool m_bLineCut = false;  // the terminal cut the line being read
  bool m_bLineTooLong = false;  // the line being read is longer than a command line
  struct TypedLine {
    std::string text;
    bool cut = false;  // the terminal lost its end: it is refused, not run
    bool too_long = false;  // longer than a command line (`text` its start): refused
  };
  std::deque<TypedLine> m_typed;
  int m_nLinesRefused = 0;
  uint32_t m_dwLastPoll = 0;
  int m_nKeyPresses = 0;  // Esc lines not yet taken
  std::unique_ptr<CPfkGuide> m_pGuide;
  std::unique_ptr<CFrameWords> m_pFrameWords;
  std::unique_ptr<ConsoleFrameWords> m_pConsoleWords;
  std::string m_strLastStatus;  // the status text last written
};

}  // namespace console_front
