/*
 * Runs the debugger application without a GUI, answering its requests from values a test has set
 * and recording what it asked for. Start writes the INI and chip description into a temporary
 * folder, builds the application, installs the ScriptFamily and calls InitInstance. Run adds a
 * batch file, steps through the start-up script and idles until no work is left. The console, echo
 * flag, debug sink, code page and INI environment variable are process-wide, so two
 * HeadlessDebugger objects alive at once would overwrite each other's settings.
 */
#include "debugger/session/tests/headless_host.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "debugger/session/cio_target.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/string_table.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/core/settings/profile.h"
#include "platform/codepage.h"
#include "platform/debug_out.h"
#include "platform/text.h"

namespace headless {

// An exhausted queue and a queued empty string both return false, but only the latter is consumed
// and clears path.
bool HeadlessUi::ShowFileDialog(FileDialogKind, const std::string&, const std::string&,
                                std::string& path) {
  if (file_answers.empty()) return false;
  path = file_answers.front();
  file_answers.pop_front();
  return !path.empty();
}

bool HeadlessUi::PollKeyDown() {
  if (keys == 0) return false;
  --keys;
  return true;
}

// Only the token is upper-cased, so an entry of words in lower case can't match.
int FakeView::OnCommand(CDialogCommand& command) {
  if (command.m_astrTokens.empty()) return 0;
  if (words.count(platform::ToUpperAscii(command.m_astrTokens[0])) == 0) return 0;
  taken.push_back(command.m_strText);
  return 1;
}

bool FakeView::AnswerQuery(int code, std::string& text) {
  auto it = answers.find(code);
  if (it == answers.end()) return false;
  text = it->second;
  return true;
}

// Recording comes first, so whatever on_event sends in turn is logged after the event that caused
// it.
void FakeView::OnNotify(int code, intptr_t lParam) {
  log_.push_back({name_, code, lParam});
  if (on_event) on_event(code, lParam);
}

// The call is recorded even when open_ok makes it fail.
bool FakeTargetIo::Open(int ramRandom, int optionO) {
  calls.push_back("Open(" + std::to_string(ramRandom) + "," + std::to_string(optionO) + ")");
  return open_ok;
}

uint32_t HeadlessHost::RegisterWindowMessage(std::string_view name) {
  return name == kNotifyMessageName ? 0xC101 : 0xC102;
}

// The raw pointer is kept before ownership moves out, so tests can still reach the fake.
// next_target is then null, and a further call returns null unless a test refills it. Once the
// application deletes the target, `target` dangles; calls_at_exit is the way to read its calls
// after that.
std::unique_ptr<ITargetIo> HeadlessHost::CreateTarget(bool emulation, IoHost& host) {
  created_emulation = emulation;
  if (make_target) return make_target(host);
  target = next_target.get();
  return std::move(next_target);
}

std::unique_ptr<CExtIf> HeadlessHost::CreateExternalInterface(int version) {
  events.push_back("external interface " + std::to_string(version));
  return nullptr;
}

int ScriptFamily::OnCommand(CDialogCommand& command) {
  CBatch& batch = *app_.m_pBatch;
  auto take = [&] {
    lines.push_back(command.m_strText);
    return 1;
  };
  // Set before any word is matched, so it also applies to lines this family declines.
  command.m_strDefaultExt = "cmd";
  if (command.Match(0, "STOP") != 0) {
    take();
    batch.WaitAfterCommand();
    return 1;
  }
  // A LOAD without an argument adds nothing to files but is still recorded in lines and still
  // waits.
  if (command.Match(0, "LOAD") != 0 && command.TokenCount() > 1) files.push_back(command.m_astrTokens[1]);
  if (command.Match(0, "LOAD") != 0 || command.Match(0, "RESET") != 0 ||
      command.Match(0, "CPU") != 0) {
    take();
    batch.WaitUntilStopped();
    return 1;
  }
  if (command.Match(0, "MONITOR") != 0) return take();
  if (command.Match(0, "ECHO") != 0) {
    take();
    // Tokens are joined again with single spaces: ECHO two words prints "* two words".
    std::string text = "*";
    for (size_t i = 1; i < command.m_astrTokens.size(); ++i) text += " " + command.m_astrTokens[i];
    ::PrintConsole("%s\n", text.c_str());
    return 1;
  }
  // Returns before take(), so a FAIL line doesn't show up in lines.
  if (command.Match(0, "FAIL") != 0) {
    command.SetParamError(1);
    return 0;
  }
  return 0;
}

// Resets console state an earlier test may have left behind. The sink captures this, so the
// destructor has to remove it.
HeadlessDebugger::HeadlessDebugger() {
  platform::SetDebugOutputSink([this](const std::string& line) { traces.push_back(line); });
  platform::SetAnsiCodePage(1252);
  CConsole& console = TheConsole();
  console.m_bCapture = false;
  console.m_strCapture.clear();
  console.m_pUserView = nullptr;
  console.m_strConsole.clear();
  console.m_strLogFile.clear();
  console.m_nErrorMode = kErrorModeUser;
  g_bShowEcho = 0;
  host.program_path = folder.File("QorQnt");
}

// The application is destroyed while the sink is still set, so its closing traces are recorded.
// Leaving this to member destruction would be too late, because traces is declared after app and
// would be gone first.
HeadlessDebugger::~HeadlessDebugger() {
  script.reset();
  app.reset();
  platform::SetDebugOutputSink({});
  platform::SetAnsiCodePage(0);
  unsetenv("QTMZ71_INI_PATH");
}

bool HeadlessDebugger::Start(const Options& options) {
  std::string zld = folder.Write("chips.zld", options.zld);
  if (!options.profile_file.empty()) {
    std::ifstream in(options.profile_file, std::ios::binary);
    // Copied byte for byte in binary mode; an unreadable source gives an empty profile.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    folder.Write("QorQnt.ZPF", bytes);
  }
  std::string ini = "[DIVAR_ZEM71]\r\nZLD_FILE=" + zld + "\r\n";
  if (!options.emulation) ini += "DRIVER=0," + folder.File("QntIfUSB.so") + "\r\nZCB_ID=ZCB-1234\r\n";
  for (const std::string& line : options.ini_lines) ini += line + "\r\n";
  setenv("QTMZ71_INI_PATH", folder.Write("QTMZ71.INI", ini).c_str(), 1);
  host.arguments = options.arguments;

  // The tick source and script family are installed before InitInstance, so start-up already runs
  // on the fake clock.
  app = make_app ? make_app(host) : std::make_unique<CZemApp>(host);
  if (on_app_made) on_app_made(*app);
  app->SetTickSource([this] { return clock.Now(); });
  script = std::make_unique<ScriptFamily>(*app);
  // The real families take the words they know first.
  app->SetCommandFamily(kFamilyAssembler, script.get());
  TheConsole().m_nErrorMode = kErrorModeUser;
  return app->InitInstance();
}

std::string HeadlessDebugger::Run(const Options& options, const std::string& batch) {
  // Works on a copy, so the caller's options don't gain the INITIAL_BATCH line.
  Options with = options;
  with.ini_lines.push_back("INITIAL_BATCH=" + WriteBatch("initial.cmd", batch));
  if (!Start(with)) return Console();
  RunStartupScript();
  RunUntilIdle();
  return Console();
}

void HeadlessDebugger::RunStartupScript() {
  for (int i = 0; i < kStartupSteps; ++i) {
    app->DeliverPostedEvents();
    app->OnIdle(i);
  }
}

long HeadlessDebugger::RunUntilIdle(long maxCalls) {
  IdleDriverHooks hooks;
  hooks.sleep = [this](int ms) {
    clock.Advance(static_cast<uint32_t>(ms));
    // A real back end runs on its own threads in real time: give them a
    // moment, as the idle loop's sleep does, so a wait for the target ends
    // within the call budget however loaded the machine is.
    if (poll_run_state) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  if (poll_run_state) {
    // The stop hook serves only as a place to poll; returning false keeps it from ending the loop.
    hooks.stop = [this] {
      if (app->m_pIo) app->m_pIo->UpdateRunState();
      return false;
    };
  }
  return RunIdle(*app, hooks, maxCalls);
}

// The lambda runs when the host is asked for a target, so call this before Start. It reads the
// profile through app at that moment, and `made` must still be valid then.
void HeadlessDebugger::UseSimulator(std::function<std::unique_ptr<CIoY>()> make, CIoY** made) {
  host.make_target = [this, make = std::move(make), made](IoHost& io_host) {
    std::unique_ptr<CIoY> io = make ? make() : std::make_unique<CIoY>();
    io->SetChipTables(&TheChipTables());
    io->SetHost(&io_host);
    io->SetDefaultProfile(app->m_pProfile.get());
    if (made != nullptr) *made = io.get();
    return std::make_unique<CIoTarget>(std::move(io));
  };
  poll_run_state = true;
}

std::string HeadlessDebugger::WriteEarlierSessionProfile() {
  const std::string path = folder.File("earlier.zpf");
  CProfile earlier;
  earlier.Open(path, false, true);
  const std::vector<uint8_t> optionBlock(256, 0xFF);
  earlier.SetProfile(CIo::kFingerprintKey, optionBlock.data(), optionBlock.size());
  // A profile that can't be written fails the test here instead of misleading the session that
  // loads it.
  EXPECT_TRUE(earlier.Close());
  return path;
}

std::string HeadlessDebugger::Console() const { return TheConsole().m_strConsole; }

std::string HeadlessDebugger::WriteBatch(const std::string& name, const std::string& text) const {
  return folder.Write(name, text);
}

}  // namespace headless
