// Construction, start-up, exit, input filtering and the gated entry points
// of the application object.
#include "debugger/session/zem_app.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "debugger/session/app_strings.h"
#include "debugger/session/assembler_family.h"
#include "debugger/session/batch_control.h"
#include "debugger/command/command_text.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/error_report.h"
#include "debugger/command/executor.h"
#include "debugger/command/notify_codes.h"
#include "debugger/command/string_table.h"
#include "debugger/families/debug1_command.h"
#include "debugger/families/debug2_command.h"
#include "debugger/families/other_command.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/core/settings/ini_info.h"
#include "debugger/core/settings/profile.h"
#include "debugger/core/settings/settings_trace.h"
#include "platform/debug_out.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/tick.h"
#include "platform/user_folders.h"

namespace {

CZemApp* g_pApp = nullptr;

// Paths handed to the framework are kept to the length Win32 buffers take.
constexpr size_t kMaxPathChars = 259;

}  // namespace

uint32_t CZemApp::s_nNotifyMessage = 0;

CZemApp* TheZemApp() { return g_pApp; }

// A command family the application object itself answers for.
class CZemApp::FamilyAdapter : public ICommandFamily {
 public:
  explicit FamilyAdapter(std::function<int(CDialogCommand&)> fn) : fn_(std::move(fn)) {}
  int OnCommand(CDialogCommand& command) override { return fn_(command); }

 private:
  std::function<int(CDialogCommand&)> fn_;
};

CZemApp::CZemApp(IAppHost& host) : m_host(host), m_fnTick([] { return platform::GetTickCount(); }) {
  g_pApp = this;
  s_nNotifyMessage = m_host.RegisterWindowMessage(kNotifyMessageName);
  m_nWheelMessage = m_host.RegisterWindowMessage(kWheelMessageName);
  // The settings object reads DEBUG_LEVEL as it is made, so the traces of
  // start-up already follow it.
  m_pIniInfo = std::make_unique<CIniInfo>();
  TheConsole().SetDebugLevel(m_pIniInfo->m_nDebugLevel);
  SetSettingsTraceThreshold(m_pIniInfo->m_nDebugLevel);
  // The interface library's trace lines follow the same threshold.
  platform::SetEnv(platform::kTraceLevelVariable, std::to_string(m_pIniInfo->m_nDebugLevel));
  m_pProfile = std::make_unique<CProfile>();
  m_pBatch = std::make_unique<CBatch>(*this);
  m_pPrgData = std::make_unique<CNullProgramData>();
  m_pExtIf = std::make_unique<CExtIf>();
  ConnectCommandEnvironment();
}

CZemApp::~CZemApp() {
  ExitInstance();
  // The default profile is written here, once start-up reached its reset
  // step (the profile asks the start-up step itself).
  if (m_pProfile) {
    m_pProfile->Close();
    // The windows and the console are gone by now: the note goes to the
    // error stream.
    if (!m_pProfile->m_strLockedFolder.empty())
      std::fprintf(stderr, std::string(AppStringText(kStrSettingsLocked)).c_str(),
                   m_pProfile->m_strLockedFolder.c_str());
  }
  CProfile::SetStartupStepSource({});
  SetSettingsTraceSink({});
  CommandEnv() = CommandEnvironment{};
  TheConsole().m_pUserView = nullptr;
  if (g_pApp == this) g_pApp = nullptr;
}

void CZemApp::ConnectCommandEnvironment() {
  CProfile::SetStartupStepSource([this] { return m_nStartupStep; });
  SetSettingsTraceSink([](int level, std::string_view text) {
    ::DebugTrace(level, "%.*s", static_cast<int>(text.size()), text.data());
  });
  auto own = [this](std::function<int(CDialogCommand&)> fn) {
    m_ownFamilies.push_back(std::make_unique<FamilyAdapter>(std::move(fn)));
    return m_ownFamilies.back().get();
  };
  m_families[kFamilyProgramData] =
      own([this](CDialogCommand& c) { return m_pPrgData ? m_pPrgData->Execute(c) : 0; });
  m_families[kFamilyTarget] = own([this](CDialogCommand& c) { return m_pIo ? m_pIo->Command(c) : 0; });
  m_families[kFamilyAfter] = own([this](CDialogCommand& c) { return AfterCommand(c); });

  CommandEnvironment& env = CommandEnv();
  env.ui = &m_host.Ui();
  env.target = m_pIo.get();
  env.memory_kinds = m_pIo.get();
  env.program = m_pPrgData.get();
  env.batch = m_pBatch.get();
  env.views = this;
  env.families = m_families;
  env.settings_folder = m_strSettingsDir;
  env.program_folder = m_strExeDir;
}

