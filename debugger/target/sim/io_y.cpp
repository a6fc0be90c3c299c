#include "debugger/target/sim/io_y.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

constexpr std::chrono::milliseconds kWaitLimit{200};
constexpr std::chrono::milliseconds kTickPeriod{10};
// The run thread's nice value above the process's: below normal priority, so
// the user interface stays responsive while the simulator runs flat out.
constexpr int kRunThreadNiceIncrement = 5;
constexpr uint32_t kRawFunctionData = 10;
constexpr uint32_t kFlashPageSize = 1024;
constexpr uint32_t kFlashBlockSize = 128;

void LowerThisThreadsPriority() {
  const id_t tid = static_cast<id_t>(gettid());
  errno = 0;
  const int nice_now = getpriority(PRIO_PROCESS, tid);
  if (nice_now == -1 && errno != 0) return;
  // Best effort: a thread may always lower its own priority, and the run
  // thread works the same at any priority.
  setpriority(PRIO_PROCESS, tid, std::min(nice_now + kRunThreadNiceIncrement, 19));
}

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

CIoY::CIoY(const ChipRecord* chip, Pacing pacing) : CSimCore(chip), m_pacing(pacing) {}

CIoY::~CIoY() { CloseZem(); }

void CIoY::SimSetCurrentChip(const ChipRecord* chip) {
  SlotLock lock(*this);
  m_pCurrentChip = chip;
}

void CIoY::SetConsolePrinter(std::function<void(const std::string&)> printer) {
  SlotLock lock(*this);
  m_fnPrintConsole = std::move(printer);
}

int CIoY::OpenZem(int /*ramRandom*/, int optionO) {
  {
    SlotLock lock(*this);
    m_bOptionO = optionO ? 1 : 0;
    m_bRomWritable = m_bOptionO;
  }
  if (m_thread.joinable()) return 1;  // already open
  m_bQuit.store(false);
  try {
    m_thread = std::thread([this] { SimRunThread(); });
  } catch (const std::system_error&) {
    return 0;
  }
  if (m_pacing == Pacing::kTicker && !m_ticker.Start(kTickPeriod, [this] { m_evTick.Set(); })) {
    return 0;
  }
  return 1;
}

void CIoY::CloseZem() {
  IoMonitor(0);
  {
    // The quit flag is set under the lock, but the thread is joined without
    // it: a run thread waiting for the lock must be able to reach its check.
    SlotLock lock(*this);
    m_bQuit.store(true);
  }
  m_ticker.Stop();
  m_evTick.Set();
  m_evWake.Set();
  if (m_thread.joinable()) m_thread.join();
}

bool CIoY::CanRun() const {
  return !(m_bInReset || m_wCpuMode == kModeHold ||
           (m_wCpuMode == kModeRun && m_wStopCause != 0));
}

void CIoY::SimRunThread() {
  LowerThisThreadsPriority();
  for (;;) {
    m_evWake.Wait(kWaitLimit);
    if (m_bQuit.load(std::memory_order_acquire)) return;
    for (;;) {
      m_lock.lock();
      if (!CanRun()) {
        m_lock.unlock();
        break;
      }
      SimStep(false);
      const bool slice_end = static_cast<int64_t>(m_qwSimTime - m_qwTickMark) > kSimSliceNs;
      if (slice_end) m_qwTickMark += kSimSliceNs;
      m_lock.unlock();
      // Hand the lock to a primitive that waits for it before the next pass.
      while (m_nLockWaiters.load(std::memory_order_relaxed) != 0) std::this_thread::yield();
      if (slice_end) m_evTick.Wait(kWaitLimit);
      if (m_bQuit.load(std::memory_order_relaxed)) return;
    }
  }
}

void CIoY::ReadStatusLocked(SimStatusBlock* block) {
  *block = SimStatusBlock{};
  block->wInReset = m_bInReset ? 1 : 0;
  block->wStopCause = m_wStopCause;
  block->wCpuMode = m_wCpuMode;
  block->dwPC = m_dwPC;
  block->wIntRequest = m_wIntRequest;
  block->wExtIn = m_wExtIn;
  block->wTraceCount = m_wTraceCount;
  block->wFlashWritten = m_bFlashWritten ? 1 : 0;
  if (!m_strConsoleOutput.empty()) {
    if (m_bConsoleOutput && m_fnPrintConsole) m_fnPrintConsole(m_strConsoleOutput);
    m_strConsoleOutput.clear();
  }
}

