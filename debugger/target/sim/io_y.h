// CIoY: the simulator back end of the target I/O layer. It holds the whole
// simulated target (CSimCore) and serves every target primitive from it, and
// runs the core on a thread of its own, paced to real time: each 10 ms tick
// releases 10 ms of simulated time.
//
// Locking: the simulator lock guards all simulated state. The run thread
// holds it for one pass (one instruction or interrupt acceptance and the
// peripheral models) at a time; every primitive takes it for its whole body,
// except the external-memory window copies, which the simulated program never
// touches. A primitive that waits for the lock gets it at the end of the
// current pass: the run thread steps aside while anybody waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "debugger/core/settings/chip_record.h"
#include "debugger/target/sim/sim_core.h"
#include "debugger/target/sim/sim_pacing.h"

// The 14-word status answer of IoReadStatus and IoStep.
struct SimStatusBlock {
  uint16_t wInReset;
  uint16_t wStopCause;
  uint16_t wCpuMode;
  uint16_t wDiagnostic;
  uint32_t dwPC;
  uint16_t wIntRequest;
  uint16_t wExtIn;
  uint16_t wTraceCount;
  uint16_t wFlashWritten;
  uint8_t abWatch[8];
};
static_assert(sizeof(SimStatusBlock) == 28);

// The register state block (56 bytes).
struct SimRegisterBlock {
  uint32_t dwRunState;
  uint32_t dwTraceState;
  uint16_t awReg[16];
  uint32_t dwPC;
  uint16_t wIntRequest;
  uint16_t wExtIn;
  uint32_t dwSpare;
  uint32_t bNotReadable;
};
static_assert(sizeof(SimRegisterBlock) == 56);

inline constexpr int kSimConsoleInputLimit = 100;  // characters kept for the program

class CIoY : public CSimCore {
 public:
  // How the run thread is paced: by the 10 ms ticker, or by hand (PaceTick)
  // for tests that must count the work of single slices.
  enum class Pacing { kTicker, kManual };

  explicit CIoY(const ChipRecord* chip, Pacing pacing = Pacing::kTicker);
  ~CIoY();

  // ---- Target primitives ----
  int OpenZem(int ramRandom, int optionO);
  void CloseZem();
  int IoReadRaw(uint16_t* buffer, int function, uint32_t subAddress, int count);
  void IoWriteRaw(const uint16_t* buffer, int function, uint32_t subAddress, int count);
  void IoReadStatus(SimStatusBlock* block);
  void IoStep(SimStatusBlock* block);
  void IoAckDiag(uint16_t) {}
  void IoReleaseReset();
  void IoAssertReset();
  void IoResetEnable() {}
  void IoResetDisable() {}
  void IoGo();
  void IoStop();
  void IoWritePort(uint16_t value);
  void IoSetFetchOverride(uint16_t enable, uint16_t word, uint32_t address);
  void IoReadRegisters(SimRegisterBlock* block);
  void IoWriteRegisters(const SimRegisterBlock* block);
  void IoReadMemory(uint8_t* data, uint8_t* attributes, uint32_t address, uint32_t length);
  void IoWriteMemory(const uint8_t* data, uint32_t address, uint32_t length);
  void IoReadXMemory(uint8_t* data, uint32_t address, uint32_t length);
  void IoWriteXMemory(const uint8_t* data, uint32_t address, uint32_t length);
  // `condition` is the break-condition block (three dwords: condition
  // number, enable, record number); `records` the four 48-byte records.
  void IoSetTrigger(const uint32_t* condition, const uint8_t* records);
  void IoTraceStart();
  void IoTraceStop();
  void IoTraceClear();
  void IoReadTraceCount(uint16_t* count);
  void IoReadTrace(uint16_t count, uint32_t* words);
  void IoReadDiagMessage(char* text) { text[0] = '\0'; }
  void IoFlashReadPage(int page, uint8_t* buffer);
  void IoFlashWriteBlock(int block, const uint8_t* buffer);
  void IoFlashWriteLPage(int page, const uint8_t* buffer);
  void IoFlashCompWriteLPage(int page, const uint8_t* buffer) { IoFlashWriteLPage(page, buffer); }
  void IoReadFlashLog(uint8_t* flags, uint16_t bytes);
  int IoFlashCompare(const uint8_t*, uint32_t, uint32_t) { return 1; }
  int IoFlashErase(uint32_t address);
  int IoCheckLink() { return 1; }
  int IoMonitor(uint32_t rate);
  int IoSendConsoleText(const char* text);
  uint16_t IoReadPort() { return 0; }

  // ---- Wiring into the debugger ----
  // The chip record that reset takes as the simulator's own.
  void SimSetCurrentChip(const ChipRecord* chip);
  // Where console output goes when MONITOR is on.
  void SetConsolePrinter(std::function<void(const std::string&)> printer);
  // Runs `work` on the simulated state under the simulator lock.
  template <typename Work>
  auto WithSimLock(Work&& work) {
    SlotLock lock(*this);
    return work(static_cast<CSimCore&>(*this));
  }
  // Sets the tick event by hand (manual pacing).
  void PaceTick() { m_evTick.Set(); }

  std::string m_strConsoleInput;   // characters waiting for the program
  std::string m_strConsoleOutput;  // characters the program wrote, not yet shown

 private:
  // Takes the simulator lock for a primitive and tells the run thread that
  // somebody waits, so it steps aside after its current pass.
  class SlotLock {
   public:
    explicit SlotLock(CIoY& io) : m_io(io) {
      m_io.m_nLockWaiters.fetch_add(1, std::memory_order_relaxed);
      m_io.m_lock.lock();
      m_io.m_nLockWaiters.fetch_sub(1, std::memory_order_relaxed);
    }
    ~SlotLock() { m_io.m_lock.unlock(); }
    SlotLock(const SlotLock&) = delete;
    SlotLock& operator=(const SlotLock&) = delete;

   private:
    CIoY& m_io;
  };

  void SimRunThread();
  bool CanRun() const;
  void ReadStatusLocked(SimStatusBlock* block);
  void CopyOut(uint8_t* data, uint32_t address, uint32_t length) const;
  void CopyIn(const uint8_t* data, uint32_t address, uint32_t length);

  Pacing m_pacing;
  std::mutex m_lock;  // the simulator lock
  std::atomic<int> m_nLockWaiters{0};
  std::atomic<bool> m_bQuit{false};
  SimEvent m_evWake;
  SimEvent m_evTick;
  SimTicker m_ticker;
  std::thread m_thread;
  std::function<void(const std::string&)> m_fnPrintConsole;
};
