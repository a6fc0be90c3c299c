// Construction, open and close, the output-port thread, the idle pass and
// the plain getters of the target I/O object.
#include "debugger/target/cio.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

NullIoHost g_nullHost;

// Stands in for the chip description when none was given.
const ChipRecord& EmptyChip() {
  static const ChipRecord chip{};
  return chip;
}

}  // namespace

CIo::CIo() : m_pChips(&TheChipTables()), m_pHost(&g_nullHost) {
  IoLockGuard guard(Lock);
  std::memset(m_abData, 0xFF, sizeof m_abData);
  std::memset(m_abDataValid, 0, sizeof m_abDataValid);
  std::memset(m_abWatch, 0, sizeof m_abWatch);
  std::memset(m_abAttr, 0, sizeof m_abAttr);
  std::memset(m_abXData, 0xFF, sizeof m_abXData);
  std::memset(m_abXValid, 0, sizeof m_abXValid);
  m_reg.dwPC = kRomStart;
  m_bcn = {1, 1, 0};
}

CIo::~CIo() { StopPollThread(); }

void CIo::SetChipTables(const ChipTables* tables) {
  IoLockGuard guard(Lock);
  m_pChips = tables != nullptr ? tables : &TheChipTables();
  if (m_nCpu < 0 || m_nCpu >= ChipCount()) m_nCpu = 0;
}

int CIo::ChipCount() const { return std::clamp(m_pChips->count, 0, kMaxChipRecords); }

void CIo::SetHost(IoHost* host) {
  IoLockGuard guard(Lock);
  m_pHost = host ? host : &g_nullHost;
}

void CIo::SetDefaultProfile(CProfile* profile) {
  IoLockGuard guard(Lock);
  if (m_pProfile == m_pDefaultProfile) m_pProfile = profile;
  m_pDefaultProfile = profile;
}

const ChipRecord& CIo::CurrentChip() const {
  if (ChipCount() == 0) return EmptyChip();
  const int index = m_nCpu >= 0 && m_nCpu < ChipCount() ? m_nCpu : 0;
  return m_pChips->records[index];
}

const ChipRecord& CIo::FirstChip() const {
  if (ChipCount() == 0) return EmptyChip();
  return m_pChips->records[0];
}

int CIo::OpenZem(int ramRandom, int optionO) {
  IoLockGuard guard(Lock);
  m_bOptionO = optionO ? 1 : 0;
  m_bRomWritable = m_bOptionO;
  m_bRamRandom = ramRandom && !optionO ? 1 : 0;
  m_pProfile = m_pDefaultProfile;
  if (m_pProfile != nullptr) {
    m_pProfile->GetProfile("EmulationSpeed", &m_nEmulationSpeed, 4);
    m_pProfile->GetProfile("DtIodCpu", &m_nCpu, 4);
  }
  if (m_nCpu < 0 || m_nCpu >= ChipCount()) m_nCpu = 0;
  DtIodCpu(kOpApply, nullptr, 0);
  m_abRom.Erase();
  m_runState = BREAK;
  m_traceState = TRC_WAIT;
  DtIodBpt(kBptClear, nullptr);
  m_bResetArmed = 0;
  IoResetDisable();
  StartPollThread();
  InitFlashState();
  return 1;
}

bool CIo::BreaksInFlash() {
  IoLockGuard guard(Lock);
  return m_flash.bBreaksInFlash != 0;
}

void CIo::PrepareClose() {
  IoLockGuard guard(Lock);
  // No break words may stay in flash when the debugger ends.
  if (m_runState == BREAK && !m_flash.bNoFlash && m_flash.bProgramPresent) {
    DtIodBpt(kBptClear, nullptr);
    FlushFlash();
  }
}

void CIo::CloseZem() {
  IoLockGuard guard(Lock);
  // The output-port thread never takes `Lock`, so waiting for it here is safe.
  StopPollThread();
  if (m_pDefaultProfile != nullptr) {
    m_pDefaultProfile->SetProfile("EmulationSpeed", &m_nEmulationSpeed, 4);
    m_pDefaultProfile->SetProfile("DtIodCpu", &m_nCpu, 4);
  }
}

