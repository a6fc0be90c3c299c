#include "debugger/target/sim/io_y.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "debugger/target/sim/sim_exec_counters.h"
#include "platform/strformat.h"

namespace {

// The longest wait for a pacing tick; a stopped core's run thread waits for
// its wake-up without a limit.
constexpr int kWaitLimitMs = 200;
// The run thread's nice value above the process's: below normal priority, so
// the user interface stays responsive while the simulator runs flat out.
constexpr int kRunThreadNiceIncrement = 5;
constexpr int kRawFunctionData = 10;
constexpr uint32_t kFlashPageSize = 1024;
constexpr uint32_t kFlashBlockSize = 128;
constexpr int kTraceDepthNoteLevel = 2;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

void LowerThisThreadsPriority() {
  const id_t tid = static_cast<id_t>(gettid());
  errno = 0;
  const int nice_now = getpriority(PRIO_PROCESS, tid);
  if (nice_now == -1 && errno != 0) return;
  // Best effort: a thread may always lower its own priority, and the run
  // thread works the same at any priority.
  setpriority(PRIO_PROCESS, tid, std::min(nice_now + kRunThreadNiceIncrement, 19));
}

// The waiters the run thread's passes look at during its own turn: none.
const std::atomic<int> kNobodyWaits{0};

// Waits until `done` holds. The other side of the lock's hand-over is
// usually running on another processor and answers within microseconds, so
// the wait first spins without giving the processor up (yielding would let
// the run thread, below normal priority, lose it for a whole time slice on a
// loaded machine) and only then yields between tries.
template <typename Done>
void SpinUntil(Done&& done) {
  constexpr int kBusyTries = 4096;
  for (int i = 0; !done(); ++i) {
    if (i < kBusyTries)
      CpuRelax();
    else
      std::this_thread::yield();
  }
}

}  // namespace

CIoY::CIoY(Pacing pacing) : m_sim(&CurrentChip()), m_pacing(pacing) {
  // The core reads the object's ROM-writable and option O flags and keeps
  // its clock counter.
  m_sim.m_pRomWritable = &m_bRomWritable;
  m_sim.m_pOptionO = &m_bOptionO;
  m_sim.m_pClockCounter = &m_qwClock;
}

CIoY::~CIoY() {
  // The threads call the primitives: they end before the object does.
  StopRunThread();
  StopPollThread();
}

void CIoY::SetConsolePrinter(std::function<void(const std::string&)> printer) {
  SimLock lock(*this);
  m_fnPrintConsole = std::move(printer);
}

void CIoY::SetTraceLog(std::function<void(int, const std::string&)> log) {
  SimLock lock(*this);
  m_fnTraceLog = std::move(log);
}

void CIoY::SetStopNotice(std::function<void()> notice) {
  SimLock lock(*this);
  m_fnStopNotice = std::move(notice);
}

int CIoY::OpenZem(int ramRandom, int optionO) {
  if (!CIo::OpenZem(ramRandom, optionO)) return 0;
  if (m_thread.joinable()) return 1;  // already open
  m_bQuit.store(false);
  try {
    m_thread = std::thread([this] { SimRunThread(); });
  } catch (const std::system_error& e) {
    // Out of memory or threads, mostly: the start ends, and says why.
    std::fprintf(stderr, "The simulator cannot start its run thread: %s\n", e.what());
    return 0;
  }
  // The ticker sleeps until the run thread has something to pace: a stopped
  // core costs no wake-ups.
  m_ticker.Pause();
  return m_pacing == Pacing::kManual || m_ticker.Start() ? 1 : 0;
}

void CIoY::StopRunThread() {
  {
    // The quit flag is set under the lock, but the thread is joined without
    // it: a run thread waiting for the lock must be able to reach its check.
    SimLock lock(*this);
    m_bQuit.store(true);
  }
  m_ticker.Stop();
  m_ticker.TickEvent().Set();
  m_evWake.Set();
  if (m_thread.joinable()) m_thread.join();
}

void CIoY::CloseZem() {
  IoMonitor(0);
  StopRunThread();
  CIo::CloseZem();
}

bool CIoY::CanRun() const { return m_sim.SimCanRun(); }

