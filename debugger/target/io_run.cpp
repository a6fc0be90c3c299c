// The run machine of the target I/O object: starting (Go and step
// sequences), stopping, resetting, and the poll that turns what the back end
// reports into run-state changes, stop reports, AFTER commands and events.
// Everything runs on the user-interface thread under `Lock`.
#include <algorithm>
#include <cstring>

#include "debugger/command/string_table.h"
#include "debugger/core/isa/decoder.h"
#include "debugger/target/io_code_map.h"
#include "platform/strformat.h"

namespace {

constexpr uint16_t kBreakWord = 0x0007;
// Single steps one line step may take before it lets the idle work go on.
constexpr int kLineStepRepeats = 100;
// Steps the boot code may take after a reset before the program starts.
constexpr int kBootStepLimit = 0x400;
constexpr uint32_t kBootCodeOffset = 0x7F00;  // in the last ROM page
constexpr uint16_t kStopExceptions =
    kStopWait | kStopOutOfRange | kStopUndefined | kStopOddAddress;
constexpr uint32_t kNoRange = 0xFFFFFFFF;
constexpr uint32_t kCallFarOpcode = 0x01;  // second byte of the four-byte absolute call

constexpr int kMsgDmaBreak = 21502;

// The report of each exception stop cause, in the order they are checked.
struct StopCauseReport {
  uint16_t cause;
  int code;
};
constexpr StopCauseReport kStopCauseReports[] = {
    {kStopOutOfRange, 21550},
    {kStopOddAddress, 21552},
    {kStopUndefined, 21551},
    {kStopWait, 21553},
};

bool IsExecuting(uint32_t state) {
  return state == CIo::RUN || state == CIo::HALT || state == CIo::HOLD || state == CIo::HOLDX;
}

uint32_t StateOfCpuMode(uint16_t mode) {
  switch (mode) {
    case 1:
      return CIo::HALT;
    case 2:
      return CIo::HOLD;
    case 3:
      return CIo::HOLDX;
    default:
      return CIo::RUN;
  }
}

}  // namespace

void CIo::UpdateRunState() {
  IoLockGuard guard(Lock);
  if (!m_bCommError) PollRunState();
}

bool CIo::StoppedStatusSettled() {
  IoLockGuard guard(Lock);
  return m_runState == BREAK && !m_step.bActive && !m_bCommError && m_wDiagBits == 0 &&
         StatusHeldWhileStopped() && m_byOutPortStep == 0;
}

RunStateSnapshot CIo::ReadRunStateSnapshot() {
  IoLockGuard guard(Lock);
  return RunStateSnapshot{static_cast<int>(m_runState), static_cast<int>(m_step.bActive)};
}

int CIo::ClearStepState() {
  IoLockGuard guard(Lock);
  m_step = IoStepState{};
  return 1;
}

void CIo::PollRunState() {
  if (m_runState == RESET) {
    OnResetState();
    return;
  }
  if (m_runState == RESTART) {
    OnRestartState();
    return;
  }
  IoStatusBlock status{};
  IoReadStatus(&status);
  if (m_runState != BREAK) {
    m_reg.dwPC = status.dwPC;
    m_reg.wIrq = status.wIrq;
  }
  m_reg.wExtIn = status.wExtIn;
  std::memcpy(m_abWatch, status.abWatch, sizeof m_abWatch);

  if (status.wInReset) {
    m_runState = m_resetMode == RESET_RESTART && IsExecuting(m_runState) ? RESTART : RESET;
    return;
  }
  if (m_runState == ERROR) return;
  if (status.wCpuMode >= 1 && status.wCpuMode <= 3) {
    m_runState = StateOfCpuMode(status.wCpuMode);
    return;
  }
  if (m_runState == BREAK) return;
  if (status.wStopCause != 0) {
    OnTargetStopped();
  } else {
    m_runState = RUN;
  }
}

