#include "debugger/app/console_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "debugger/app/target_factory.h"
#include "debugger/session/app_strings.h"
#include "debugger/session/command_reference.h"
#include "debugger/session/ext_if.h"
#include "debugger/session/idle_driver.h"
#include "debugger/session/zem_app.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/error_report.h"
#include "debugger/command/menu_ids.h"
#include "debugger/command/string_table.h"
#include "debugger/families/other_command.h"
#include "debugger/session/frame/frame_words.h"
#include "debugger/session/frame/pf_keys.h"
#include "debugger/session/frame/window_templates.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/core/settings/profile.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/tick.h"
#include "platform/user_folders.h"

namespace console_front {

namespace {

// How often the run state is read while the application is busy; the
// windowed front end's timer reads it every 200 ms, a batch run wants its
// waits to end sooner.
constexpr uint32_t kRunStatePollMs = 10;
// The longest sleep while nothing is pending, so a stopping target is seen.
constexpr int kIdlePollMs = 200;
// The menu command of the Esc key's accelerator (CANCEL).
// The key a typed line stands for when it ends a wait for a key.
constexpr int kKeyReturn = 0x0D;
// A terminal that edits lines itself hands over at most this many bytes of
// one line (its line end aside); what was typed beyond them is lost before
// the program reads it. A line that long cannot be told from a cut one.
constexpr size_t kTerminalLineLimit = 4095;
// How much of a refused line its notice shows.
constexpr size_t kRefusedLineShown = 40;

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed output loses only the console copy
    done += static_cast<size_t>(n);
  }
}

// Ctrl+C presses not yet taken; written by the signal handler.
std::atomic<int> g_nInterrupts{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int) { g_nInterrupts.fetch_add(1, std::memory_order_relaxed); }

// The kind a window's title names: "CODE:2" and "code" are CODE windows.
std::string WindowKindOf(const std::string& title) {
  const size_t colon = title.find(':');
  return colon == std::string::npos ? title : title.substr(0, colon);
}

// A typed line that stands for the Esc key: Esc alone, blanks around it
// allowed.
bool IsEscLine(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  const size_t last = line.find_last_not_of(" \t");
  return first != std::string::npos && first == last && line[first] == '\x1b';
}

}  // namespace

bool ConsoleUi::ShowFileDialog(FileDialogKind, const std::string&, const std::string&,
                               std::string&) {
  WriteAll(STDERR_FILENO, "qorqnt-console: a file name is needed; no dialog here\n");
  return false;
}

void ConsoleUi::ShowErrorDialog(int code, const std::string& text, bool) {
  ++errors;
  WriteAll(STDERR_FILENO, "ERROR " + std::to_string(code) + ": " + LineBreaksOf(text) + "\n");
}

bool ConsoleUi::ShowConfirmation(int code, const std::string& text) {
  WriteAll(STDERR_FILENO,
           "CONFIRMATION " + std::to_string(code) + ": " + text + " -- refused (no user)\n");
  return false;
}

void ConsoleUi::ShowInformation(const std::string& text) {
  WriteAll(STDOUT_FILENO, LineBreaksOf(text) + "\n");
}

void StdoutConsole::AppendText(const std::string& text) {
  if (!prompt.empty() && !text.empty()) promptCovered = true;
  WriteAll(STDOUT_FILENO, text);
}

void StdoutConsole::SetCommandLineText(const std::string& text) {
  if (!terminal) return;
  prompt = text;
  promptCovered = false;
  WriteAll(STDOUT_FILENO, text);
}

void StdoutConsole::ShowPromptAgain() {
  // The windowed program keeps its prompt in the command line below the
  // output; a terminal has it where it was written, above the report.
  if (!promptCovered || prompt.empty()) return;
  promptCovered = false;
  WriteAll(STDOUT_FILENO, prompt);
}