void CZemApp::SetCommandFamily(CommandFamilySlot slot, ICommandFamily* family) {
  if (slot < kFamilyOther || slot >= kFamilyCount) return;
  m_families[slot] = family;
  CommandEnv().families[slot] = family;
}

void CZemApp::SetLoadRestoreHooks(std::function<void(int)> breakConditions,
                                  std::function<void(int)> breakpoints) {
  m_fnRestoreBreakConditions = std::move(breakConditions);
  m_fnRestoreBreakpoints = std::move(breakpoints);
}

void CZemApp::SetUpPaths() {
  const platform::PathParts exe = platform::SplitPath(platform::ToSlashes(m_host.ProgramFilePath()));
  m_strExeDir = exe.folder;
  if (!m_strExeDir.empty() && m_strExeDir.back() != '/') m_strExeDir += '/';
  m_strExeName = exe.name;
  const std::string& envPath = m_pIniInfo->m_strEnvPath;
  const std::string base = envPath.empty() ? m_host.SettingsFolderWithoutEnvPath() : envPath;
  if (!base.empty()) {
    m_strSettingsDir = MakeFolderPath(base) + m_strExeName + "/";
  } else if (!m_strExeDir.empty() && !platform::MayWriteIn(m_strExeDir)) {
    // A shared installation: its users cannot write beside the program,
    // so each keeps the settings in a folder of their own, named as
    // ENV_PATH would name it.
    m_strSettingsDir = MakeFolderPath(platform::ConfigFolder()) + m_strExeName + "/";
  } else {
    m_strSettingsDir = m_strExeDir;
  }
  for (std::string& dir : m_pIniInfo->m_saSourceDirs) {
    if (!dir.empty() && dir[0] == '$') dir = m_strExeDir + dir.substr(1);
    if (dir.size() > kMaxPathChars) dir.resize(kMaxPathChars);
  }
  CommandEnv().settings_folder = m_strSettingsDir;
  CommandEnv().program_folder = m_strExeDir;
}

namespace {

// A note for a box: without its line end, and with the reason and the
// outcome on lines of their own, which a box does not fold at this length.
std::string BoxNote(std::string note) {
  while (!note.empty() && note.back() == '\n') note.pop_back();
  const size_t open = note.find(" (");
  const size_t close = note.rfind("): ");
  if (open != std::string::npos && close != std::string::npos && open < close) {
    note.replace(close, 3, "):\n");
    note.replace(open, 2, "\n(");
  }
  return note;
}

}  // namespace

void CZemApp::OpenProfile() {
  const std::string file = m_strSettingsDir + m_strExeName + ".ZPF";
  std::string shown = m_strSettingsDir;
  while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  // A folder another user owns (or may write in) is read but never written:
  // its owner could swap the profile, or plant a link that sends the save
  // elsewhere.
  if (const std::string why = platform::ForeignFolderReason(m_strSettingsDir); !why.empty()) {
    const std::string note = platform::StrPrintf(
        std::string(AppStringText(kStrSettingsForeign)).c_str(), shown.c_str(), why.c_str());
    ::PrintConsole("%s", note.c_str());
    m_strSettingsNote = BoxNote(note);
    m_pProfile->Open(file, true, false);
    return;
  }
  // A new user's ENV_PATH names a folder without the debugger's own folder
  // in it yet: make it, so the settings of this session are kept.
  // Private to the user, as the other programs' settings folders are.
  int unwritable = 0;
  if (!platform::MakeDirectories(m_strSettingsDir, 0700)) {
    // Taken at once: finding the message's text may change errno.
    unwritable = errno;
    ::PrintConsole(std::string(AppStringText(kStrSettingsFolder)).c_str(), m_strSettingsDir.c_str(),
                 std::strerror(unwritable));
  } else if (!platform::MayWriteIn(m_strSettingsDir)) {
    unwritable = errno;
    ::PrintConsole(std::string(AppStringText(kStrSettingsUnwritable)).c_str(), shown.c_str(),
                   std::strerror(unwritable));
  }
  // Said when the session starts, not only when the save fails at its end,
  // after the window has gone.
  if (unwritable != 0) {
    m_strSettingsNote = BoxNote(platform::StrPrintf(std::string(AppStringText(kStrSettingsUnwritable)).c_str(),
                                                    shown.c_str(), std::strerror(unwritable)));
  }
  m_pProfile->Open(file, true, true);
  if (!m_pProfile->m_strBackupFile.empty()) {
    ::PrintConsole(std::string(AppStringText(kStrProfileKept)).c_str(), file.c_str(),
                   m_pProfile->m_strBackupReason.c_str(), m_pProfile->m_strBackupFile.c_str());
  }
}

