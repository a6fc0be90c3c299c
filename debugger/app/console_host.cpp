#include "debugger/app/console_host.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "debugger/core/app/cio_target.h"
#include "debugger/core/app/ext_if.h"
#include "debugger/core/app/idle_driver.h"
#include "debugger/core/app/zem_app.h"
#include "debugger/core/frame/frame_words.h"
#include "debugger/core/frame/pf_keys.h"
#include "debugger/core/settings/profile.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/target/hw/io_x.h"
#include "debugger/target/sim/io_y.h"
#include "platform/tick.h"

namespace console_front {

namespace {

// How often the run state is read while the application is busy; the
// windowed front end's timer reads it every 200 ms, a batch run wants its
// waits to end sooner.
constexpr uint32_t kRunStatePollMs = 10;
// The longest sleep while nothing is pending, so a stopping target is seen.
constexpr int kIdlePollMs = 200;

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed output loses only the console copy
    done += static_cast<size_t>(n);
  }
}

}  // namespace

bool ConsoleUi::ShowFileDialog(FileDialogKind, const std::string&, const std::string&,
                               std::string&) {
  WriteAll(STDERR_FILENO, "qorqnt-console: a file name is needed; no dialog here\n");
  return false;
}

void ConsoleUi::ShowErrorDialog(int code, const std::string& text, bool) {
  ++errors;
  WriteAll(STDERR_FILENO, "ERROR " + std::to_string(code) + ": " + text + "\n");
}

bool ConsoleUi::ShowConfirmation(int code, const std::string& text) {
  WriteAll(STDERR_FILENO,
           "CONFIRMATION " + std::to_string(code) + ": " + text + " -- refused (no user)\n");
  return false;
}

void StdoutConsole::AppendText(const std::string& text) { WriteAll(STDOUT_FILENO, text); }

ConsoleHost::ConsoleHost(std::string programPath, std::vector<std::string> arguments)
    : m_strProgramPath(std::move(programPath)), m_arguments(std::move(arguments)) {}

uint32_t ConsoleHost::RegisterWindowMessage(std::string_view name) {
  // No other window shares the numbers: any two distinct ones do.
  return name == kNotifyMessageName ? 0xC101 : 0xC102;
}

std::unique_ptr<ITargetIo> ConsoleHost::CreateTarget(bool emulation, IoHost& host) {
  CZemApp* app = dynamic_cast<CZemApp*>(&host);
  std::unique_ptr<CIo> io;
  if (emulation) {
    auto sim = std::make_unique<CIoY>();
    sim->SetConsolePrinter([](const std::string& text) { ::PrintConsole("%s", text.c_str()); });
    sim->SetTraceLog(
        [](int level, const std::string& line) { ::DebugTrace(level, "%s", line.c_str()); });
    io = std::move(sim);
  } else {
    // The adapter's library and device come from the settings (DRIVER).
    if (app == nullptr || !app->m_pIniInfo) return nullptr;
    io = MakeHardwareBackEnd(*app->m_pIniInfo);
  }
  io->SetChipTables(&TheChipTables());
  io->SetHost(&host);
  if (app != nullptr) io->SetDefaultProfile(app->m_pProfile.get());
  return std::make_unique<CIoTarget>(std::move(io));
}

std::unique_ptr<CExtIf> ConsoleHost::CreateExternalInterface(int version) {
  CZemApp* app = TheZemApp();
  return app != nullptr ? CreateExtIf(version, *app) : nullptr;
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
    if (!m_strPartialLine.empty()) m_typed.push_back(std::exchange(m_strPartialLine, {}));
    return;
  }
  for (ssize_t i = 0; i < n; ++i) {
    const char c = buffer[i];
    if (c == '\n') {
      m_typed.push_back(std::exchange(m_strPartialLine, {}));
    } else if (c != '\r') {
      m_strPartialLine += c;
    }
  }
}

bool ConsoleHost::Finished(CZemApp& app) const {
  if (m_bQuit) return true;
  if (!m_bInputEnded || !m_typed.empty()) return false;
  if (app.m_pBatch && app.m_pBatch->Running()) return false;
  // A target still running is left to the shut-down: with no input and no
  // batch file nothing could ever stop it from here.
  return !app.PostedEventsPending();
}

ConsoleHost::~ConsoleHost() = default;

IFrameWords* ConsoleHost::FrameWords() { return m_pFrameWords.get(); }

void ConsoleHost::MakeFrameWords(CZemApp& app) {
  m_pGuide = std::make_unique<CPfkGuide>(nullptr, nullptr);
  FrameParts parts;
  parts.guide = m_pGuide.get();
  m_pFrameWords = std::make_unique<CFrameWords>(app, parts);
}

void ConsoleHost::CloseFrame(CZemApp& app) {
  app.PrepareFrameClose();
  if (m_pGuide && app.m_pProfile) m_pGuide->Save(*app.m_pProfile);
}

int ConsoleHost::Run() {
  TheConsole().m_pUserView = &m_console;
  TheConsole().m_nErrorMode = kErrorModeUser;
  auto app = std::make_unique<CZemApp>(*this);
  MakeFrameWords(*app);
  if (!app->InitInstance()) {
    app->ExitInstance();
    return 1;
  }
  // The application clears the console target at start; console text from
  // here on goes to standard output.
  TheConsole().m_pUserView = &m_console;
  if (app->m_pProfile) m_pGuide->Load(*app->m_pProfile);

  auto pollRunState = [&] {
    const uint32_t now = platform::GetTickCount();
    if (app->m_pIo && now - m_dwLastPoll >= kRunStatePollMs) {
      m_dwLastPoll = now;
      app->m_pIo->UpdateRunState();
    }
  };
  IdleDriverHooks hooks;
  hooks.sleep = [&](int ms) {
    WaitForInput(ms);
    pollRunState();
  };
  hooks.stop = [&] {
    pollRunState();
    return m_bQuit;
  };
  while (true) {
    RunIdle(*app, hooks);
    if (!m_typed.empty()) {
      // A user types the next line after seeing the last one's result: the
      // target's state is read first, as the frame's timer would have.
      if (app->m_pIo) app->m_pIo->UpdateRunState();
      app->ExecuteTypedCommand(m_typed.front());
      m_typed.pop_front();
      continue;
    }
    if (Finished(*app)) break;
    WaitForInput(kIdlePollMs);
    pollRunState();
  }
  CloseFrame(*app);
  app->ExitInstance();
  TheConsole().m_pUserView = nullptr;
  return 0;
}

}  // namespace console_front