int ConsoleFrameWords::Execute(FrameWord word, CDialogCommand& command) {
  if (word == FrameWord::kWindow && command.TokenCount() >= 2) {
    // The forms that arrange, switch auto-popup or keep a layout file work
    // as they do without any window open.
    for (const char* form : {"VGASIZE", "XGASIZE", "NEXT", "PREVIOUS", "CASCADE", "TILE",
                             "ARRANGE", "AUTOPOPUP", "SAVE", "REStore"}) {
      if (command.Match(1, form) != 0) return m_words.Execute(word, command);
    }
    if (command.TokenCount() == 3 && command.Match(1, "CLOSE") != 0 &&
        command.Match(2, "ALL") != 0) {
      return m_words.Execute(word, command);
    }
    // The words that open, close or bring forward a window of a kind do
    // nothing here, as the bars' words do, so that a batch file written for
    // QorQnt runs on; a name that is no window kind is still wrong.
    const bool named = command.TokenCount() == 3 &&
                       (command.Match(1, "NEW") != 0 || command.Match(1, "CLOSE") != 0);
    if (command.TokenCount() == 2 && command.Match(1, "CLOSE") != 0) return 1;
    if (named || (command.TokenCount() == 2 && command.Match(1, "NEW") == 0)) {
      const int at = named ? 2 : 1;
      if (WindowTemplateOfKind(WindowKindOf(command.m_astrTokens[static_cast<size_t>(at)])) != nullptr)
        return 1;
      command.SetParamError(at);
      return 0;
    }
  }
  return m_words.Execute(word, command);
}

std::string ConsoleHost::SettingsFolderWithoutEnvPath() { return platform::ConfigFolder(); }

ConsoleHost::ConsoleHost(std::string programPath, std::vector<std::string> arguments)
    : m_strProgramPath(std::move(programPath)), m_arguments(std::move(arguments)) {}

uint32_t ConsoleHost::RegisterWindowMessage(std::string_view name) {
  // No other window shares the numbers: any two distinct ones do.
  return name == kNotifyMessageName ? 0xC101 : 0xC102;
}

std::unique_ptr<ITargetIo> ConsoleHost::CreateTarget(bool emulation, IoHost& host) {
  return debugger_front::MakeTarget(emulation, host);
}

std::unique_ptr<CExtIf> ConsoleHost::CreateExternalInterface(int version) {
  return debugger_front::MakeExternalInterface(version);
}

void ConsoleHost::PostFrameCommand(int id) {
  switch (id) {
    case kFrameHelp:
    case kFrameHelpIndex:
    case kFrameHelpFinder:
    case kFrameHelpUsing:
    case kFrameContextHelp:
      PrintConsole("%s", CommandWordsText(m_strHelpFile).c_str());
      break;
    case kFrameAbout:
      ShowAbout();
      break;
    default:
      break;
  }
}

void ConsoleHost::ShowAbout() {
  // The program's identification, as the banner shows it.
  m_console.AppendText(IdentificationText());
}

bool ConsoleHost::RunCommandShell(const std::string& shell) {
  // Started beside the console the shell would read the same terminal; it
  // runs in the console's place until it ends. Without a terminal it gets
  // no input: the script's next lines are the console's, not the shell's.
  platform::ProcessOptions options;
  options.argv = {shell};
  options.new_process_group = false;  // Ctrl+C and the terminal are the shell's
  if (m_bPipedInput) options.in = platform::StreamMode::kNull;
  platform::Process process;
  std::string error;
  if (!process.Start(options, &error)) {
    WriteAll(STDERR_FILENO, "qorqnt-console: " + shell + " cannot start: " + error + "\n");
    return true;
  }
  process.Wait(-1);
  // The Ctrl+C presses meant for the shell are not the console's abort key.
  g_nInterrupts.store(0);
  return true;
}

