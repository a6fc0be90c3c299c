/*
 * Builds texts from string-table numbers and hands them to the console, the capture text or the
 * user interface. ReportCommandError ends the batches unless told not to, then formats the report;
 * capture mode stores it and stops, otherwise it is counted, traced and shown. RefuseLongLine
 * writes to the console without consulting the error mode. The batch and ui pointers may be null,
 * so each is tested before use.
 */
#include "debugger/command/error_report.h"

#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/string_table.h"
#include "debugger/command/ui_services.h"

namespace {

// `text` as a report shows it: at most kLongestReportedText bytes of it.
std::string_view Reported(std::string_view text, std::string& cut) {
  // The result points into `text` or `cut`, so both must outlive it; 5000 bytes come back as 4095
  // plus three dots.
  if (text.size() <= kLongestReportedText) return text;
  cut.assign(text.substr(0, kLongestReportedText));
  cut += "...";
  return cut;
}

}  // namespace

void ReportCommandError(int format, int code, const std::string& text1, const std::string& text2,
                        int modal, int keepBatches, int consoleAndDialog) {
  CommandEnvironment& env = CommandEnv();
  CConsole& console = TheConsole();
  if (!keepBatches && env.batch != nullptr) env.batch->EndAll();

  std::string_view message = LoadStringText(code);
  // Two buffers, because both shortened views are alive in the same call.
  std::string cut1, cut2;
  std::string report = FormatMessageText(
      LoadStringText(format), {int64_t{code}, message, Reported(text1, cut1), Reported(text2, cut2)});
  std::string_view title = LoadStringText(kStrErrorTitle);

  if (console.m_bCapture) {
    // The caller of a captured command reads one outcome: the last error
    // replaces everything the command wrote before it.
    console.m_strCapture = FormatMessageText("<< %s >> %s", {title, report});
    console.m_nCaptureError = code;
    return;
  }

  ++console.m_nErrorsReported;
  if (keepBatches) ++console.m_nErrorsKeepingBatches;
  DebugTrace(0, "ERROR-MESSAGE : %d %.*s\n", code, static_cast<int>(message.size()),
             message.data());
  if (!keepBatches && env.ui != nullptr) env.ui->Beep();

  if (console.m_nErrorMode == kErrorModeUser || console.m_nErrorMode == kErrorModeBoth) {
    console.Write(FormatMessageText("\n<< %s >>\n%s\n", {title, report}));
    // Only USER mode can stop here; BOTH goes on to the box, and any other mode skips the console
    // and reaches only the box.
    if (console.m_nErrorMode == kErrorModeUser && !consoleAndDialog) return;
  }
  if (env.ui != nullptr) env.ui->ShowErrorDialog(code, report, modal != 0);
}

void RefuseLongLine(std::string_view start) {
  CommandEnvironment& env = CommandEnv();
  CConsole& console = TheConsole();
  if (env.batch != nullptr) env.batch->EndAll();
  // Its first characters, control bytes shown as '.'.
  std::string shown(start.substr(0, 40));
  // The unsigned cast keeps bytes from 0x80 up, negative in a signed char, from turning into dots.
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '.';
  }
  ++console.m_nErrorsReported;
  console.Write("\nLine not run: \"" + shown + "...\" is longer than " +
                std::to_string(kLongestCommandLine) + " characters.\n");
}

int ConfirmFlashErase() {
  IUiServices* ui = CommandEnv().ui;
  std::string text =
      FormatMessageText(LoadStringText(kStrCodeFormat),
                        {int64_t{kStrFlashEraseNotice}, LoadStringText(kStrFlashEraseNotice)});
  // With no user interface to ask, the answer is 0.
  if (ui == nullptr) return 0;
  ui->Beep();
  return ui->ShowConfirmation(kStrFlashEraseNotice, text) ? 1 : 0;
}