void CIoY::LockForPrimitive() {
  m_nLockWaiters.fetch_add(1, std::memory_order_relaxed);
  for (;;) {
    // The lock is never held long once somebody waits, so the wait spins
    // instead of sleeping: a sleeper's wake-up would cost the run thread
    // more than the turn it waits for.
    SpinUntil([this] {
      return !m_bRunThreadHolds.load(std::memory_order_relaxed) && m_simLock.try_lock();
    });
    if (!m_bRunThreadTurn.load(std::memory_order_relaxed)) break;
    // Another primitive had the last turn: the run thread goes first.
    m_simLock.unlock();
    SpinUntil([this] { return !m_bRunThreadTurn.load(std::memory_order_acquire); });
  }
  if (m_bRunThreadBetweenTurns) m_bRunThreadTurn.store(true, std::memory_order_release);
  m_nLockWaiters.fetch_sub(1, std::memory_order_release);
}

void CIoY::UnlockForPrimitive() {
  const bool can_run = CanRun();
  m_simLock.unlock();
  if (can_run) m_evWake.Set();
}

void CIoY::SimRunThread() {
  using Clock = std::chrono::steady_clock;
  // Passes run between two looks at the clock in a turn that has to last
  // while a primitive waits: short enough to end the turn close to its
  // length, long enough to run them as a stretch.
  constexpr unsigned kTurnBatchPasses = 128;
  // Passes run back to back while nobody waits for the lock: the quit flag
  // is read between batches (it is set under the lock, so a batch ends on it).
  constexpr unsigned kBatchPasses = 4096;
  // The longest turn a waiting primitive sits out, however long the thread
  // was kept from the processor while the lock was lent.
  constexpr Clock::duration kLongestTurn = std::chrono::milliseconds(1);
  // A turn lasts this many times as long as the lock was lent: the hand-over
  // itself costs both sides, and the run thread is to keep most of its rate.
  constexpr int kTurnShare = 6;
  LowerThisThreadsPriority();
  for (;;) {
    m_evWake.Wait(-1);
    if (m_bQuit.load(std::memory_order_acquire)) return;
    bool can_run = true;
    bool handed_over = false;
    bool ticking = false;  // the ticker paces this run
    bool ran = false;      // passes ran since the wake-up or the last notice
    Clock::time_point released{};
    while (can_run) {
      // Every pass runs wholly under the lock. While nobody waits the thread
      // keeps it, which spares two atomic operations per instruction. When a
      // primitive waits, the lock goes to it after the current pass, or,
      // right after a hand-over, once this turn has lasted as long as the
      // thread was without the lock.
      bool slice_end = false;
      if (handed_over)
        SpinUntil([this] { return m_simLock.try_lock(); });  // a primitive holds it briefly
      else
        m_simLock.lock();
      m_bRunThreadHolds.store(true, std::memory_order_relaxed);
      const Clock::time_point turn_start = handed_over ? Clock::now() : Clock::time_point{};
      const Clock::duration lent =
          handed_over ? std::min<Clock::duration>(kTurnShare * (turn_start - released), kLongestTurn)
                      : Clock::duration::zero();
      m_bRunThreadTurn.store(false, std::memory_order_relaxed);
      for (;;) {
        can_run = CanRun();
        if (!can_run) {
          // The user interface hears of the stop at once, not at its next
          // poll; the lock is held, so the notice cannot be going away.
          if (ran && m_fnStopNotice) m_fnStopNotice();
          break;
        }
        ran = true;
        if (!ticking && m_pacing == Pacing::kTicker) {
          ticking = true;
          m_ticker.Resume();
        }
        // While nobody waits, the passes run in batches that end when
        // somebody does; then, outside a turn owed to this thread, one pass
        // at a time, so that the lock goes at the pass it should; in such a
        // turn the waiter sits it out, so the batches are short and do not
        // look at it, and the clock ends the turn.
        const bool waited_for = m_nLockWaiters.load(std::memory_order_relaxed) != 0;
        const bool awake = m_sim.m_wCpuMode == kModeRun;
        if (!waited_for)
          m_sim.SimRunPasses(kBatchPasses, m_nLockWaiters, slice_end);
        else if (lent != Clock::duration::zero())
          m_sim.SimRunPasses(kTurnBatchPasses, kNobodyWaits, slice_end);
        else
          m_sim.SimRunPasses(1, m_nLockWaiters, slice_end);
        // Gone to sleep (HALT, HOLD): told as a stop is, once.
        if (awake && m_sim.m_wCpuMode != kModeRun && m_fnStopNotice) {
          m_fnStopNotice();
          ran = false;
        }
        if (slice_end) {
          m_sim.m_qwTickMark += kSimSliceNs;
          break;
        }
        if (m_bQuit.load(std::memory_order_relaxed)) break;
        if (m_nLockWaiters.load(std::memory_order_relaxed) != 0 &&
            (lent == Clock::duration::zero() || Clock::now() - turn_start >= lent)) {
          break;
        }
      }
      // Only a thread that comes straight back makes the primitives wait for
      // its turn: not at a slice's end, not when it stops or ends.
      handed_over = can_run && !slice_end && !m_bQuit.load(std::memory_order_relaxed);
      m_bRunThreadBetweenTurns = handed_over;
      m_bRunThreadHolds.store(false, std::memory_order_relaxed);
      m_simLock.unlock();
      if (handed_over) {
        released = Clock::now();
        // One primitive's turn: until one has taken the lock, or none waits.
        SpinUntil([this] {
          return m_bRunThreadTurn.load(std::memory_order_acquire) ||
                 m_nLockWaiters.load(std::memory_order_acquire) == 0;
        });
      }
      if (slice_end) m_ticker.WaitTick(kWaitLimitMs);
      if (m_bQuit.load(std::memory_order_relaxed)) {
        // Ending between turns: no primitive may wait for a turn that never comes.
        std::lock_guard lock(m_simLock);
        m_bRunThreadBetweenTurns = false;
        m_bRunThreadTurn.store(false, std::memory_order_relaxed);
        return;
      }
    }
    if (ticking) m_ticker.Pause();
  }
}

