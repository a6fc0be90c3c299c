#include "debugger/command/tests/command_fakes.h"

#include "platform/codepage.h"
#include "platform/debug_out.h"
#include "platform/text.h"

// Each call uses up one scripted answer. With none left the dialog counts as cancelled and `path`
// is untouched; an empty answer also cancels, but clears `path`.
bool FakeUi::ShowFileDialog(FileDialogKind kind, const std::string& default_ext, const std::string&,
                            std::string& path) {
  file_dialogs.push_back(kind);
  last_dialog_ext = default_ext;
  if (file_answers.empty()) return false;
  path = file_answers.front();
  file_answers.pop_front();
  return !path.empty();
}

void FakeUi::ShowErrorDialog(int code, const std::string& text, bool modal) {
  dialogs.push_back({code, text, modal});
}

bool FakeUi::ShowConfirmation(int code, const std::string& text) {
  dialogs.push_back({code, text, true});
  return confirm_answer;
}

// Counts every poll, even without a key, so tests can measure how often the code asks. One pending
// key answers exactly one poll.
bool FakeUi::PollKeyDown() {
  ++polls;
  if (keys_pending == 0) return false;
  --keys_pending;
  return true;
}

bool FakeProgram::FindSymbol(const std::string& name, uint32_t& value) {
  auto it = symbols.find(name);
  if (it == symbols.end()) return false;
  value = it->second;
  return true;
}

bool FakeProgram::LineAddress(size_t file_index, uint32_t line, uint32_t& address) {
  auto it = lines.find({file_index, line});
  if (it == lines.end()) return false;
  address = it->second;
  return true;
}

// The offer is logged before the words are compared, so a view that declines shows up too. The
// line must have at least one token.
int FakeView::OnCommand(CDialogCommand& command) {
  recorder.log.push_back("view " + name);
  for (const std::string& word : words) {
    if (platform::EqualsNoCase(command.m_astrTokens[0], word)) return 1;
  }
  return 0;
}

bool FakeView::AnswerQuery(int code, std::string& text) {
  auto it = answers.find(code);
  if (it == answers.end()) return false;
  text = it->second;
  return true;
}

int FakeFamily::OnCommand(CDialogCommand& command) {
  recorder.log.push_back("family " + name);
  for (const std::string& pattern : patterns) {
    if (command.Match(0, pattern) != 0) {
      // The tokens are copied, so a test can inspect them after the command object is gone.
      taken.push_back(command.m_astrTokens);
      return 1;
    }
  }
  return 0;
}

CommandTest::CommandTest() {
  CommandEnvironment& env = CommandEnv();
  // Start from an empty environment, so that nothing a previous test registered, such as a family,
  // is still connected.
  env = CommandEnvironment{};
  env.ui = &ui;
  env.target = &target;
  chip.dwRamEnd = 0x1000;
  chip.dwSfrStart = 0x7000;
  chip.dwSfrSize = 0x800;
  chip.dwRomSize = 0x10000;
  chip.dwXStart = 0x20000;
  chip.dwXEnd = 0x2FFFF;
  chip.dwXSubStart = 0x28000;
  chip.dwXSubEnd = 0x28FFF;
  env.memory_kinds = &memory_kinds;
  env.program = &program;
  env.batch = &batch;
  env.views = &views;
  env.settings_folder = settings.Path() + "/";
  env.program_folder = program_folder.Path();
  g_bShowEcho = 0;
  // The console is one object for the whole process, so its buffer, capture, log and targets are
  // cleared by hand here. The count of reported errors is not reset; tests compare it with an
  // earlier reading.
  CConsole& console = TheConsole();
  console.m_bCapture = false;
  console.m_strCapture.clear();
  console.m_nCaptureError = 0;
  console.m_pUserView = nullptr;
  console.m_pCopyWithoutUser = nullptr;
  console.m_strConsole.clear();
  console.m_strLogFile.clear();
  console.m_nErrorMode = kErrorModePopup;
  // At threshold 3 only level 3 lines reach `traces`; tests that want lower levels set it down
  // themselves.
  console.SetDebugLevel(3);
  platform::SetAnsiCodePage(1252);
  platform::SetDebugOutputSink([this](const std::string& line) { traces.push_back(line); });
}

CommandTest::~CommandTest() {
  // The sink holds `this` and the environment holds pointers to members, so both are disconnected
  // here, before the members are destroyed.
  platform::SetDebugOutputSink({});
  platform::SetAnsiCodePage(0);
  CommandEnv() = CommandEnvironment{};
}