void ConsoleHost::WaitForInput(int ms) {
  if (m_bInputEnded) {
    if (ms > 0) ::usleep(static_cast<useconds_t>(ms) * 1000);
    return;
  }
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (::poll(&fd, 1, ms) <= 0) return;
  char buffer[4096];
  const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    m_bInputEnded = true;
    if (!m_strPartialLine.empty()) QueueInputLine(std::exchange(m_strPartialLine, {}));
    return;
  }
  // Such a terminal gives one line, or the piece before an end-of-file key,
  // per read.
  const size_t piece = static_cast<size_t>(n) - (buffer[n - 1] == '\n' ? 1 : 0);
  if (piece >= kTerminalLineLimit && TerminalEditsLines()) m_bLineCut = true;
  for (ssize_t i = 0; i < n; ++i) {
    const char c = buffer[i];
    if (c == '\n') {
      QueueInputLine(std::exchange(m_strPartialLine, {}));
    } else if (c != '\r') {
      // Past the longest command line only its start is kept: the line is
      // refused at its end, not held whole.
      if (m_strPartialLine.size() <= kLongestCommandLine) {
        m_strPartialLine += c;
      } else {
        m_bLineTooLong = true;
      }
    }
  }
}

bool ConsoleHost::TerminalEditsLines() const {
  termios mode{};
  return !m_bPipedInput && ::tcgetattr(STDIN_FILENO, &mode) == 0 && (mode.c_lflag & ICANON) != 0;
}

void ConsoleHost::QueueInputLine(std::string line) {
  const bool cut = std::exchange(m_bLineCut, false);
  const bool too_long = std::exchange(m_bLineTooLong, false) || line.size() > kLongestCommandLine;
  if (!cut && !too_long && IsEscLine(line)) {
    ++m_nKeyPresses;
  } else {
    m_typed.push_back({std::move(line), cut, too_long});
  }
}

void ConsoleHost::RefuseCutLine(const std::string& line) {
  ++m_nLinesRefused;
  // Its start as the terminal echoed it: control bytes shown as "^" and a
  // letter, not sent to the terminal.
  std::string start;
  for (const char c : line.substr(0, kRefusedLineShown)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      start += '^';
      start += static_cast<char>(u ^ 0x40);
    } else {
      start += c;
    }
  }
  WriteAll(STDERR_FILENO, "qorqnt-console: the line \"" + start +
                              "...\" was not run: the terminal passes at most " +
                              std::to_string(kTerminalLineLimit - 1) +
                              " bytes of a line and lost the rest (a batch file or a pipe "
                              "takes longer lines)\n");
  // The prompt the line was meant for still waits for its line.
  if (!m_console.prompt.empty()) m_console.promptCovered = true;
  m_console.ShowPromptAgain();
}

void ConsoleHost::InstallAbortKey() {
  g_nInterrupts.store(0);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a wait for input ends at once
  ::sigaction(SIGINT, &action, nullptr);
  m_ui.take_key = [this] { return TakeKeyPress(); };
}

void ConsoleHost::RemoveAbortKey() {
  m_ui.take_key = nullptr;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
}

bool ConsoleHost::TakeKeyPress() {
  // An Esc line typed during a long command is read here, ahead of the
  // lines before it that still wait to run.
  WaitForInput(0);
  int pending = g_nInterrupts.load(std::memory_order_relaxed);
  while (pending > 0 &&
         !g_nInterrupts.compare_exchange_weak(pending, pending - 1, std::memory_order_relaxed)) {
  }
  if (pending > 0) return true;
  if (m_nKeyPresses > 0) {
    --m_nKeyPresses;
    return true;
  }
  return false;
}

bool ConsoleHost::KeyPressPending() {
  const uint32_t now = platform::GetTickCount();
  if (now - m_dwLastInputPoll >= kRunStatePollMs) {
    m_dwLastInputPoll = now;
    WaitForInput(0);
  }
  return g_nInterrupts.load(std::memory_order_relaxed) > 0 || m_nKeyPresses > 0;
}