void CIoY::SimReset() {
  const ChipRecord& chip = CurrentChip();
  m_sim.m_pCurrentChip = &chip;
  m_sim.SimReset();
  // A chip without a usable ring depth records no trace; say so once per chip.
  if (m_sim.m_dwTraceDepth == 0 && m_fnTraceLog && m_pTraceDepthNoted != &chip) {
    m_pTraceDepthNoted = &chip;
    m_fnTraceLog(kTraceDepthNoteLevel,
                 platform::StrPrintf("Simulator: chip %.32s gives trace depth %u, no trace recorded",
                                     chip.szName, chip.dwM));
  }
}

void CIoY::ReadStatusLocked(IoStatusBlock* out) {
  *out = IoStatusBlock{};
  out->wInReset = m_sim.m_bInReset ? 1 : 0;
  out->wStopCause = m_sim.m_wStopCause;
  out->wCpuMode = m_sim.m_wCpuMode;
  out->dwPC = m_sim.m_dwPC;
  out->wIrq = m_sim.m_wIntRequest;
  out->wExtIn = m_sim.m_wExtIn;
  out->wTraceCount = m_sim.m_wTraceCount;
  out->wFlashWritten = m_sim.m_bFlashWritten ? 1 : 0;
  std::string& text = m_sim.m_strConsoleOutput;
  if (!text.empty()) {
    if (m_sim.m_bConsoleOutput && m_fnPrintConsole) m_fnPrintConsole(text);
    text.clear();
  }
}

void CIoY::IoReadStatus(IoStatusBlock* out) {
  SimLock lock(*this);
  ReadStatusLocked(out);
}

void CIoY::IoStep(IoStatusBlock* out) {
  SimLock lock(*this);
  m_sim.m_bFlashWritten = 0;
  std::fill(std::begin(m_sim.m_abFlashLog), std::end(m_sim.m_abFlashLog), 0);
  m_sim.m_pCurrentChip = &CurrentChip();
  m_sim.m_wStopCause = kSimStopRequest;
  m_sim.SimStep(true);
  ReadStatusLocked(out);
}

void CIoY::IoReadRaw(uint16_t* buffer, int function, int subAddress, int words) {
  SimLock lock(*this);
  for (int i = 0; i < words; ++i) {
    const int64_t address = int64_t{subAddress} + i;
    const bool data = function == kRawFunctionData && address >= 0 && address < kRomStart;
    buffer[i] = data ? m_sim.m_abMem[address] : 0;
  }
}

void CIoY::IoWriteRaw(const uint16_t* buffer, int function, int subAddress, int words) {
  SimLock lock(*this);
  if (function != kRawFunctionData) return;
  for (int i = 0; i < words; ++i) {
    const int64_t address = int64_t{subAddress} + i;
    if (address >= 0 && address < kRomStart) {
      m_sim.m_abMem[address] = static_cast<uint8_t>(buffer[i]);
    }
  }
  m_sim.SimModelsChanged();
}