void CIoY::IoReadStatus(SimStatusBlock* block) {
  SlotLock lock(*this);
  ReadStatusLocked(block);
}

void CIoY::IoStep(SimStatusBlock* block) {
  SlotLock lock(*this);
  m_bFlashWritten = 0;
  std::fill(std::begin(m_abFlashLog), std::end(m_abFlashLog), 0);
  m_wStopCause = kSimStopRequest;
  SimStep(true);
  ReadStatusLocked(block);
}

int CIoY::IoReadRaw(uint16_t* buffer, int function, uint32_t subAddress, int count) {
  SlotLock lock(*this);
  if (count < 1) return 0;
  for (int i = 0; i < count; ++i) {
    const uint32_t address = subAddress + static_cast<uint32_t>(i);
    buffer[i] = (function == kRawFunctionData && address < kRomStart) ? m_abMem[address] : 0;
  }
  return count;
}

void CIoY::IoWriteRaw(const uint16_t* buffer, int function, uint32_t subAddress, int count) {
  SlotLock lock(*this);
  if (function != kRawFunctionData) return;
  for (int i = 0; i < count; ++i) {
    const uint32_t address = subAddress + static_cast<uint32_t>(i);
    if (address < kRomStart) m_abMem[address] = static_cast<uint8_t>(buffer[i]);
  }
}

void CIoY::IoReleaseReset() {
  SlotLock lock(*this);
  m_bInReset = 0;
}

void CIoY::IoAssertReset() {
  SlotLock lock(*this);
  m_bInReset = 1;
  SimReset();
  m_qwClockCounter = 0;
}

void CIoY::IoGo() {
  SlotLock lock(*this);
  m_bFlashWritten = 0;
  std::fill(std::begin(m_abFlashLog), std::end(m_abFlashLog), 0);
  m_qwTickMark = m_qwSimTime;
  m_wStopCause = 0;
  m_evWake.Set();
}

void CIoY::IoStop() {
  SlotLock lock(*this);
  m_wStopCause |= kSimStopRequest;
}

void CIoY::IoWritePort(uint16_t value) {
  SlotLock lock(*this);
  m_wExtIn = value & 0xFF;
}

void CIoY::IoSetFetchOverride(uint16_t enable, uint16_t word, uint32_t address) {
  SlotLock lock(*this);
  m_wFetchOverrideEnable = enable;
  m_wFetchOverrideWord = word;
  m_dwFetchOverrideAddress = address;
}

void CIoY::IoReadRegisters(SimRegisterBlock* block) {
  SlotLock lock(*this);
  std::copy(std::begin(m_awReg), std::end(m_awReg), block->awReg);
  block->dwPC = m_dwPC;
  block->wIntRequest = m_wIntRequest;
  block->bNotReadable = 0;
}

void CIoY::IoWriteRegisters(const SimRegisterBlock* block) {
  SlotLock lock(*this);
  std::copy(std::begin(block->awReg), std::end(block->awReg), m_awReg);
  m_dwPC = block->dwPC;
}

// Ranges that leave the image read as erased bytes and write nothing.
void CIoY::CopyOut(uint8_t* data, uint32_t address, uint32_t length) const {
  for (uint32_t i = 0; i < length; ++i) {
    const uint64_t a = uint64_t{address} + i;
    data[i] = a < kSimImageSize ? m_abMem[a] : 0xFF;
  }
}

void CIoY::CopyIn(const uint8_t* data, uint32_t address, uint32_t length) {
  if (address >= kSimImageSize) return;
  const uint32_t n = std::min(length, kSimImageSize - address);
  std::memcpy(m_abMem + address, data, n);
}

void CIoY::IoReadMemory(uint8_t* data, uint8_t* attributes, uint32_t address, uint32_t length) {
  SlotLock lock(*this);
  CopyOut(data, address, length);
  if (attributes) std::memset(attributes, 0, length);
}

