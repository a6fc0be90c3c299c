// The records the panel emulator and the debugger exchange as copy-data
// messages: the emulator's request (to the debugger's main window) and the
// debugger's answer with the chip, the run state and the display bytes.
#pragma once

#include <cstdint>

// Request kinds (the record's kind word). Kind 0 carries a NUL-terminated
// command line; kind n >= 1 carries the 4-byte window handle that wants the
// answer and sets request bit n - 1. Only request 1 is answered.
inline constexpr uint64_t kPanelCommandRequest = 0;
inline constexpr uint64_t kPanelDataRequest = 1;
inline constexpr uint32_t kPanelRequestHandleBytes = 4;
inline constexpr uint32_t kPanelRequestBits = 32;

// The answer goes out with kind 1.
inline constexpr uint64_t kPanelRecordKind = 1;
inline constexpr uint32_t kPanelChipNameBytes = 20;  // NUL-terminated, 19 characters at most
inline constexpr uint32_t kPanelMaxData = 32768;

// Header of the answer; the display ranges' bytes follow, range after range.
struct PanelDataRecordHeader {
  char szChip[kPanelChipNameBytes];
  int32_t nRunState;
  int32_t nLength;  // bytes of display data after the header
};
static_assert(sizeof(PanelDataRecordHeader) == 28);

inline constexpr uint32_t kPanelRecordBytes = sizeof(PanelDataRecordHeader) + kPanelMaxData;