void CIoY::IoReleaseReset() {
  SimLock lock(*this);
  m_sim.m_bInReset = 0;
}

void CIoY::IoAssertReset() {
  SimLock lock(*this);
  m_sim.m_bInReset = 1;
  SimReset();
  m_qwClock = 0;
}

void CIoY::IoGo() {
  SimLock lock(*this);
  m_sim.m_bFlashWritten = 0;
  std::fill(std::begin(m_sim.m_abFlashLog), std::end(m_sim.m_abFlashLog), 0);
  m_sim.m_pCurrentChip = &CurrentChip();
  m_sim.m_qwTickMark = m_sim.m_qwSimTime;
  m_sim.m_wStopCause = 0;
  m_evWake.Set();
}

void CIoY::IoStop() {
  SimLock lock(*this);
  m_sim.m_wStopCause |= kSimStopRequest;
}

void CIoY::IoWritePort(uint16_t value) {
  SimLock lock(*this);
  m_sim.m_wExtIn = value & 0xFF;
}

void CIoY::IoSetFetchOverride(uint16_t enable, uint16_t word, uint32_t address) {
  SimLock lock(*this);
  m_sim.m_wFetchOverrideEnable = enable;
  m_sim.m_wFetchOverrideWord = word;
  m_sim.m_dwFetchOverrideAddress = address;
}

void CIoY::IoReadRegisters(::DtIodReg* out) {
  SimLock lock(*this);
  std::copy(std::begin(m_sim.m_awReg), std::end(m_sim.m_awReg), out->awR);
  out->dwPC = m_sim.m_dwPC;
  out->wIrq = m_sim.m_wIntRequest;
  out->bNotReadable = 0;
}

void CIoY::IoWriteRegisters(const ::DtIodReg* reg) {
  SimLock lock(*this);
  std::copy(std::begin(reg->awR), std::end(reg->awR), m_sim.m_awReg);
  m_sim.m_dwPC = reg->dwPC;
  m_sim.SimModelsChanged();  // a new IL or IE may wake a sleeping CPU
}

// Ranges that leave the image read as erased bytes and write nothing.
void CIoY::CopyOut(uint8_t* data, uint32_t address, uint32_t length) const {
  const uint32_t inside = address < kSimImageSize ? std::min(length, kSimImageSize - address) : 0;
  if (inside > 0) m_sim.m_abMem.ReadTo(data, address, inside);
  std::fill(data + inside, data + length, uint8_t{0xFF});
}

void CIoY::CopyIn(const uint8_t* data, uint32_t address, uint32_t length) {
  if (address >= kSimImageSize) return;
  const uint32_t n = std::min(length, kSimImageSize - address);
  m_sim.m_abMem.WriteFrom(data, address, n);
  m_sim.SimModelsChanged();  // the SFR bytes may have changed
}

void CIoY::IoReadMemory(uint8_t* data, uint8_t* attributes, uint32_t address, int length) {
  if (length <= 0) return;
  SimLock lock(*this);
  CopyOut(data, address, static_cast<uint32_t>(length));
  if (attributes) std::memset(attributes, 0, static_cast<size_t>(length));
}

void CIoY::IoWriteMemory(const uint8_t* data, uint32_t address, int length) {
  if (length <= 0) return;
  SimLock lock(*this);
  CopyIn(data, address, static_cast<uint32_t>(length));
}

void CIoY::IoReadXMemory(uint8_t* data, uint32_t offset, int length) {
  for (int i = 0; i < length; ++i) data[i] = m_sim.m_abXMem[(offset + i) & 0xFFFF];
}

void CIoY::IoWriteXMemory(const uint8_t* data, uint32_t offset, int length) {
  for (int i = 0; i < length; ++i) m_sim.m_abXMem[(offset + i) & 0xFFFF] = data[i];
}