void ConsoleHost::DeliverIdleKeyPress(CZemApp& app) {
  while (TakeKeyPress()) {
    // Once input has ended the key is all that can end the wait for a
    // running target.
    if (m_bInputEnded) m_bStopWaiting = true;
    // As in the windowed program: the key first ends a PAUSE, and Esc goes
    // on to the frame, whose accelerator runs CANCEL.
    if (!app.PreTranslateInput(InputKind::kKeyDown, kKeyEscape))
      app.OnMenuCommand(kIdCancelOperation);
  }
}

void ConsoleHost::TakeTypedLineAsKey(CZemApp& app) {
  // The windowed program consumes the key that ends a PAUSE; a terminal
  // sends lines, so the first line typed is that key (Enter alone
  // included). A script's lines are its commands, never keys.
  if (m_bPipedInput || !app.KeyWaitFlag() || m_typed.empty()) return;
  m_typed.pop_front();
  app.PreTranslateInput(InputKind::kKeyDown, kKeyReturn);
}

int ConsoleHost::ErrorsSoFar() const {
  return TheConsole().m_nErrorsReported + m_ui.errors + m_nLinesRefused;
}

bool ConsoleHost::InputLeft() {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
}

int ConsoleHost::ExitCode(CZemApp&, bool profileWritten) const {
  if (!profileWritten) return kExitProfileNotWritten;
  // A command stopped by the abort key did not do what it was asked.
  if (ErrorsSoFar() > 0 || TheConsole().m_nCommandsAborted > 0 ||
      TheConsole().m_nComparesFailed > 0)
    return kExitCommandError;
  return kExitOk;
}

std::string ConsoleHost::UsageText() {
  return "Usage: qorqnt-console [debugger options] [program]\n"
         "  The debugger without windows, on the simulator unless DRIVER names an adapter.\n"
         "  Commands come from the initial batch file, then from standard input. Input\n"
         "  from a pipe or a file runs as a batch file does: WAIT, PAUSE, DELAY and the\n"
         "  waits after a step or a load hold the next line back, and the first error\n"
         "  ends it; an error at start-up (the program, the initial batch file) does\n"
         "  not. The console ends at\n"
         "  Q, or when input has ended, no batch file runs, the last command has\n"
         "  finished and the target has stopped.\n"
         "  Without ENV_PATH the settings are kept in $XDG_CONFIG_HOME/qentra/QorQnt/.\n"
         "  Ctrl+C, or a line holding only Esc, is the abort key: it stops a long\n"
         "  command, else it cancels the running batch files and step sequence.\n"
         "Exit codes:\n"
         "  0  every command succeeded and the settings were written\n"
         "  1  start-up failed\n"
         "  2  a command reported an error or was aborted, or a typed line was too long\n"
         "     for the terminal (piped input and batch files end at their first error)\n"
         "  3  the profile (settings) could not be written\n";
}

bool ConsoleHost::Finished(CZemApp& app) const {
  if (m_bQuit) return true;
  if (!m_bInputEnded || !m_typed.empty()) return false;
  if (app.m_pBatch && app.m_pBatch->Running()) return false;
  if (app.PostedEventsPending()) return false;
  // A script's last G or step has its result read before the session
  // ends; the abort key gives up the wait and leaves the target to the
  // shut-down.
  return m_bStopWaiting || app.BatchTargetStopped();
}

bool ConsoleHost::StartLineAsBatch(CZemApp& app, const std::string& line) {
  if (!app.m_pBatch) return false;
  if (m_strLineFolder.empty()) {
    std::string base = platform::GetEnvOr("TMPDIR");
    if (base.empty() || base[0] != '/') base = "/tmp";
    std::string folder = base + "/qorqnt-console.XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) return false;
    m_strLineFolder = folder;
  }
  const std::string file = m_strLineFolder + "/input.cmd";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done != text.size()) return false;
  // The file stands in for the pipe: it is the only level, so EX in it
  // replaces only this line and CALL nests under it.
  return app.m_pBatch->Push(false, file, std::vector<std::string>{});
}