void CIoY::IoWriteMemory(const uint8_t* data, uint32_t address, uint32_t length) {
  SlotLock lock(*this);
  CopyIn(data, address, length);
}

void CIoY::IoReadXMemory(uint8_t* data, uint32_t address, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) data[i] = m_abXMem[(address + i) & 0xFFFF];
}

void CIoY::IoWriteXMemory(const uint8_t* data, uint32_t address, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) m_abXMem[(address + i) & 0xFFFF] = data[i];
}

void CIoY::IoSetTrigger(const uint32_t* condition, const uint8_t* records) {
  SlotLock lock(*this);
  const uint8_t* record = records + 48 * std::min<uint32_t>(condition[2], 3);
  SimTriggerBlock t{};
  for (int e = 0; e < 2; ++e) {
    const uint8_t* base = record + 16 * e;
    t.aEntry[e].wKind = ReadU16(base + 0);
    t.aEntry[e].dwAddress = ReadU32(base + 4);
    t.aEntry[e].wData = ReadU16(base + 8);
    t.aEntry[e].wMask = ReadU16(base + 12);
  }
  t.wEnable = static_cast<uint16_t>(condition[1]);
  t.wBreakOutOfRange = ReadU32(record + 32) != 0;
  t.wBreakOddAddress = ReadU32(record + 36) != 0;
  t.wBreakUndefined = ReadU32(record + 40) != 0;
  t.wWait = ReadU32(record + 44) != 0;
  m_Trigger = t;
}

void CIoY::IoTraceStart() {
  SlotLock lock(*this);
  m_bTraceEnable = 1;
}

void CIoY::IoTraceStop() {
  SlotLock lock(*this);
  m_bTraceEnable = 0;
}

void CIoY::IoTraceClear() {
  SlotLock lock(*this);
  m_wTraceCount = 0;
}

void CIoY::IoReadTraceCount(uint16_t* count) {
  SlotLock lock(*this);
  *count = m_wTraceCount;
}

void CIoY::IoReadTrace(uint16_t count, uint32_t* words) {
  SlotLock lock(*this);
  const uint16_t n = std::min<uint16_t>(count, kSimTraceRingSize);
  std::copy(m_adwTraceRing, m_adwTraceRing + n, words);
}

void CIoY::IoFlashReadPage(int page, uint8_t* buffer) {
  SlotLock lock(*this);
  CopyOut(buffer, kRomStart + static_cast<uint32_t>(page) * kFlashPageSize, kFlashPageSize);
}

void CIoY::IoFlashWriteBlock(int block, const uint8_t* buffer) {
  SlotLock lock(*this);
  CopyIn(buffer, kRomStart + static_cast<uint32_t>(block) * kFlashBlockSize, kFlashBlockSize);
}

void CIoY::IoFlashWriteLPage(int page, const uint8_t* buffer) {
  SlotLock lock(*this);
  CopyIn(buffer, kRomStart + static_cast<uint32_t>(page) * kFlashPageSize, kFlashPageSize);
}

void CIoY::IoReadFlashLog(uint8_t* flags, uint16_t bytes) {
  SlotLock lock(*this);
  for (uint32_t i = 0; i < bytes; ++i) flags[i] = i < kSimFlashLogSize ? m_abFlashLog[i] : 0;
}

int CIoY::IoFlashErase(uint32_t /*address*/) {
  SlotLock lock(*this);
  std::memset(m_abMem + kRomStart, 0xFF, kSimImageSize - kRomStart);
  return 1;
}

int CIoY::IoMonitor(uint32_t rate) {
  SlotLock lock(*this);
  m_bConsoleOutput = rate != 0 ? 1 : 0;
  return 1;
}

int CIoY::IoSendConsoleText(const char* text) {
  SlotLock lock(*this);
  m_strConsoleInput += text;
  if (m_strConsoleInput.size() > kSimConsoleInputLimit) {
    m_strConsoleInput.erase(0, m_strConsoleInput.size() - kSimConsoleInputLimit);
  }
  m_evWake.Set();
  return 1;
}
