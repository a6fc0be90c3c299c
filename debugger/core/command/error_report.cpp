/*
 * Reports command errors and asks for consent to a flash erase, with texts taken from the string
 * table by number. ReportCommandError builds one report and sends it to the capture buffer, or
 * else to the console, the error box or both, as the console's error mode says.
 */
#include "debugger/core/command/error_report.h"

#include "debugger/core/command/command_environment.h"
#include "debugger/core/command/console.h"
#include "debugger/core/command/string_table.h"
#include "debugger/core/command/ui_services.h"

void ReportCommandError(int format, int code, const std::string& text1, const std::string& text2,
                        int modal, int keepBatches, int consoleAndDialog) {
  CommandEnvironment& env = CommandEnv();
  CConsole& console = TheConsole();
  // Done before the capture test, so an error in a captured command ends the batch files too.
  if (!keepBatches && env.batch != nullptr) env.batch->EndAll();

  std::string_view message = LoadStringText(code);
  std::string report =
      FormatMessageText(LoadStringText(format), {int64_t{code}, message, text1, text2});
  std::string_view title = LoadStringText(kStrErrorTitle);

  if (console.m_bCapture) {
    // The caller of a captured command reads one outcome: the last error
    // replaces everything the command wrote before it.
    console.m_strCapture = FormatMessageText("<< %s >> %s", {title, report});
    console.m_nCaptureError = code;
    // Captured errors return here and do not raise the counters below.
    return;
  }

  ++console.m_nErrorsReported;
  if (keepBatches) ++console.m_nErrorsKeepingBatches;
  DebugTrace(0, "ERROR-MESSAGE : %d %.*s\n", code, static_cast<int>(message.size()),
             message.data());
  if (!keepBatches && env.ui != nullptr) env.ui->Beep();

  if (console.m_nErrorMode == kErrorModeUser || console.m_nErrorMode == kErrorModeBoth) {
    console.Write(FormatMessageText("\n<< %s >>\n%s\n", {title, report}));
    // In user mode the console text is enough, unless the caller asked for the box as well.
    if (console.m_nErrorMode == kErrorModeUser && !consoleAndDialog) return;
  }
  if (env.ui != nullptr) env.ui->ShowErrorDialog(code, report, modal != 0);
}

int ConfirmFlashErase() {
  IUiServices* ui = CommandEnv().ui;
  std::string text =
      FormatMessageText(LoadStringText(kStrCodeFormat),
                        {int64_t{kStrFlashEraseNotice}, LoadStringText(kStrFlashEraseNotice)});
  // With nobody to ask, the answer is no.
  if (ui == nullptr) return 0;
  ui->Beep();
  return ui->ShowConfirmation(kStrFlashEraseNotice, text) ? 1 : 0;
}
