// CIoY: the simulator back end of the target I/O object. It holds the whole
// simulated target (the core, CSimCore) and serves every target primitive
// from it, and runs the core on a thread of its own, paced to real time:
// each 10 ms tick releases 10 ms of simulated time. While the core stands
// (reset, hold, a stop cause) nothing of the back end wakes: the run thread
// sleeps until a primitive leaves the core able to run, and the pacing
// ticker is paused until the run thread's first pass.
//
// While nobody waits for the simulator lock the run thread runs its passes
// in batches (CSimCore::SimRunPasses, every handler inlined into the
// dispatch), each pass still one whole simulation step; in a turn owed to it
// while a primitive waits, in batches of 128 passes that do not look at the
// waiter, until the clock ends the turn.
//
// Locking: the simulator lock guards all simulated state. The run thread
// holds it for one pass (one instruction or interrupt acceptance and the
// peripheral models) at a time; every primitive takes it for its whole body,
// except the external-memory window copies, which the simulated program never
// touches. The lock changes hands fairly: a primitive that waits gets it at
// the end of the current pass, and once one primitive has had its turn the
// run thread goes next, for a turn at least as long as it was without the
// lock, so a caller polling back to back takes at most half the run thread's
// time and waits at most one such turn. Lock order: `CIo::Lock` first, then
// the simulator lock; the run thread takes only the simulator lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "debugger/target/cio.h"
#include "debugger/target/sim/sim_core.h"
#include "platform/event.h"
#include "platform/ticker.h"

inline constexpr int kSimConsoleInputLimit = 100;  // characters kept for the program
inline constexpr size_t kCacheLine = 64;

class CIoY : public CIo {
 public:
  // How the run thread is paced: by the 10 ms ticker, or by hand (PaceTick)
  // for tests that count the work of single slices.
  enum class Pacing { kTicker, kManual };

  explicit CIoY(Pacing pacing = Pacing::kTicker);
  ~CIoY() override;

  // ---- Target primitives ----
  int OpenZem(int ramRandom, int optionO) override;
  void CloseZem() override;
  void IoReadRaw(uint16_t* buffer, int function, int subAddress, int words) override;
  void IoWriteRaw(const uint16_t* buffer, int function, int subAddress, int words) override;
  void IoReadStatus(IoStatusBlock* out) override;
  void IoStep(IoStatusBlock* out) override;
  void IoAckDiag(uint16_t) override {}
  void IoReleaseReset() override;
  void IoAssertReset() override;
  void IoResetEnable() override {}
  void IoResetDisable() override {}
  void IoGo() override;
  void IoStop() override;
  void IoWritePort(uint16_t value) override;
  // The write only stores the external-input byte.
  bool PortRewriteObservable() const override { return false; }
  // Stopped, the run thread executes nothing: the status changes only by
  // the slots.
  bool StatusHeldWhileStopped() const override { return true; }
  void IoSetFetchOverride(uint16_t enable, uint16_t word, uint32_t address) override;
  void IoReadRegisters(::DtIodReg* out) override;
  void IoWriteRegisters(const ::DtIodReg* reg) override;
  void IoReadMemory(uint8_t* data, uint8_t* attributes, uint32_t address, int length) override;
  void IoWriteMemory(const uint8_t* data, uint32_t address, int length) override;
  void IoReadXMemory(uint8_t* data, uint32_t offset, int length) override;
  void IoWriteXMemory(const uint8_t* data, uint32_t offset, int length) override;
  void IoSetTrigger(const ::DtIodBcn* bcn, const ::DtIodTcn* records) override;
  void IoTraceStart() override;
  void IoTraceStop() override;
  void IoTraceClear() override;
  void IoReadTraceCount(uint16_t* out) override;
  void IoReadTrace(uint16_t count, uint32_t* words) override;
  void IoReadDiagMessage(char text[128]) override { text[0] = '\0'; }
  void IoFlashReadPage(int page, uint8_t buffer[1024]) override;
  void IoFlashReadPages(int first, int count, uint8_t* buffer) override;
  void IoFlashWriteBlock(int block, const uint8_t buffer[128]) override;
  void IoFlashWriteLPage(int page, const uint8_t* buffer) override;
  void IoFlashCompWriteLPage(int page, const uint8_t* buffer) override {
    IoFlashWriteLPage(page, buffer);
  }
  void IoReadFlashLog(uint8_t* flags, uint16_t bytes) override;
  int IoFlashCompare(const uint8_t*, uint32_t, int) override { return 1; }
  int IoFlashErase(uint32_t address) override;
  int IoMakeMaskRom(const uint8_t* image, uint32_t length) override;
  int IoCheckLink() override { return 1; }
  int IoMonitor(uint32_t baudRate) override;
  int IoSendConsoleText(const char* text) override;
  uint16_t IoReadPort() override { return 0; }
  // The core counts the cycles on the run thread.
  uint64_t ReadClockCounter() override;
  // The process's execution counters (sim_exec_counters.h).
  uint32_t ReadExecCounter(uint32_t address) override;