int CIo::StartExecution(uint32_t mode, uint32_t start, uint32_t end, uint32_t count,
                        uint32_t reportKind) {
  IoLockGuard guard(Lock);
  if (m_runState != BREAK) return 0;
  IoResetDisable();
  m_bResetArmed = 0;
  if (!FlushFlash()) return 0;
  if (mode & kExecSetPC) m_reg.dwPC = start;
  IoWriteRegisters(&m_reg);
  IoSetTrigger(&m_bcn, m_tcn);

  if ((mode & (kExecOverCalls | kExecSteps)) == 0) {
    m_step = IoStepState{};
    m_step.dwReportKind = reportKind;
    m_bpt.bTemporary = (mode & kExecEndBreak) ? 1 : 0;
    m_bpt.dwTemporaryAddress = (mode & kExecEndBreak) ? end : 0;
    DtIodBpt(kBptPlant, nullptr);
    m_bGoIssued = 1;
    ResumeTarget(true);
    m_runState = RUN;
    m_pHost->Broadcast(ZN_TARGET_STATE, 0);
    return 1;
  }

  m_step = IoStepState{};
  m_step.bActive = 1;
  m_step.bOverCalls = (mode & kExecOverCalls) ? 1 : 0;
  m_step.dwWanted = count;
  m_step.bLineStep = (mode & kExecLineSteps) ? 1 : 0;
  m_step.dwReportKind = reportKind;
  m_bpt.bTemporary = 0;
  DtIodBpt(kBptPlant, nullptr);
  StepTarget();
  m_runState = RUN;
  m_pHost->Broadcast(ZN_RUNNING, 0);
  return 1;
}

bool CIo::EnabledBreakAt(uint32_t address) {
  DtIodBptEntry entry{};
  entry.dwAddress = address;
  DtIodBpt(kBptFind, &entry);
  return entry.dwNumber != 0 && entry.bEnabled;
}

void CIo::SetFetchOverrideForBreakAt(uint32_t pc) {
  DtIodBptEntry entry{};
  entry.dwAddress = pc;
  DtIodBpt(kBptFind, &entry);
  if (entry.dwNumber == 0 || !entry.bEnabled) {
    IoSetFetchOverride(0, 0, 0);
    return;
  }
  // The instruction the break word stands in for. A break planted in the
  // window's RAM part reads back as the break word itself: its saved word
  // is the instruction.
  uint16_t word = static_cast<uint16_t>(ReadValue(pc, 2));
  if (word == kBreakWord && entry.dwNumber != kTemporaryBreakNumber) word = entry.wSaved;
  IoSetFetchOverride(1, word, pc);
}

void CIo::ResumeTarget(bool withPC) {
  m_step.bResumePending = 0;
  if (withPC) {
    TraceCaptureStart();
    ResumeAtPC();
    return;
  }
  GoWithEndBreak();
}

void CIo::ResumeAtPC() {
  const uint32_t pc = m_reg.dwPC;
  if (EnabledBreakAt(pc)) {
    // Runs the instruction under the breakpoint once, then goes on.
    SetFetchOverrideForBreakAt(pc);
    IoStatusBlock status{};
    IoStep(&status);
    if (status.wCpuMode != 0) {
      // The poll sees the mode; the next stop continues the Go.
      m_step.bResumePending = 1;
      return;
    }
  }
  GoWithEndBreak();
}

void CIo::GoWithEndBreak() {
  // The end-address break is a fetch of the break word there, not a change
  // of memory.
  if (m_bpt.bTemporary) {
    IoSetFetchOverride(1, kBreakWord, m_bpt.dwTemporaryAddress);
  } else {
    IoSetFetchOverride(0, 0, 0);
  }
  IoGo();
}

bool CIo::InStatementRange(uint32_t pc) const {
  return m_step.bLineStep && m_step.dwRangeLow != kNoRange && pc >= m_step.dwRangeLow &&
         pc < m_step.dwRangeHigh;
}

void CIo::StepTarget() {
  m_step.bResumePending = 0;
  TraceCaptureStart();
  uint32_t low = kNoRange;
  uint32_t high = kNoRange;
  if (!m_step.bLineStep || !m_pHost->GetStatementRange(m_reg.dwPC, low, high)) {
    low = high = kNoRange;
  }
  m_step.dwRangeLow = low;
  m_step.dwRangeHigh = high;

  CIoCodeMap code(*this);
  for (int i = 0; i < kLineStepRepeats; ++i) {
    const uint32_t pc = m_reg.dwPC;
    const uint32_t callLength = isa::GetCallInstructionLength(code, pc);
    if (callLength != 0) {
      bool runToReturn = m_step.bOverCalls != 0;
      if (!runToReturn && m_step.bLineStep && callLength == 4 &&
          ReadValue(pc + 1, 1) == kCallFarOpcode) {
        const uint32_t target =
            ReadValue(pc, 1) + ReadValue(pc + 2, 1) * 256 + ReadValue(pc + 3, 1) * 65536;
        if (!m_pHost->IsInSourceFile(target)) {
          m_pHost->DebugTrace(2, platform::StrPrintf("Call libgcc %06X/%06X\n", pc, target));
          runToReturn = true;
        }
      }
      if (runToReturn) {
        // The call runs at full speed up to the instruction behind it.
        m_bpt.bTemporary = 1;
        m_bpt.dwTemporaryAddress = pc + callLength;
        ResumeAtPC();
        return;
      }
    }
    SetFetchOverrideForBreakAt(pc);
    IoStatusBlock status{};
    IoStep(&status);
    if (status.wCpuMode != 0) return;
    m_reg.dwPC = status.dwPC;
    if (!InStatementRange(m_reg.dwPC)) return;
  }
  // The stop of the last step is seen by the next poll.
}

