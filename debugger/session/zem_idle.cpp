// The idle loop: the start-up script of the first idle calls, then the
// background work of every idle call in its fixed order.
#include "debugger/session/app_strings.h"
#include "debugger/session/zem_app.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/executor.h"
#include "debugger/command/string_table.h"
#include "debugger/core/settings/ini_info.h"

// Drives the application from its idle calls. While m_nStartupStep is below kStartupSteps, OnIdle
// runs one numbered start-up step per call and returns 1. After that a call runs either the
// pending command alone, or at most one external command followed by the target, batch, code list,
// view and external interface work.
void CZemApp::PrintBanner() {
  ::PrintConsole("%s", std::string(AppStringText(kStrBannerTitle)).c_str());
  ::PrintConsole("%s", kBannerFixedLine);
  ::PrintConsole("%s", std::string(AppStringText(kStrBannerVersion)).c_str());
  if (!m_pIniInfo->m_strDriverNotUnderstood.empty()) {
    TheConsole().Write(FormatMessageText(AppStringText(kStrDriverNotUnderstood),
                                         {m_pIniInfo->m_strDriverNotUnderstood}));
  }
  if (!m_pIniInfo->m_bEmulation) {
    TheConsole().Write(FormatMessageText(AppStringText(kStrBannerTargetId), {m_pIniInfo->m_strZcbId}));
    TheConsole().Write(FormatMessageText(AppStringText(kStrBannerCfgFile), {m_pIniInfo->m_strZldFile}));
  }
  ::PrintConsole("\n");
}

void CZemApp::RunStartupStep(int step) {
  // Numbers without a case only use up an idle call: steps 1 to 4 let four calls pass between the
  // banner and "+CPU *".
  switch (step) {
    case 0:
      PrintBanner();
      break;
    case 5:
      ExecuteCommand("+CPU *");
      if (m_bSplash) {
        m_host.DestroySplash();
        m_bSplash = false;
      }
      break;
    case 10:
      if (!m_pIniInfo->m_strLoadFile.empty()) RunWithPath("+LOAD", m_pIniInfo->m_strLoadFile);
      break;
    case 15:
      ExecuteCommand("@reset enable");
      ExecuteCommand("@monitor on");
      break;
    case 16:
      if (!m_pIniInfo->m_strInitialBatch.empty()) {
        // Found as EX finds it, and not run when another user may have
        // planted it where it was found.
        CDialogCommand lookup("", 0);
        lookup.m_astrTokens = {m_pIniInfo->m_strInitialBatch};
        lookup.m_strDefaultExt = "cmd";
        std::string found;
        // The path found is handed to EX, so it is the same one RefusePlacedBatch examined; a
        // refused batch is skipped and start-up goes on.
        if (lookup.Match(0, "%f", &found) == 0)
          RunWithPath("@EX", m_pIniInfo->m_strInitialBatch);  // EX reports what is wrong
        else if (!RefusePlacedBatch(found))
          RunWithPath("@EX", found);
      }
      break;
    case 18:
      m_pExtIf->Open();
      m_bStartupBusy = 0;
      break;
    default:
      break;
  }
}

int CZemApp::OnIdle(int count) {
  // Cleared first so that the early returns below cannot leave an old true behind.
  m_bIdleOnlyWaiting = false;
  if (m_bRenumberTitles) {
    m_bRenumberTitles = 0;
    m_host.Windows().RenumberWindowTitles();
  }
  int result = m_host.FrameworkIdle(count);

  if (m_nStartupStep < kStartupSteps) {
    if (m_pIo) m_pIo->UpdateRunState();
    RunStartupStep(m_nStartupStep);
    ++m_nStartupStep;
    return 1;
  }

  // A pending command waits here while the target is in reset.
  if (!m_strPendingCommand.empty() && ReadTargetRunState().run_state != kRunReset) {
    std::string command;
    // Emptied before the command runs, so a command queued during execution is kept for a later
    // call.
    command.swap(m_strPendingCommand);
    ExecuteCommand(command);
    return 1;
  }
  int other = result;
  if (!m_externalCommands.empty()) {
    std::string command = std::move(m_externalCommands.front());
    m_externalCommands.pop_front();
    ExecuteCommand(command);
    // The rest run on the following calls, each in a pass of its own.
    if (!m_externalCommands.empty()) other |= 1;
  }
  if (m_pIo) other |= m_pIo->OnIdle();
  // Kept apart from `other` so that the test below can tell a waiting batch from real work.
  const int batch = m_pBatch->Step();
  if (!m_pPrgData->CodeListComplete()) other |= m_pPrgData->BuildCodeListStep();
  // A view may close during its idle work: walk a copy of the list.
  const std::vector<CViewBas*> views = m_views;
  for (CViewBas* view : views) {
    if (ViewAlive(view)) other |= view->OnIdle(count);
  }
  m_pExtIf->Poll();

  // With batch 1 and other 0 a waiting batch sets the flag; one view returning 1 makes other 1 and
  // clears it.
  m_bIdleOnlyWaiting = batch != 0 && other == 0 && m_pBatch->Waiting() && m_posted.empty() &&
                       m_strPendingCommand.empty() && m_externalCommands.empty();
  return other | batch;
}

bool CZemApp::SetExternalCommand(const std::string& text) {
  if (text.empty()) return true;
  if (m_externalCommands.size() >= kMaxExternalCommands) {
    ::DebugTrace(1, "Command text from another program dropped: %u are waiting\n",
                 static_cast<unsigned>(m_externalCommands.size()));
    return false;
  }
  m_externalCommands.push_back(text);
  return true;
}

int CZemApp::IdleWaitMs() {
  const int64_t left = m_pBatch->WaitRemainingMs();
  // A negative remainder means there is no time to count down, so the poll interval is used.
  // Longer waits are cut to one slice before the 64-bit value is narrowed.
  if (left < 0) return kWaitPollMs;
  return static_cast<int>(left > kWaitSliceMs ? kWaitSliceMs : left);
}
