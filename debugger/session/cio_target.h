// The application's target I/O seam over the target I/O object CIo. The
// back end (adapter or simulator) is a CIo subclass made by the host; this
// adapter maps what the application asks onto CIo's accessors.
#pragma once

#include <memory>

#include "debugger/session/target_io.h"
#include "debugger/target/cio.h"

class CIoTarget : public ITargetIo {
 public:
  explicit CIoTarget(std::unique_ptr<CIo> io);


  // ITargetState
  RunStateSnapshot ReadRunState() override;
  bool ReadPc(uint32_t& pc) override;
  bool UnwindReturnAddress(uint32_t& address) override;
  // IMemoryKinds
  uint32_t ClassifyAddressRange(uint32_t low, uint32_t high) override;
  // ITargetIo
  bool Open(int ramRandom, int optionO) override;
  void PrepareClose() override;
  bool BreaksInFlash() override { return m_pIo->BreaksInFlash(); }
  void Close() override;
  platform::ReentrantLock& Lock() override { return m_pIo->Lock; }
  uint32_t TraceState() override;
  uint32_t ResetMode() override;
  BreakConditionState BreakCondition() override;
  void UpdateRunState() override;
  int OnIdle() override;
  int Command(CDialogCommand& command) override;
  void UpdateFlashAfterLoad() override;
  CIo* Io() override { return m_pIo.get(); }

 private:
  std::unique_ptr<CIo> m_pIo;
};