void CIo::IssueNextStep() {
  IoStatusBlock status{};
  IoReadStatus(&status);
  m_reg.dwPC = status.dwPC;
  m_reg.wIrq = status.wIrq;
  DtIodBpt(kBptPlant, nullptr);
  StepTarget();
  m_runState = RUN;
  m_pHost->Broadcast(ZN_RUNNING, 0);
}

void CIo::OnTargetStopped() {
  IoResetDisable();
  m_bResetArmed = 0;
  IoStatusBlock status{};
  IoReadStatus(&status);
  if (status.wInReset) return;  // the next poll handles the reset
  IoStop();
  if (status.wFlashWritten) CheckFlashWrittenByTarget();

  IoReadRegisters(&m_reg);
  const uint16_t cause = status.wStopCause;
  if ((cause & kStopSoftwareBreak) && EnabledBreakAt(m_reg.dwPC - 2)) {
    // The break word ran: show the breakpoint's own address.
    m_reg.dwPC -= 2;
    IoWriteRegisters(&m_reg);
  }
  m_bpt.bTemporary = 0;

  if (m_step.bResumePending) {
    ResumeTarget(false);
    return;
  }
  if (InStatementRange(m_reg.dwPC)) {
    StepTarget();
    return;
  }

  m_runState = BREAK;
  InvalidateDataCache();
  InvalidateXCache();
  DtIodBpt(kBptRestore, nullptr);
  TraceReadBack();

  ReportStopCauses(cause);
  if (m_step.dwReportKind != kReportSilent) PrintStopReport();
  if (m_step.bActive) {
    ++m_step.dwDone;
    if (m_step.dwDone >= m_step.dwWanted) m_step = IoStepState{};
  }
  const uint32_t pc = m_reg.dwPC;
  m_pHost->Broadcast(ZN_STOPPED, static_cast<intptr_t>(pc));

  if (m_bGoIssued) {
    m_bGoIssued = 0;
    if (!m_step.bActive) {
      int slot = kAfterStop;
      if (cause & kStopExceptions) {
        slot = kAfterException;
      } else if (cause & kStopHardwareBreak) {
        slot = kAfterHardwareBreak;
      } else if (cause & kStopSoftwareBreak) {
        slot = kAfterSoftwareBreak;
      }
      m_pHost->QueueAfterCommand(slot);
    }
  }
}

void CIo::ReportStopCauses(uint16_t cause) {
  if (cause & kStopDmaBreak) {
    m_pHost->PrintConsole(platform::StrPrintf("* %s\n", std::string(LoadStringText(kMsgDmaBreak)).c_str()));
    m_pHost->SetLastError(kMsgDmaBreak);
  }
  // One report per stop: the first exception in the table names it.
  for (const StopCauseReport& report : kStopCauseReports) {
    if ((cause & report.cause) == 0) continue;
    m_pHost->ReportError(report.code, m_bThroughIoError != 0);
    m_pHost->SetLastError(report.code);
    m_step = IoStepState{};
    break;
  }
}

void CIo::PrintStopReport() {
  // The commands see a stopped target, not a step sequence in progress.
  const uint32_t active = m_step.bActive;
  m_step.bActive = 0;
  m_pHost->ExecuteCommand("@r");
  switch (m_step.dwReportKind) {
    case kReportBreak:
      m_pHost->PrintConsole("* [Break]\n");
      break;
    case kReportStop:
      m_pHost->PrintConsole("* [Stop]\n");
      break;
    case kReportStep:
      m_pHost->PrintConsole(platform::StrPrintf("* [Step: %04d]\n", m_step.dwDone + 1));
      break;
    case kReportTrace:
      m_pHost->PrintConsole(platform::StrPrintf("* [Trace: %04d]\n", m_step.dwDone + 1));
      break;
    default:
      break;
  }
  // No instruction starts at an odd PC: the register line above is all
  // there is to show of it.
  if ((m_reg.dwPC & 1) == 0 && (ClassifyAddressRange(m_reg.dwPC, m_reg.dwPC) & isa::kCodeKindBits)) {
    m_pHost->ExecuteCommand("@u . .");
  }
  m_step.bActive = active;
}

