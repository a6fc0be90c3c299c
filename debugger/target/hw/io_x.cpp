// The hardware back end's life: binding the interface library, opening the
// adapter and its link to the target, the word-space calls every primitive
// ends in, the console monitor thread, and closing in any state.
#include "debugger/target/hw/io_x.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <system_error>

#include "debugger/command/string_table.h"
#include "debugger/core/settings/ini_info.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace {

// BiGetErrorString needs at least this much room.
constexpr size_t kErrorTextBuffer = 1040;
constexpr uint32_t kFunctionSpan = 0x10000;
constexpr uint32_t kNoBoard = 0xFFFF;

constexpr int kFnDiagBits = 0x11;
constexpr int kFnLinkSpeed = 0xF7;
constexpr int kFnConsole = 0xFE;
constexpr int kLinkSpeedBits = 7;

constexpr size_t kConsoleChunk = 512;
constexpr auto kMonitorPeriod = std::chrono::milliseconds(20);
constexpr auto kMonitorOffSettle = std::chrono::milliseconds(100);
// The monitor thread runs above normal priority, so the target's console
// text keeps up while the user interface is busy.
constexpr int kMonitorNiceDecrement = 1;

// Preset of the device handle before BiOpenInterface: never a valid handle.
BiHandle InvalidHandle() { return reinterpret_cast<BiHandle>(intptr_t{-1}); }

void RaiseThisThreadsPriority() {
  const id_t tid = static_cast<id_t>(gettid());
  errno = 0;
  const int nice_now = getpriority(PRIO_PROCESS, tid);
  if (nice_now == -1 && errno != 0) return;
  // Best effort: raising needs a privilege most users lack, and the monitor
  // works the same at normal priority.
  setpriority(PRIO_PROCESS, tid, nice_now - kMonitorNiceDecrement);
}

}  // namespace

CIoX::CIoX(CIoXSettings settings) : m_settings(std::move(settings)) {}

CIoX::~CIoX() {
  // The threads call the primitives: they end before the object does, and
  // the library goes only after them.
  StopMonitorThread();
  StopPollThread();
  CloseInterface();
}

std::unique_ptr<CIoX> MakeHardwareBackEnd(const CIniInfo& ini) {
  CIoXSettings settings;
  settings.strDriverPath = ini.m_strDriverPath;
  settings.nDriverNo = ini.m_nDriverNo;
  settings.nCkDivLimit = ini.m_nCkDivLimit;
  return std::make_unique<CIoX>(std::move(settings));
}

void CIoX::Trace(int level, const std::string& text) { m_pHost->DebugTrace(level, text); }

// The flag belongs to CIo, which reads it on the user-interface thread; the
// output-port and monitor threads may set it, so every access here is atomic.
void CIoX::SetCommError() { std::atomic_ref<uint32_t>(m_bCommError).store(1); }
bool CIoX::CommError() const {
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m_bCommError)).load() != 0;
}

std::string CIoX::ErrorTextLocked(int code) const {
  std::array<char, kErrorTextBuffer + 1> text{};
  if (auto fn = EntryPoint<BiGetErrorStringFn>(kBiGetErrorString)) fn(code, text.data());
  text.back() = '\0';
  return text.data();
}

int CIoX::OpenZem(int ramRandom, int optionO) {
  const std::string name = platform::SplitPath(m_settings.strDriverPath).name;
  if (platform::EqualsNoCase(name, "QntIfUSB")) {
    m_nLibType = kLibFirst;
  } else if (platform::EqualsNoCase(name, "QntIfUS2")) {
    m_nLibType = kLibSecond;
  } else {
    m_nLibType = kLibUnknown;
  }
  bool ok = SetupQntIF1() && SetupQntIF2();
  if (ok) {
    uint16_t pending = 0;
    // A transfer that failed leaves the word unknown: that is no success.
    ok = ReadZemWS(kFnDiagBits, 0, 1, &pending) && pending == 0;
    if (!ok) CloseInterface();
  }
  if (!ok) {
    m_pHost->ReportTargetFailure(kStrCodeFormat, kStrTargetInitFailed, "", false);
    return 0;
  }
  return CIo::OpenZem(ramRandom, optionO);
}

void CIoX::CloseZem() {
  IoMonitor(0);
  StopMonitorThread();
  CIo::CloseZem();
  CloseInterface();
  Trace(2, "ZEM Interface closed\n");
}