void CIo::StartPollThread() {
  if (m_pollThread.joinable()) return;
  m_bPollRun = 1;
  m_pollThread = std::thread([this] { PollThread(); });
}

void CIo::StopPollThread() {
  {
    std::lock_guard<std::mutex> guard(m_pollMutex);
    m_bPollRun = 0;
  }
  m_pollWake.notify_all();
  if (m_pollThread.joinable()) m_pollThread.join();
}

void CIo::PollThread() {
  // Writes the output port every 50 ms, running or not, without `Lock`: the
  // back end's own lock serialises it with everyone else. Where writing the
  // value the port already has changes nothing, a port without a step
  // sleeps until OUTPUT gives it another value or a step.
  const bool rewrite = PortRewriteObservable();
  std::unique_lock<std::mutex> guard(m_pollMutex);
  while (m_bPollRun) {
    const uint32_t sets = m_nOutPortSets;
    guard.unlock();
    uint8_t value = m_byOutPort;
    IoWritePort(value);
    // A value OUTPUT stored meanwhile is kept, not stepped over.
    m_byOutPort.compare_exchange_strong(value, static_cast<uint8_t>(value + m_byOutPortStep));
    guard.lock();
    if (rewrite || m_byOutPortStep != 0)
      m_pollWake.wait_for(guard, std::chrono::milliseconds(50), [this] { return !m_bPollRun; });
    else
      m_pollWake.wait(guard, [&] { return !m_bPollRun || m_nOutPortSets != sets; });
  }
}

int CIo::OnIdle() {
  IoLockGuard guard(Lock);
  if (m_bCommError || m_wDiagBits) {
    if (HandleIoError()) return 0;
  }
  if (SyncFlashPages(0)) return 1;
  if (m_resetMode != RESET_DISABLED && !m_bResetArmed) {
    IoResetEnable();
    m_bResetArmed = 1;
  }
  if (m_runState == BREAK && m_step.bActive) {
    IssueNextStep();
    return 1;
  }
  if (m_dwRequestBits != 0) ServiceCopyDataRequests();
  return 0;
}

int CIo::RawAccess(int operation, uint16_t* buffer, int function, int subAddress, int words) {
  IoLockGuard guard(Lock);
  switch (operation) {
    case kOpGet:
      IoReadRaw(buffer, function, subAddress, words);
      return 1;
    case kOpSet:
      IoWriteRaw(buffer, function, subAddress, words);
      // A raw word can land in target memory (the simulator's function 10
      // is its memory), so the cached images may no longer hold what the
      // target does: read them again, as after any other write.
      InvalidateDataCache();
      InvalidateXCache();
      return 1;
    default:
      return 0;
  }
}

bool CIo::ClearValueNotCurrent() {
  IoLockGuard guard(Lock);
  const bool flag = m_bValueNotCurrent != 0;
  m_bValueNotCurrent = 0;
  return flag;
}

int CIo::GetCpuIndex() {
  int32_t index = 0;
  DtIodCpu(kOpGet, &index, 0);
  return index;
}

uint32_t CIo::GetRunState() {
  IoLockGuard guard(Lock);
  return m_runState;
}

uint32_t CIo::GetTraceState() {
  IoLockGuard guard(Lock);
  return m_traceState;
}

uint32_t CIo::GetResetMode() {
  IoLockGuard guard(Lock);
  return m_resetMode;
}

int32_t CIo::GetPC() {
  IoLockGuard guard(Lock);
  return m_runState == BREAK ? static_cast<int32_t>(m_reg.dwPC) : -1;
}

void CIo::InvalidateDataCache() {
  IoLockGuard guard(Lock);
  std::memset(m_abDataValid, 0, sizeof m_abDataValid);
}

void CIo::InvalidateXCache() {
  IoLockGuard guard(Lock);
  std::memset(m_abXValid, 0, sizeof m_abXValid);
}