int CIo::StopExecution(int noMessage) {
  IoLockGuard guard(Lock);
  m_step = IoStepState{};
  m_bGoIssued = 0;
  m_step.dwReportKind = noMessage ? kReportSilent : kReportStop;
  IoStop();
  return 1;
}

int CIo::ResetControl(int operation) {
  IoLockGuard guard(Lock);
  switch (operation) {
    case kResetDisable:
      m_resetMode = RESET_DISABLED;
      IoResetDisable();
      m_bResetArmed = 0;
      return 1;
    case kResetEnable:
      m_resetMode = RESET_ENABLED;
      return 1;
    case kResetNow:
      m_bGoIssued = 0;
      IoAssertReset();
      m_runState = RESET;
      return 1;
    case kResetRestartMode:
      m_resetMode = RESET_RESTART;
      return 1;
    default:
      return 0;
  }
}

uint32_t CIo::GetLiveRunState() {
  IoLockGuard guard(Lock);
  if (m_bCommError) return ERROR;
  if (!IsExecuting(m_runState)) return m_runState;
  IoStatusBlock status{};
  IoReadStatus(&status);
  if (m_bCommError) return ERROR;
  if (status.wInReset) return m_resetMode == RESET_RESTART ? RESTART : RESET;
  return StateOfCpuMode(status.wCpuMode);
}

bool CIo::LeaveReset(IoStatusBlock& status) {
  m_step = IoStepState{};
  IoStop();
  m_bpt.bTemporary = 0;
  IoReleaseReset();
  IoResetDisable();
  m_bResetArmed = 0;
  IoReadStatus(&status);
  if (!status.wInReset) return true;
  if (m_resetMode != RESET_DISABLED && !m_bResetArmed) {
    IoResetEnable();
    m_bResetArmed = 1;
  }
  return false;
}

void CIo::OnResetState() {
  IoStatusBlock status{};
  if (!LeaveReset(status)) return;
  DtIodCpu(kOpApply, nullptr, 0);
  if (status.wFlashWritten) CheckFlashWrittenByTarget();
  m_runState = BREAK;
  IoReadRegisters(&m_reg);
  if (m_flash.dwMemoryState != 0 && m_flash.bProgramPresent) {
    // Runs the boot code in the last ROM page up to the program's start.
    const uint32_t boot = std::min(CurrentChip().dwRomSize, kRomImageSize) + kBootCodeOffset;
    m_reg.dwPC = boot;
    IoWriteRegisters(&m_reg);
    IoSetFetchOverride(0, 0, 0);
    for (int i = 0; i < kBootStepLimit; ++i) {
      IoStep(&status);
      if (status.dwPC < boot) break;
    }
    IoReadRegisters(&m_reg);
  } else {
    m_reg.dwPC = kRomStart;
    m_reg.wIrq = 0;
  }

  InvalidateDataCache();
  if (m_bRamRandom) DtIodRam(kOpRandomize, nullptr, 0, 0);
  InvalidateXCache();
  if (m_bRamRandom) {
    DtIodXRam(kOpRandomize, nullptr, 0, 0);
  } else {
    DtIodBpt(kBptRestore, nullptr);
  }
  IoTraceClear();
  m_trc = ::DtIodTrcInfo{};
  m_trcList.bValid = 0;
  m_traceState = TRC_WAIT;
  m_pHost->Broadcast(ZN_TRACE_CHANGED, 0);

  m_pHost->Broadcast(ZN_RESET, 0);
  m_pHost->Broadcast(ZN_STOPPED, static_cast<intptr_t>(m_reg.dwPC));
  if (m_bGoIssued) {
    m_bGoIssued = 0;
    m_pHost->QueueAfterCommand(kAfterReset);
  }
}

void CIo::OnRestartState() {
  IoStatusBlock status{};
  if (!LeaveReset(status)) return;
  if (status.wFlashWritten) CheckFlashWrittenByTarget();
  m_runState = BREAK;
  TraceRestartAtPC();
  IoGo();
  m_runState = RUN;
  m_pHost->Broadcast(ZN_TARGET_STATE, 0);
}