int CIoX::SetupQntIF1() {
  Trace(1, "Entering SetupQntIF1()\n");
  Trace(2, platform::StrPrintf("  DLL  Path = %s\n", m_settings.strDriverPath.c_str()));
  std::lock_guard<std::mutex> guard(m_ifLock);
  CloseInterfaceLocked();
  std::string why;
  if (!m_library.Open(m_settings.strDriverPath, &why)) {
    Trace(3, "Fail to load DLL\n");
    Trace(3, platform::StrPrintf("  %s\n", why.c_str()));
    return 0;
  }
  for (int i = 0; i < kBiExportCount; ++i) {
    m_apEntry[i] = m_library.Symbol(kBiExportNames[i]);
    if (m_apEntry[i] == nullptr) {
      Trace(3, platform::StrPrintf("Function %s not found\n", kBiExportNames[i]));
      CloseInterfaceLocked();
      return 0;
    }
  }
  BiHandle device = InvalidHandle();
  if (EntryPoint<BiOpenInterfaceFn>(kBiOpenInterface)(m_settings.nDriverNo, &device) != 0) {
    CloseInterfaceLocked();
    Trace(3, "Fail to open Device Driver\n");
    return 0;
  }
  m_hDevice = device;
  const int result = EntryPoint<BiHandleFn>(kBiSetupInterfaceFx)(m_hDevice);
  if (result != 0) {
    Trace(3,
          platform::StrPrintf("Fail to setup interface : %s\n", ErrorTextLocked(result).c_str()));
    CloseInterfaceLocked();
    return 0;
  }
  return 1;
}

int CIoX::SetupQntIF2() {
  Trace(1, "Entering SetupQntIF2()\n");
  const ChipRecord& chip = FirstChip();
  const int wanted = static_cast<int>(chip.dwIfValue & kLinkSpeedBits);
  const uint32_t speed =
      static_cast<uint32_t>(std::max(0, std::min(wanted, m_settings.nCkDivLimit)));
  uint16_t answer = 0;
  if (!ReadZemWS(kFnLinkSpeed, speed, 1, &answer) || answer != 0) {
    Trace(3, "Fail to change 1wire-I/F speed\n");
    CloseInterface();
    return 0;
  }
  const int pairs = std::clamp(chip.nIfRegPairs, 0, kMaxIfRegPairs);
  for (int i = 0; i < pairs && chip.adwIfRegAddr[i] != 0; ++i) {
    const uint32_t address = chip.adwIfRegAddr[i];
    const uint16_t value = static_cast<uint16_t>(chip.adwIfRegValue[i]);
    WriteZemWS(static_cast<int>(address >> 16), address & 0xFFFF, 1, &value);
  }
  Trace(2, "ZEM Interface opened successfully\n");
  return 1;
}

void CIoX::CloseInterface() {
  std::lock_guard<std::mutex> guard(m_ifLock);
  CloseInterfaceLocked();
}

void CIoX::CloseInterfaceLocked() {
  if (m_hDevice != nullptr && m_apEntry[kBiCloseInterface] != nullptr) {
    EntryPoint<BiHandleFn>(kBiCloseInterface)(m_hDevice);  // nothing to do about a failure
  }
  m_hDevice = nullptr;
  std::fill(std::begin(m_apEntry), std::end(m_apEntry), nullptr);
  m_library.Close();
}

bool CIoX::ReadZemWS(int function, uint32_t subAddress, int words, uint16_t* buffer) {
  return CallWordSpace("ReadZemWS", words, [&](uint32_t count) {
    return EntryPoint<BiReadFxFn>(kBiReadFx)(m_hDevice, WordAddress(function, subAddress), count,
                                           buffer);
  });
}

bool CIoX::WriteZemWS(int function, uint32_t subAddress, int words, const uint16_t* buffer) {
  return CallWordSpace("WriteZemWS", words, [&](uint32_t count) {
    return EntryPoint<BiWriteFxFn>(kBiWriteFx)(m_hDevice, WordAddress(function, subAddress), count,
                                             buffer);
  });
}

uint32_t CIoX::WordAddress(int function, uint32_t subAddress) {
  // A sum: flash sub-addresses exceed 0xFFFF and carry into the function.
  return static_cast<uint32_t>(function) * kFunctionSpan + subAddress;
}

template <typename Call>
bool CIoX::CallWordSpace(const char* name, int words, Call&& call) {
  if (CommError()) return false;
  std::lock_guard<std::mutex> guard(m_ifLock);
  // Closed (or never opened): there is nobody to ask. Another thread's call
  // may have broken the link while this one waited for the lock.
  if (m_hDevice == nullptr || CommError()) return false;
  if (words <= 0) return true;
  const int result = call(static_cast<uint32_t>(words));
  if (result == 0) return true;
  SetCommError();
  Trace(3, platform::StrPrintf("%s() failed. : %s\n", name, ErrorTextLocked(result).c_str()));
  return false;
}

