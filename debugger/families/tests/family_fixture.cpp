#include "debugger/families/tests/family_fixture.h"

#include <cstring>

#include "debugger/command/executor.h"

bool FamilyUi::ShowFileDialog(FileDialogKind, const std::string&, const std::string&,
                              std::string& path) {
  if (file_answers.empty()) return false;
  path = file_answers.front();
  file_answers.pop_front();
  // An empty queued answer plays a cancelled dialog: it is used up, but the result is false.
  return !path.empty();
}

bool FamilyUi::PollKeyDown() {
  if (keys_pending == 0) return false;
  --keys_pending;
  return true;
}

void RomFakeIo::SetFlashFound(const uint8_t* bytes, uint32_t address, uint32_t length) {
  IoLockGuard guard(Lock);
  // The caller must pass an address from kRomStart up and a length that fits the buffer, as
  // neither is checked here.
  std::memcpy(m_abFlashTarget + (address - kRomStart), bytes, length);
  m_flash.dwMemoryState = 2;  // matched: the target's flash is known
  m_flash.dwReadBack = m_flash.dwPageCount;
}

bool FamilyBatchControl::Push(bool nest, const std::string& file,
                              const std::vector<std::string>& tokens) {
  std::string line = std::string("push ") + (nest ? "1 " : "0 ") + file;
  // Arguments start at token 2, since the file is logged from its own parameter. The call is
  // logged even when full makes it fail.
  for (size_t i = 2; i < tokens.size(); ++i) line += " " + tokens[i];
  log.push_back(line);
  return !full;
}

bool FamilyBatchControl::StartWait(int kind, uint32_t timeoutMs) {
  log.push_back("wait " + std::to_string(kind) + " " + std::to_string(timeoutMs));
  return running;
}

bool FamilyBatchControl::WaitForKey() {
  log.push_back("key");
  return running;
}

bool FamilyBatchControl::WaitForKeyOrTime(uint32_t timeoutMs) {
  log.push_back("key " + std::to_string(timeoutMs));
  return running;
}

RunStateSnapshot FamilyTargetState::ReadRunState() {
  RunStateSnapshot snapshot;
  snapshot.run_state = static_cast<int>(io_.GetRunState());
  return snapshot;
}

bool FamilyTargetState::ReadPc(uint32_t& pc) {
  pc = static_cast<uint32_t>(io_.GetPC());
  return true;
}

FamilyTest::FamilyTest(std::vector<ChipRecord> chipList) : io(std::make_unique<RomFakeIo>()) {
  chips.InstallBuiltIn();
  chips.count = static_cast<int>(chipList.size());
  for (size_t i = 0; i < chipList.size(); ++i) chips.records[i] = chipList[i];
  io->SetChipTables(&chips);
  io->SetHost(&host);
  io->SetDefaultProfile(&profile.profile);
  io->SetMemoryState(2);
  state = std::make_unique<FamilyTargetState>(*io);

  CommandEnvironment& env = CommandEnv();
  // The environment is global, so it is reset first to drop whatever an earlier test left in it.
  env = CommandEnvironment{};
  env.ui = &ui;
  env.target = state.get();
  env.memory_kinds = state.get();
  env.batch = &batch;

  context.io = io.get();
  context.host = &host;
  context.status_text = [this](const std::string& text) { status.push_back(text); };
  debug2 = std::make_unique<CDebug2Command>(context);
  env.families[kFamilyDebug2] = debug2.get();
  context.batch = &batch_control;
  context.default_profile = &profile.profile;
  other = std::make_unique<COtherCommand>(context);
  env.families[kFamilyOther] = other.get();
  context.chips = &chips;
  debug1 = std::make_unique<CDebug1Command>(context);
  env.families[kFamilyDebug1] = debug1.get();

  CConsole& console = TheConsole();
  console.m_bCapture = false;
  console.m_pUserView = nullptr;
  console.m_strConsole.clear();
  console.m_strLogFile.clear();
  console.m_nErrorMode = kErrorModeUser;
}

FamilyTest::~FamilyTest() {
  // The global environment holds raw pointers into this fixture, so it is emptied here, before the
  // members are destroyed.
  CommandEnv() = CommandEnvironment{};
  TheConsole().m_strConsole.clear();
  TheConsole().m_nErrorMode = kErrorModePopup;
}

std::string FamilyTest::Run(const std::string& line) {
  CConsole& console = TheConsole();
  console.m_strConsole.clear();
  ExecuteCommand(line);
  std::string text = console.m_strConsole;
  // Drop the echo of the line itself.
  if (size_t nl = text.find('\n'); nl != std::string::npos && text.find(line) < nl) {
    text.erase(0, nl + 1);
  }
  return text;
}

int FamilyTest::LastErrorCode(const std::string& text) const {
  // Searching from the end finds the last report. The 5 skips the length of Code: and the number
  // ends at the first character that is not a digit.
  size_t at = text.rfind("Code:");
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 5);
}