  // ---- Wiring into the debugger ----
  // Where console output goes when MONITOR is on.
  void SetConsolePrinter(std::function<void(const std::string&)> printer);
  // Where the simulator's trace-log lines go (a level and a line).
  void SetTraceLog(std::function<void(int, const std::string&)> log);
  // Called on the run thread, under the simulator lock, when the core has
  // stopped after running or gone to sleep.
  void SetStopNotice(std::function<void()> notice) override;
  // Runs `work` on the simulated core under the simulator lock.
  template <typename Work>
  auto WithSimLock(Work&& work) {
    SimLock lock(*this);
    return work(m_sim);
  }
  // Sets the tick event by hand (manual pacing).
  void PaceTick() { m_ticker.TickEvent().Set(); }
  // The pacing ticker, read by tests: it is paused while the core stands.
  const platform::Ticker& PacingTicker() const { return m_ticker; }

 private:
  // Takes the simulator lock for a primitive (LockForPrimitive).
  class SimLock {
   public:
    explicit SimLock(CIoY& io) : m_io(io) { m_io.LockForPrimitive(); }
    ~SimLock() { m_io.UnlockForPrimitive(); }
    SimLock(const SimLock&) = delete;
    SimLock& operator=(const SimLock&) = delete;

   private:
    CIoY& m_io;
  };

  // Tells the run thread that somebody waits, so it steps aside at the end
  // of its turn, and waits while the run thread's turn is due.
  void LockForPrimitive();
  // Gives the lock back; a primitive that left the core able to run wakes
  // the run thread, which otherwise sleeps without a time limit.
  void UnlockForPrimitive();
  void SimRunThread();
  void StopRunThread();
  bool CanRun() const;
  void SimReset();
  void ReadStatusLocked(IoStatusBlock* out);
  void CopyOut(uint8_t* data, uint32_t address, uint32_t length) const;
  void CopyIn(const uint8_t* data, uint32_t address, uint32_t length);

  CSimCore m_sim;  // the simulated target

  Pacing m_pacing;
  // The lock and the words of its hand-over sit on cache lines of their own:
  // a waiter spinning on one must not slow the run thread's passes down.
  alignas(kCacheLine) std::mutex m_simLock;
  bool m_bRunThreadBetweenTurns = false;  // under the lock: it comes straight back for it
  // Primitives waiting for the simulator lock; the run thread reads it after
  // every pass.
  alignas(kCacheLine) std::atomic<int> m_nLockWaiters{0};
  // Set under the lock by the primitive whose turn interrupted the run
  // thread; no other primitive takes the lock until the run thread has.
  alignas(kCacheLine) std::atomic<bool> m_bRunThreadTurn{false};
  // Set while the run thread holds the lock: waiters spin on it, reading,
  // instead of on the lock itself.
  alignas(kCacheLine) std::atomic<bool> m_bRunThreadHolds{false};
  std::atomic<bool> m_bQuit{false};
  platform::Event m_evWake{platform::EventReset::kAuto};
  platform::Ticker m_ticker{std::chrono::milliseconds(10)};
  std::thread m_thread;
  std::function<void(const std::string&)> m_fnPrintConsole;
  std::function<void(int, const std::string&)> m_fnTraceLog;
  std::function<void()> m_fnStopNotice;
  const ChipRecord* m_pTraceDepthNoted = nullptr;  // the last chip whose ring depth was noted
};
