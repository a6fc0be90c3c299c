#include "debugger/command/console.h"

#include <unistd.h>

#include <cstdarg>

#include "debugger/command/command_environment.h"
#include "debugger/command/error_report.h"
#include "debugger/command/string_table.h"
#include "debugger/command/ui_services.h"
#include "platform/append_file.h"
#include "platform/debug_out.h"
#include "platform/strformat.h"

CConsole& TheConsole() {
  static CConsole console;
  return console;
}

void CConsole::Write(std::string_view text) {
  if (m_bCapture) {
    m_strCapture.append(text);
    return;
  }
  if (m_pUserView != nullptr) {
    m_pUserView->AppendText(std::string(text));
  } else {
    AppendToBuffer(text);
    if (m_pCopyWithoutUser != nullptr) m_pCopyWithoutUser->AppendText(std::string(text));
  }
  if (!m_strLogFile.empty()) AppendToLog(text);
}

void CConsole::AppendToBuffer(std::string_view text) {
  m_strConsole.append(text);
  if (m_strConsole.size() <= kMaxChars) return;
  size_t start = m_strConsole.size() - kKeepChars;
  // Start at a line start; a tail without any line end is kept whole.
  size_t newline = m_strConsole.find('\n', start);
  if (newline != std::string::npos) start = newline + 1;
  m_strConsole.erase(0, start);
}

void CConsole::AppendToLog(std::string_view text) {
  // The log is a text file people read elsewhere: CR LF line ends.
  std::string bytes;
  bytes.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) bytes.push_back('\r');
    bytes.push_back(text[i]);
  }
  int fd = platform::OpenForAppend(m_strLogFile, false);
  bool ok = fd >= 0;
  const off_t start = ok ? ::lseek(fd, 0, SEEK_END) : -1;
  if (ok) ok = platform::WriteWhole(fd, bytes);
  // A text that did not fit (a full disk) is taken back whole, so the log
  // never ends in half a line.
  if (!ok && fd >= 0 && start >= 0) (void)::ftruncate(fd, start);
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (ok) return;
  // Logging stops, and the user learns which file lost its text. The report
  // itself reaches the console only: the log is closed first.
  std::string path = std::move(m_strLogFile);
  m_strLogFile.clear();
  ReportCommandError(kStrReportFormatParam, kStrFileWriteError, "LI", path, 0, 1, 0);
}

bool CConsole::OpenLog(const std::string& path, bool append) {
  // Opened by the rules of every save: a link another user planted, or a
  // FIFO nobody reads, is refused at once.
  int fd = platform::OpenForAppend(path, !append);
  if (fd < 0) return false;
  if (::close(fd) != 0) return false;
  m_strLogFile = path;
  return true;
}

int CConsole::CheckAbortKey() {
  if (++abort_polls_ < kAbortPollInterval) return 0;
  abort_polls_ = 0;
  IUiServices* ui = CommandEnv().ui;
  if (ui == nullptr || !ui->PollKeyDown()) return 0;
  Write("\n\n* Command Aborted\n");
  ++m_nCommandsAborted;
  return 1;
}

void PrintConsole(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = platform::StrVPrintf(format, args);
  va_end(args);
  TheConsole().Write(text);
}

void DebugTrace(int level, const char* format, ...) {
  if (!TheConsole().TraceShown(level)) return;
  va_list args;
  va_start(args, format);
  std::string text = platform::StrVPrintf(format, args);
  va_end(args);
  platform::OutputDebugLine(text);
}

int CheckAbortKey() { return TheConsole().CheckAbortKey(); }

void SetCommandLineText(const std::string& text) {
  if (IConsoleTarget* user = TheConsole().m_pUserView) user->SetCommandLineText(text);
}

namespace {

void FormatHexDigits(uint32_t value, char* out, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  if (value >> (4 * digits) != 0) {
    for (int i = 0; i < digits; ++i) out[i] = '*';
    return;
  }
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = kDigits[value & 0xF];
    value >>= 4;
  }
}

}  // namespace

void FormatHex1(uint32_t value, char* out) { FormatHexDigits(value, out, 1); }
void FormatHex2(uint32_t value, char* out) { FormatHexDigits(value, out, 2); }
void FormatHex4(uint32_t value, char* out) { FormatHexDigits(value, out, 4); }
void FormatHex6(uint32_t value, char* out) { FormatHexDigits(value, out, 6); }
