/*
 * Maps each call the application makes on its target onto the CIo object held here. Most methods
 * pass the request straight through; ReadPc and UnwindReturnAddress also turn CIo's results into a
 * success flag plus an output value.
 */
#include "debugger/session/cio_target.h"

#include "debugger/program/dwarf/zem_pd.h"

CIoTarget::CIoTarget(std::unique_ptr<CIo> io) : m_pIo(std::move(io)) {}

RunStateSnapshot CIoTarget::ReadRunState() { return m_pIo->ReadRunStateSnapshot(); }

bool CIoTarget::ReadPc(uint32_t& pc) {
  const int32_t value = m_pIo->GetPC();
  // A negative value means there is no PC to report, and pc is left untouched.
  if (value < 0) return false;
  pc = static_cast<uint32_t>(value);
  return true;
}

bool CIoTarget::UnwindReturnAddress(uint32_t& address) {
  ::DtIodReg block{};
  // The run state is taken from the same block as the registers, so the unwind starts only from
  // registers read at a BREAK.
  if (m_pIo->DtIodReg(&block, CIo::kOpGet) != 1 || block.dwRunState != CIo::BREAK) return false;
  // One frame unwound from the stop: its PC is where the function returns to.
  uint32_t functionStart = 0;
  // The unwind works on block in place. The function start it yields is not needed here.
  if (!PdUnwindFrame(block, functionStart)) return false;
  address = block.dwPC;
  return true;
}

uint32_t CIoTarget::ClassifyAddressRange(uint32_t low, uint32_t high) {
  return m_pIo->ClassifyAddressRange(low, high);
}

bool CIoTarget::Open(int ramRandom, int optionO) { return m_pIo->OpenZem(ramRandom, optionO) != 0; }

void CIoTarget::PrepareClose() { m_pIo->PrepareClose(); }

void CIoTarget::Close() { m_pIo->CloseZem(); }

uint32_t CIoTarget::TraceState() { return m_pIo->GetTraceState(); }

uint32_t CIoTarget::ResetMode() { return m_pIo->GetResetMode(); }

BreakConditionState CIoTarget::BreakCondition() {
  ::DtIodBcn bcn{};
  m_pIo->DtIodBcn(&bcn, CIo::kOpGet);
  return BreakConditionState{bcn.dwHardwareTrigger, bcn.dwCondition, bcn.bSoftwareBreaks};
}

void CIoTarget::UpdateRunState() { m_pIo->UpdateRunState(); }

int CIoTarget::OnIdle() { return m_pIo->OnIdle(); }

int CIoTarget::Command(CDialogCommand& command) { return m_pIo->Command(command); }

void CIoTarget::UpdateFlashAfterLoad() { m_pIo->UpdateFlash(); }