void ConsoleHost::RunInputLine(CZemApp& app, const std::string& line) {
  if (m_bPipedInput && StartLineAsBatch(app, line)) return;
  app.ExecuteTypedCommand(line);
}

void ConsoleHost::RemoveLineFolder() {
  if (m_strLineFolder.empty()) return;
  ::unlink((m_strLineFolder + "/input.cmd").c_str());
  ::rmdir(m_strLineFolder.c_str());
  m_strLineFolder.clear();
}

ConsoleHost::~ConsoleHost() = default;

IFrameWords* ConsoleHost::FrameWords() { return m_pConsoleWords.get(); }

void ConsoleHost::SetStatusText(const std::string& text) {
  if (text.empty() || text == LoadStringText(kStrIdleStatus)) {
    m_strLastStatus.clear();
    return;
  }
  if (text == m_strLastStatus) return;
  m_strLastStatus = text;
  m_console.AppendText(text + "\n");
}

void ConsoleHost::MakeFrameWords(CZemApp& app) {
  m_pGuide = std::make_unique<CPfkGuide>(nullptr, nullptr);
  FrameParts parts;
  parts.guide = m_pGuide.get();
  m_pFrameWords = std::make_unique<CFrameWords>(app, parts);
  m_pConsoleWords = std::make_unique<ConsoleFrameWords>(*m_pFrameWords, m_ui);
}

void ConsoleHost::CloseFrame(CZemApp& app) {
  app.PrepareFrameClose();
  if (m_pGuide && app.m_pProfile) m_pGuide->Save(*app.m_pProfile);
}

std::unique_ptr<CZemApp> ConsoleHost::StartApp() {
  TheConsole().m_pUserView = &m_console;
  TheConsole().m_nErrorMode = kErrorModeUser;
  // The windowed programs refuse to start without the runtime folder; the
  // console runs on, and says what it goes without: the turn its INI
  // writes take with the other programs' (and the external interface).
  if (std::string why; platform::RuntimeFolder(&why).empty())
    WriteAll(STDERR_FILENO, "qorqnt-console: the runtime folder cannot be used: " + why +
                                "; INI files are written without waiting for the other programs' "
                                "writes, which one of them may lose\n");
  auto app = std::make_unique<CZemApp>(*this);
  MakeFrameWords(*app);
  if (!app->InitInstance()) {
    app->ExitInstance();
    return nullptr;
  }
  InstallAbortKey();
  m_bPipedInput = ::isatty(STDIN_FILENO) == 0;
  m_console.terminal = !m_bPipedInput;
  // The application clears the console target at start; console text from
  // here on goes to standard output.
  TheConsole().m_pUserView = &m_console;
  if (app->m_pProfile) m_pGuide->Load(*app->m_pProfile);
  return app;
}

void ConsoleHost::PollRunState(CZemApp& app) {
  const uint32_t now = platform::GetTickCount();
  if (app.m_pIo && now - m_dwLastPoll >= kRunStatePollMs) {
    m_dwLastPoll = now;
    app.m_pIo->UpdateRunState();
  }
}

// A script from a pipe ends at its first error, as a batch file does: its
// later lines (a G, a SAVE) would run on a state it did not expect. A
// failed COMPARE with its stop switch set ends the pipe as it ends the
// batch files.
bool ConsoleHost::EndPipeAtFirstError(const StartupCounts& startup) {
  if (!(ErrorsSoFar() - TheConsole().m_nErrorsKeepingBatches > startup.errors ||
        TheConsole().m_nCompareStops > startup.compare_stops))
    return false;
  if (!m_typed.empty() || !m_strPartialLine.empty() || (!m_bInputEnded && InputLeft()))
    WriteAll(STDERR_FILENO,
             "qorqnt-console: the input ends at the first error; the lines after it were not run\n");
  m_typed.clear();
  m_strPartialLine.clear();
  m_bLineTooLong = false;
  m_bInputEnded = true;
  // The lines dropped may be the ones that would have stopped the target
  // (a STOP, a Q): its stop is no longer waited for, and the shut-down
  // stops it.
  m_bStopWaiting = true;
  return true;
}