void CIoY::IoSetTrigger(const ::DtIodBcn* bcn, const ::DtIodTcn* records) {
  SimLock lock(*this);
  const ::DtIodTcn& record =
      records[std::min<uint32_t>(bcn->dwCondition, kTriggerConditions - 1)];
  SimTriggerBlock t{};
  for (int e = 0; e < 2; ++e) {
    t.aEntry[e].dwAddress = record.group[e].dwAddress;
    t.aEntry[e].wKind = static_cast<uint16_t>(record.group[e].dwKind);
    t.aEntry[e].wData = static_cast<uint16_t>(record.group[e].dwData);
    t.aEntry[e].wMask = static_cast<uint16_t>(record.group[e].dwMask);
  }
  t.wEnable = static_cast<uint16_t>(bcn->dwHardwareTrigger);
  t.wBreakOutOfRange = record.bBreakOutOfRange != 0;
  t.wBreakOddAddress = record.bBreakOddAddress != 0;
  t.wBreakUndefined = record.bBreakUndefined != 0;
  t.wWait = record.bBreakWait != 0;
  m_sim.SimSetTrigger(t);
}

void CIoY::IoTraceStart() {
  SimLock lock(*this);
  m_sim.m_bTraceEnable = 1;
}

void CIoY::IoTraceStop() {
  SimLock lock(*this);
  m_sim.m_bTraceEnable = 0;
}

void CIoY::IoTraceClear() {
  SimLock lock(*this);
  m_sim.m_wTraceCount = 0;
}

void CIoY::IoReadTraceCount(uint16_t* out) {
  SimLock lock(*this);
  *out = m_sim.m_wTraceCount;
}

void CIoY::IoReadTrace(uint16_t count, uint32_t* words) {
  SimLock lock(*this);
  const uint16_t n = std::min<uint16_t>(count, kSimTraceRingSize);
  std::copy(m_sim.m_adwTraceRing, m_sim.m_adwTraceRing + n, words);
}

void CIoY::IoFlashReadPage(int page, uint8_t buffer[1024]) {
  SimLock lock(*this);
  CopyOut(buffer, kRomStart + static_cast<uint32_t>(page) * kFlashPageSize, kFlashPageSize);
}

void CIoY::IoFlashReadPages(int first, int count, uint8_t* buffer) {
  if (count <= 0) return;
  SimLock lock(*this);
  CopyOut(buffer, kRomStart + static_cast<uint32_t>(first) * kFlashPageSize,
          static_cast<uint32_t>(count) * kFlashPageSize);
}

void CIoY::IoFlashWriteBlock(int block, const uint8_t buffer[128]) {
  SimLock lock(*this);
  CopyIn(buffer, kRomStart + static_cast<uint32_t>(block) * kFlashBlockSize, kFlashBlockSize);
}

void CIoY::IoFlashWriteLPage(int page, const uint8_t* buffer) {
  SimLock lock(*this);
  CopyIn(buffer, kRomStart + static_cast<uint32_t>(page) * kFlashPageSize, kFlashPageSize);
}

void CIoY::IoReadFlashLog(uint8_t* flags, uint16_t bytes) {
  SimLock lock(*this);
  for (uint32_t i = 0; i < bytes; ++i) flags[i] = i < kSimFlashLogSize ? m_sim.m_abFlashLog[i] : 0;
}

int CIoY::IoFlashErase(uint32_t /*address*/) {
  SimLock lock(*this);
  m_sim.m_abMem.Erase(kRomStart, kSimImageSize);
  return 1;
}

// The simulated chip's mask ROM is the one a chip made with the loaded
// program would have.
int CIoY::IoMakeMaskRom(const uint8_t* image, uint32_t length) {
  SimLock lock(*this);
  CopyIn(image, kRomStart, length);
  return 1;
}

int CIoY::IoMonitor(uint32_t baudRate) {
  SimLock lock(*this);
  m_sim.m_bConsoleOutput = baudRate != 0 ? 1 : 0;
  return 1;
}

uint64_t CIoY::ReadClockCounter() {
  SimLock lock(*this);
  return m_qwClock;
}

static_assert(kSimExecCounterCount == CIo::kExecCountedEnd &&
              kSimExecCounterLimit == CIo::kExecCountLimit);
uint32_t CIoY::ReadExecCounter(uint32_t address) { return SimReadExecCounter(address); }

int CIoY::IoSendConsoleText(const char* text) {
  SimLock lock(*this);
  std::string& input = m_sim.m_strConsoleInput;
  input += text;
  if (input.size() > kSimConsoleInputLimit) input.erase(0, input.size() - kSimConsoleInputLimit);
  m_sim.SimModelsChanged();
  m_evWake.Set();
  return 1;
}