int CIoX::IoCheckLink() {
  if (CommError()) return 0;
  {
    // The identity reads are library calls like any other: the output-port
    // and monitor threads may be running.
    std::lock_guard<std::mutex> guard(m_ifLock);
    if (m_hDevice == nullptr || CommError()) return 0;
    uint32_t subboard = kNoBoard;
    uint32_t pod = kNoBoard;
    if (EntryPoint<BiGetIdFn>(kBiGetSubboardId)(m_hDevice, &subboard) != 0 || subboard == kNoBoard)
      return 0;
    if (EntryPoint<BiGetIdFn>(kBiGetPodId)(m_hDevice, &pod) != 0 || pod == kNoBoard) return 0;
  }
  if (!SetupQntIF2()) return 0;
  uint16_t pending = 0;
  return ReadZemWS(kFnDiagBits, 0, 1, &pending) && pending == 0 ? 1 : 0;
}

int CIoX::IoMonitor(uint32_t baudRate) {
  if (m_nLibType != kLibSecond) return 0;
  if (baudRate == 0) {
    if (m_bMonitor.load() != 0) {
      const uint16_t off[3] = {0, 0, 0};
      WriteZemWS(kFnConsole, 0, 3, off);
      StopMonitorThread();
      std::this_thread::sleep_for(kMonitorOffSettle);
    }
    FlushConsoleText();
    return 1;
  }
  if (m_bMonitor.load() == 0) {
    StopMonitorThread();  // joins a thread that ended on its own
    m_bMonitor.store(1);
    try {
      m_monitorThread = std::thread([this] { MonitorThread(); });
    } catch (const std::system_error&) {
      m_bMonitor.store(0);
      return 0;
    }
  }
  const uint16_t on[3] = {0, static_cast<uint16_t>(baudRate),
                          static_cast<uint16_t>(baudRate >> 16)};
  WriteZemWS(kFnConsole, 0, 3, on);
  return 1;
}

int CIoX::IoSendConsoleText(const char* text) {
  if (m_bMonitor.load() == 0) return 0;
  if (text == nullptr || text[0] == '\0') return 1;
  const size_t n = std::min(std::strlen(text), kConsoleChunk);
  std::array<uint16_t, (kConsoleChunk + 3) / 2> words{};
  words[0] = static_cast<uint16_t>(n);
  std::memcpy(reinterpret_cast<uint8_t*>(words.data()) + sizeof(uint16_t), text, n);
  WriteZemWS(kFnConsole, 0, static_cast<int>((n + 3) / 2), words.data());
  return 1;
}

void CIoX::MonitorThread() {
  RaiseThisThreadsPriority();
  std::unique_lock<std::mutex> wake(m_monitorMutex);
  while (m_bMonitor.load() != 0) {
    wake.unlock();
    uint16_t waiting = 0;
    ReadZemWS(kFnConsole, 0, 1, &waiting);
    size_t remaining = waiting;
    while (remaining > 0 && m_bMonitor.load() != 0) {
      const size_t chunk = std::min(remaining, kConsoleChunk);
      std::array<uint16_t, (kConsoleChunk + 3) / 2> words{};
      if (!ReadZemWS(kFnConsole, 0, static_cast<int>((chunk + 3) / 2), words.data())) break;
      const size_t length = words[0];
      if (length == 0 || length > kConsoleChunk) break;
      // Only what was read is text: a longer length than the chunk is cut.
      const char* chars = reinterpret_cast<const char*>(words.data()) + sizeof(uint16_t);
      {
        std::lock_guard<std::mutex> guard(m_consoleMutex);
        m_strConsolePending.append(chars, std::min(length, chunk));
      }
      remaining -= chunk;
    }
    wake.lock();
    m_monitorWake.wait_for(wake, kMonitorPeriod, [this] { return m_bMonitor.load() == 0; });
  }
}

void CIoX::StopMonitorThread() {
  {
    std::lock_guard<std::mutex> guard(m_monitorMutex);
    m_bMonitor.store(0);
  }
  m_monitorWake.notify_all();
  if (m_monitorThread.joinable()) m_monitorThread.join();
}

void CIoX::FlushConsoleText() {
  std::string text;
  {
    std::lock_guard<std::mutex> guard(m_consoleMutex);
    text.swap(m_strConsolePending);
  }
  if (!text.empty()) m_pHost->PrintConsole(text);
}
