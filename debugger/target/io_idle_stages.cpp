// The panel link's part of the idle pass: the panel emulator's requests for
// the display memory and the answer record.
#include <algorithm>
#include <cstring>
#include <string>

#include "debugger/target/cio.h"
#include "debugger/target/panel_data.h"

bool CIo::ReceivePanelRequest(uint64_t kind, std::string_view data) {
  if (kind == kPanelCommandRequest || kind > kPanelRequestBits) return false;
  if (data.size() != kPanelRequestHandleBytes) return false;
  uint32_t window = 0;
  for (uint32_t i = 0; i < kPanelRequestHandleBytes; ++i) {
    window |= uint32_t{static_cast<uint8_t>(data[i])} << (8 * i);
  }
  IoLockGuard guard(Lock);
  m_hRequestWnd = window;
  m_dwRequestBits |= uint32_t{1} << (kind - 1);
  return true;
}

void CIo::ServiceCopyDataRequests() {
  IoLockGuard guard(Lock);
  // Other requests stay pending and are never acted on.
  if (!(m_dwRequestBits & 1)) return;
  std::string record(kPanelRecordBytes, '\0');
  PanelDataRecordHeader header{};
  const ChipRecord& chip = CurrentChip();
  std::memcpy(header.szChip, chip.szName, strnlen(chip.szName, kPanelChipNameBytes - 1));
  header.nRunState = static_cast<int32_t>(m_runState);

  uint32_t length = 0;
  if (m_flash.dwMemoryState != 0) {
    // Live access, or a stopped target, reads through the routing; a target
    // that runs without it shows the values as they were last read.
    const bool throughTarget = FirstChip().bFlagR || m_runState == BREAK;
    auto* data = reinterpret_cast<uint8_t*>(record.data() + sizeof(header));
    for (int i = 0; i < kDisplayRanges && length < kPanelMaxData; ++i) {
      // The chip description holds start-end pairs; an end below its start,
      // or 0-0, ends the list.
      const uint32_t start = chip.adwDispStart[i];
      const uint32_t end = chip.adwDispEnd[i];
      if (end < start || (start == 0 && end == 0)) break;
      const uint64_t count = uint64_t{end} - start + 1;
      // Bytes beyond the data area are not sent, nor counted.
      const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(count, kPanelMaxData - length));
      if (throughTarget) {
        AccessMemory(kOpGet, data + length, start, static_cast<int>(take));
      } else {
        for (uint32_t k = 0; k < take; ++k) {
          const uint64_t address = uint64_t{start} + k;
          data[length + k] = address < kDataSize ? m_abData[address] : 0;
        }
      }
      length += take;
    }
  }
  header.nLength = static_cast<int32_t>(length);
  std::memcpy(record.data(), &header, sizeof(header));
  record.resize(sizeof(header) + length);
  // The panel emulator copies the record in its handler, so the send waits.
  m_pHost->SendCopyData(m_hRequestWnd, kPanelRecordKind, record);
  m_dwRequestBits &= ~uint32_t{1};
}
