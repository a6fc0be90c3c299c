// Status files: the SAVE and RELOAD commands keep the target's state in a
// profile of their own, one key per state block.
#include "debugger/target/cio.h"
#include "platform/text.h"

int CIo::SaveState(const std::vector<std::string>& options, CProfile* profile) {
  IoLockGuard guard(Lock);
  if (profile == nullptr) return 0;
  bool trace = false, ram = false, port = false;
  for (const std::string& word : options) {
    if (platform::EqualsNoCase(word, "TRACE")) trace = true;
    if (platform::EqualsNoCase(word, "RAM")) ram = true;
    if (platform::EqualsNoCase(word, "PORT")) port = true;
    if (platform::EqualsNoCase(word, "ALL")) trace = ram = port = true;
  }
  // The status-file profile lives for one command: the blocks go back to the
  // default profile afterwards.
  CProfile* const previous = m_pProfile;
  m_pProfile = profile;
  const ::DtIodVar var{m_runState, m_traceState, m_resetMode, m_bRamRandom};
  profile->SetProfile("DtIodVar", &var, sizeof var);
  // While the target runs, the kept registers are those from before the
  // run: the file takes them live where the chip can read them so.
  ::DtIodReg reg = m_reg;
  if (m_runState != BREAK) {
    DtIodReg(&reg, kOpGet);
    reg.dwRunState = m_reg.dwRunState;
    reg.dwTraceState = m_reg.dwTraceState;
    reg.bNotReadable = m_reg.bNotReadable;
  }
  DtIodCpu(kOpSave, nullptr, 0);
  DtIodRom(kOpSave, nullptr, 0, 0);
  DtIodOpt(kOpSave, 0, nullptr);
  if (ram) {
    DtIodRam(kOpSave, nullptr, 0, 0);
    if (CurrentChip().dwXSubStart != 0) DtIodXRam(kOpSave, nullptr, 0, 0);
  }
  if (port) DtIodSfr(kOpSave, nullptr, 0, 0);
  DtIodBcn(nullptr, kOpSave);
  DtIodBpt(kBptSave, nullptr);
  DtIodTcn(nullptr, kOpSave);
  if (trace) DtIodTrcInfo(kOpSave, nullptr);
  profile->SetProfile("DtIodReg", &reg, sizeof reg);
  m_pProfile = previous;
  return 1;
}

int CIo::LoadState(CProfile* profile) {
  IoLockGuard guard(Lock);
  if (profile == nullptr) return 0;
  CProfile* const previous = m_pProfile;
  m_pProfile = profile;
  ::DtIodVar var{};
  if (profile->GetProfile("DtIodVar", &var, sizeof var) >= 0) {
    // The run state stays the live target's: a file saved while the target
    // ran would make a stopped target count as running, and the registers
    // just loaded would be replaced by the target's at the next poll.
    m_traceState = var.dwTraceState;
    m_resetMode = var.dwResetMode;
    m_bRamRandom = var.bRamRandom;
  }
  DtIodCpu(kOpLoad, nullptr, 0);
  DtIodRom(kOpLoad, nullptr, 0, 0);
  DtIodOpt(kOpLoad, 0, nullptr);
  DtIodRam(kOpLoad, nullptr, 0, 0);
  DtIodXRam(kOpLoad, nullptr, 0, 0);
  DtIodSfr(kOpLoad, nullptr, 0, 0);
  DtIodBcn(nullptr, kOpLoad);
  DtIodBpt(kBptLoad, nullptr);
  DtIodTcn(nullptr, kOpLoad);
  DtIodTrcInfo(kOpLoad, nullptr);
  // Registers and trigger reach the target at the next Go or step.
  DtIodReg(nullptr, kOpLoad);
  m_pProfile = previous;
  return 1;
}