bool CZemApp::InitInstance() {
  ::DebugTrace(2, "Program Start\n");
  if (!m_bSplash) {
    m_host.CreateSplash();
    m_bSplash = true;
  }
  m_pIniInfo->Load();
  if (!m_pIniInfo->m_strIniProblem.empty()) {
    ::PrintConsole(std::string(AppStringText(kStrIniUnusable)).c_str(),
                   m_pIniInfo->m_strIniProblem.c_str());
  }
  m_pIniInfo->ParseCommandLine(m_host.CommandLineArguments());
  SetUpPaths();

  // The manual is HTML in the tool folder's Manuals/, beside the program.
  std::string help =
      m_strExeDir + "Manuals/" + std::string(AppStringText(kStrHelpBaseName)) + ".html";
  if (help.size() > kMaxPathChars) help.resize(kMaxPathChars);
  m_host.SetHelpFilePath(help);

  // 0x100 and 0x200 replace the do-nothing interface (the host makes it
  // with CreateExtIf); any other version makes nothing and keeps it.
  if (std::unique_ptr<CExtIf> ext = m_host.CreateExternalInterface(m_pIniInfo->m_nZpiVersion)) {
    m_pExtIf = std::move(ext);
  }
  LoadChipDescription(*m_pIniInfo);
  OpenProfile();
  m_host.SetRegistryKey(kRegistryKey, 4);

  m_pIo = m_host.CreateTarget(m_pIniInfo->m_bEmulation != 0, *this);
  CommandEnv().target = m_pIo.get();
  CommandEnv().memory_kinds = m_pIo.get();
  if (!m_pIo || !m_pIo->Open(m_pIniInfo->m_bRamRandom, m_pIniInfo->m_bOptionO)) return false;
  ::DebugTrace(1, "OpenZem() complete successfuly\n");
  CreateFamilies();

  RegisterDocTemplates();
  return m_host.CreateMainFrame();
}

void CZemApp::RegisterDocTemplates() { m_host.RegisterDocTemplate(kDocTemplateUser); }

int CZemApp::ExitInstance() {
  if (m_bSplash) {
    m_host.DestroySplash();
    m_bSplash = false;
  }
  // The interface's service thread reaches the target and may hold its
  // lock: the interface closes and goes before the target does.
  if (m_pExtIf) {
    m_pExtIf->Close();
    m_pExtIf = std::make_unique<CExtIf>();
  }
  ReleaseFamilies();
  if (m_pIo) {
    m_pIo->Close();
    CommandEnv().target = nullptr;
    CommandEnv().memory_kinds = nullptr;
    m_pIo.reset();
    ::DebugTrace(2, "Exit Program\n");
  }
  return 0;
}

void CZemApp::PrepareFrameClose() {
  Notify(ZN_FRAME_CLOSING, 0, true);
  if (m_pExtIf) {
    m_pExtIf->Close();
    m_pExtIf = std::make_unique<CExtIf>();
  }
  if (m_pIo) m_pIo->PrepareClose();
}

void CZemApp::RunWithPath(const char* word, const std::string& path) {
  std::string token;
  if (!QuoteCommandToken(path, token)) {
    // A name no token can carry is refused rather than cut or re-read.
    ReportCommandError(kStrReportFormatParam, kStrInvalidParameter, word, path, 0, 0, 0);
    return;
  }
  ExecuteCommandF("%s %s", word, token.c_str());
}

void CZemApp::OpenDocumentFile(const std::string& path) {
  if (m_bStartupBusy) return;
  RunWithPath("+load", path);
}

void CZemApp::ExecuteTypedCommand(const std::string& text) {
  if (m_bStartupBusy) return;
  ExecuteCommand(text);
}

void CZemApp::OnMenuCommand(int id) {
  if (m_bStartupBusy) return;
  std::string command;
  if (MenuCommandText(MenuCommandString(id), command)) ExecuteCommand(command);
}

