// The system-call trap (first instruction word 0x0001): a program built for
// the simulator reads and writes the debugger's console through it. R1 is
// the function, (R4 << 16) + R3 the buffer and R5 its count; R2 returns the
// result with R1 = 0, or R0 = R1 = an error number with R2 = 0xFFFF.
//
// Buffers are copied straight to and from the memory image, so a buffer
// must lie wholly inside it: a call whose buffer leaves the image is refused
// like an unknown function, before it touches anything.
#include <algorithm>

#include "debugger/target/sim/sim_core.h"

namespace {

constexpr uint16_t kSysExit = 1;
constexpr uint16_t kSysRead = 4;
constexpr uint16_t kSysWrite = 5;
constexpr uint16_t kSysSeek = 6;
constexpr uint16_t kSysStat = 10;
constexpr uint16_t kSysLast = 21;
constexpr uint32_t kSysWriteLimit = 1000;  // bytes one write call takes
constexpr uint32_t kSysStatSize = 48;      // bytes of the block the stat call fills

constexpr uint16_t kErrorIo = 5;           // the file services: no files here
constexpr uint16_t kErrorSeek = 29;
constexpr uint16_t kErrorUnsupported = 88;

// Functions whose trap acts as an undefined instruction.
constexpr bool Unknown(uint16_t function) {
  return function < kSysExit || function > kSysLast || (function >= 11 && function <= 13);
}

// `count` bytes from `address` lie inside the memory image.
constexpr bool InImage(uint32_t address, uint32_t count) {
  return uint64_t{address} + count <= kSimImageSize;
}

}  // namespace

void CSimCore::SimSysCall() {
  const uint16_t function = m_awReg[1];
  if (!*m_pOptionO || Unknown(function)) {
    SimUndefined();
    return;
  }
  m_bModelsDirty = 1;  // the copies bypass the SFR checks, and read takes console input
  const uint32_t buffer = (uint32_t{m_awReg[4]} << 16) + m_awReg[3];
  const uint32_t count = m_awReg[5];
  auto succeed = [this](uint16_t result) {
    m_awReg[1] = 0;
    m_awReg[2] = result;
  };
  auto fail = [this](uint16_t error) {
    m_awReg[0] = m_awReg[1] = error;
    m_awReg[2] = 0xFFFF;
  };
  switch (function) {
    case kSysExit:
      m_wStopCause |= kSimStopSoftwareBreak;
      break;
    case kSysRead: {
      if (!InImage(buffer, count)) return SimUndefined();
      if (m_strConsoleInput.empty()) {
        // Run the trap again at the next step: the program waits for input.
        m_dwPC = (m_dwPC - 2) & m_dwH;
        break;
      }
      const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(m_strConsoleInput.size()));
      std::copy_n(m_strConsoleInput.begin(), n, m_abMem + buffer);
      m_strConsoleInput.erase(0, n);
      succeed(static_cast<uint16_t>(n));
      break;
    }
    case kSysWrite: {
      const uint32_t n = std::min(count, kSysWriteLimit);
      if (!InImage(buffer, n)) return SimUndefined();
      const uint8_t* from = m_abMem + buffer;
      m_strConsoleOutput.append(reinterpret_cast<const char*>(from),
                                static_cast<size_t>(std::find(from, from + n, 0) - from));
      succeed(static_cast<uint16_t>(n));
      break;
    }
    case kSysSeek:
      fail(kErrorSeek);
      m_awReg[3] = 0xFFFF;
      break;
    case 3:
    case 9:
      succeed(0);
      break;
    case 8:
      succeed(1);
      break;
    case kSysStat: {
      if (!InImage(buffer, kSysStatSize)) return SimUndefined();
      // A character device: mode 0x2000 in the block's mode word.
      static constexpr uint8_t kMode[4] = {0x00, 0x20, 0x00, 0x00};
      std::copy(std::begin(kMode), std::end(kMode), m_abMem + buffer + 4);
      std::fill_n(m_abMem + buffer + 44, 4, 0);
      succeed(0);
      break;
    }
    default:
      // 2, 7, 14, 15 and 16 are the file services; 17-21 are not offered.
      fail(function <= 16 ? kErrorIo : kErrorUnsupported);
      break;
  }
}