void ConsoleHost::RunTypedLine(CZemApp& app) {
  // A user types the next line after seeing the last one's result: the
  // target's state is read first, as the frame's timer would have.
  if (app.m_pIo) app.m_pIo->UpdateRunState();
  // A piped line follows the whole of a step count before it, as it
  // follows the wait after a single step: between two of the count's
  // steps the target is neither stopped nor running, and the idle pass
  // issues the next step at once. (A step over a call that runs to its
  // return is running: the line goes in, as during a G.)
  if (m_bPipedInput && app.m_pIo) {
    const RunStateSnapshot state = app.m_pIo->ReadRunState();
    if (state.run_state == kRunBreak && state.step_sequence != 0) return;
  }
  // A line typed behind a prompt is the prompt's line, as in the
  // windowed program's command line.
  TypedLine typed = std::move(m_typed.front());
  m_typed.pop_front();
  if (typed.cut) {
    RefuseCutLine(typed.text);
    return;
  }
  if (typed.too_long) {
    RefuseLongLine(typed.text);
    m_console.ShowPromptAgain();
    return;
  }
  const std::string line = m_console.TakePrompt() + typed.text;
  RunInputLine(app, line);
  m_console.ShowPromptAgain();
}

int ConsoleHost::EndSession(std::unique_ptr<CZemApp> app) {
  RemoveLineFolder();
  RemoveAbortKey();
  CloseFrame(*app);
  app->ExitInstance();
  // The profile is written here rather than when the application goes, so
  // that a failure reaches the exit code.
  const bool profileWritten = !app->m_pProfile || app->m_pProfile->Close();
  const int code = ExitCode(*app, profileWritten);
  app.reset();
  TheConsole().m_pUserView = nullptr;
  return code;
}

int ConsoleHost::Run() {
  std::unique_ptr<CZemApp> app = StartApp();
  if (!app) return kExitStartupFailed;
  IdleDriverHooks hooks;
  hooks.sleep = [&](int ms) {
    WaitForInput(ms);
    PollRunState(*app);
  };
  // A key press ends the idle run, so that a batch file that never ends
  // (one that runs itself with EX) still hears it.
  hooks.stop = [&] {
    PollRunState(*app);
    // No key can come once input has ended: a wait for one (PAUSE, a
    // compare that failed) would never end.
    if (m_bInputEnded && app->KeyWaitFlag()) app->SetKeyWaitFlag(false);
    const bool pending = KeyPressPending();
    // Esc and Ctrl+C go first: they end the wait and cancel the batch files.
    if (!pending) TakeTypedLineAsKey(*app);
    return m_bQuit || pending;
  };
  bool pipeStopped = false;
  StartupCounts startup;
  while (true) {
    RunIdle(*app, hooks);
    DeliverIdleKeyPress(*app);
    if (m_bQuit) break;
    // Input lines wait for the start-up script and for the batch files.
    if (app->m_bStartupBusy || (app->m_pBatch && app->m_pBatch->Running())) continue;
    // What failed before the first input line (the program named on the
    // command line, the initial batch file) was the start-up's: it has been
    // reported, and the input runs as a user would type it next.
    if (!startup.reached) {
      startup.reached = true;
      startup.errors = ErrorsSoFar() - TheConsole().m_nErrorsKeepingBatches;
      startup.compare_stops = TheConsole().m_nCompareStops;
    }
    if (m_bPipedInput && !pipeStopped) pipeStopped = EndPipeAtFirstError(startup);
    if (!m_typed.empty()) {
      RunTypedLine(*app);
      continue;
    }
    if (Finished(*app)) break;
    WaitForInput(kIdlePollMs);
    PollRunState(*app);
  }
  return EndSession(std::move(app));
}

}  // namespace console_front