void CZemApp::OnPfKeyCommand(int id) {
  if (m_bStartupBusy || id < kPfKeyCommandFirst || id > kPfKeyCommandLast) return;
  m_host.PfKeyCommand(id);
}

MenuItemState CZemApp::OnUpdateMenuCommand(int id) {
  MenuContext c;
  c.menuState = m_bMenuState != 0;
  c.stopped = ReadTargetRunState().Stopped();
  for (int bar = 0; bar < 5; ++bar) c.barVisible[bar] = m_host.BarVisible(bar);
  c.fontSize = m_pIniInfo->m_nFontSize;
  c.autoPopup = m_bAutoPopup != 0;
  if (m_pIo) {
    c.traceState = m_pIo->TraceState();
    c.resetMode = m_pIo->ResetMode();
    c.breakCondition = m_pIo->BreakCondition();
  }
  c.logOpen = !TheConsole().m_strLogFile.empty();
  c.batchRunning = m_pBatch->Running();
  if (!m_views.empty()) {
    CViewBas* top = m_views.front();
    c.viewOpen = true;
    c.canCut = top->CanCut();
    c.canCopy = top->CanCopy();
    c.pasteFormats = top->CanPaste();
  }
  c.clipboardFormats = m_host.ClipboardFormats();
  c.canOpenNewWindow = [this](const std::string& kind) { return m_host.CanOpenNewWindow(kind); };
  c.hasWindowTemplate = [this](const std::string& name) { return m_host.HasWindowTemplate(name); };
  return EvaluateMenuItem(id, c);
}

void CZemApp::OnAppExit() { m_host.CloseMainFrameQuietly(); }

void CZemApp::OnAppAbout() { m_host.ShowAbout(); }

bool CZemApp::PreTranslateInput(InputKind kind, int key) {
  if (kind != InputKind::kDoubleClick && kind != InputKind::kOther) m_nQuietTicks = 0;
  if (m_bKeyWait && kind == InputKind::kKeyDown) {
    m_bKeyWait = 0;
    // Esc also reaches the window, where it cancels what runs.
    return key != kKeyEscape;
  }
  return false;
}

void CZemApp::BringFormToTop() {
  if (!m_bAutoPopup) return;
  if (m_host.MouseButtonsDown()) {
    m_nQuietTicks = 0;
    return;
  }
  if (m_nQuietTicks < kFormPopupTicks) {
    ++m_nQuietTicks;
    if (m_nQuietTicks == kFormPopupTicks && m_pFormFrame != nullptr) m_host.Windows().BringFrameToTop(m_pFormFrame);
  }
}

uint32_t CZemApp::BatchTickCount() { return m_fnTick(); }

bool CZemApp::BatchTargetStopped() { return ReadTargetRunState().Stopped(); }

bool CZemApp::BatchTraceRunning() { return m_pIo && m_pIo->TraceState() == 2; }

void CZemApp::ExecuteBatchLine(const std::string& line) { ExecuteCommand(line); }

std::vector<ICommandView*> CZemApp::ViewsTopFirst() {
  return std::vector<ICommandView*>(m_views.begin(), m_views.end());
}

void CZemApp::Broadcast(NotifyCode event, intptr_t lParam) { Notify(event, lParam, false); }

bool CZemApp::IsInstructionStart(uint32_t address) {
  return m_pPrgData && m_pPrgData->IsInstructionStart(address);
}

bool CZemApp::GetStatementRange(uint32_t pc, uint32_t& low, uint32_t& high) {
  return m_pPrgData && m_pPrgData->GetStatementRange(pc, low, high);
}

bool CZemApp::IsInSourceFile(uint32_t address) {
  return m_pPrgData && m_pPrgData->IsInSourceFile(address);
}

bool CZemApp::ProgramUploadFlag() { return m_pPrgData && m_pPrgData->UploadFlag(); }

void CZemApp::SetStatusText(const std::string& text) { m_host.SetStatusText(text); }

bool CZemApp::SendCopyData(uintptr_t window, uint64_t kind, std::string_view bytes) {
  if (m_pDesktop == nullptr || m_hMainWindow == 0 || window == 0 || window > UINT32_MAX) return false;
  std::string error;
  const auto result = m_pDesktop->SendCopyData(static_cast<platform::WindowHandle>(window), m_hMainWindow,
                                               kind, bytes, kCopyDataTimeoutMs, &error);
  if (!result) ::DebugTrace(2, "Copy data to %08X not delivered: %s\n", static_cast<unsigned>(window), error.c_str());
  return result.has_value();
}
