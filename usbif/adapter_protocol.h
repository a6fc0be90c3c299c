// The frame protocol between the interface library and the adapter: frame
// layout, operations, the adapter's control words and the fixed values the
// library, the adapter firmware and the debugger agree on. The software
// adapter model takes everything from here too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace usbif {

enum class Generation : int { kFirst = 1, kSecond = 2 };

// Frame header: sync bytes, operation, address bits 23-16, address bits
// 15-0 and word count (low byte first), then the data.
inline constexpr uint8_t kSync0 = 0x59;
inline constexpr uint8_t kSync1 = 0xCB;
inline constexpr size_t kFrameHeader = 8;
inline constexpr uint8_t kOpWrite = 0x00;
inline constexpr uint8_t kOpRead = 0x80;
inline constexpr uint8_t kOpMaskedWrite16 = 0x01;
inline constexpr uint8_t kOpMaskedWrite32 = 0x02;
inline constexpr uint32_t kMaxFrameWords = 1024;

inline constexpr uint8_t kEndpointOut = 0x02;
inline constexpr uint8_t kEndpointIn = 0x81;

// A read asks for one word more than its answer, so an answer that is too
// long shows as a wrong length instead of being cut to fit.
inline constexpr size_t kInSlack = 2;
// Each ring slot's payload: the largest frame or answer with room to spare.
inline constexpr size_t kSlotPayload = 4096;
inline constexpr int kRingSlots = 10;
inline constexpr int kTransferTimeoutMs = 3000;

// Word space.
inline constexpr uint32_t kWordSpaceEnd = 0x1000000;
inline constexpr uint32_t kControlSpace = 0xC00000;  // words low byte first in both generations

// Control words.
inline constexpr uint32_t kOpenStatus = 0xF00000;
inline constexpr uint32_t kCloseStatus = 0xF00001;
inline constexpr uint32_t kSetupI0Status = 0xF00002;
inline constexpr uint32_t kSetupI1Status = 0xF00003;
inline constexpr uint32_t kSetupFxStatus = 0xF00004;
inline constexpr uint32_t kIdentityBlock = 0xF10000;  // 6 words
inline constexpr uint32_t kIdentityWords = 6;
inline constexpr uint32_t kConfigName = 0xF20000;  // 8 words, 16 bytes of text
inline constexpr uint32_t kConfigNameWords = 8;
inline constexpr uint32_t kFirmwareCheck = 0xF30000;
inline constexpr uint32_t kFirmwareUpdate = 0xF30001;
inline constexpr uint32_t kFirmwareDownload = 0xF40000;
inline constexpr uint32_t kLogicDownload = 0xF60000;  // also the logic status word
inline constexpr uint32_t kLogDumpTrigger = 0xFBFFFF;
inline constexpr uint32_t kLogLength = 0xEF0000;  // 2 words
inline constexpr uint32_t kLogWords = 0xE00000;
inline constexpr uint32_t kMaxLogWords = 0x40000;

// The link start: ten one-word writes of this pattern to this word.
inline constexpr uint32_t kOpenSyncWord = 0xF0FFFF;
inline constexpr uint16_t kOpenSyncPattern = 0x5AC3;
inline constexpr int kOpenSyncWrites = 10;
// A one-word write of this value to kLogDumpTrigger asks for a log dump.
inline constexpr uint16_t kLogDumpTriggerValue = 0xD0E6;

inline constexpr uint32_t kDllVersion = 0x10000;

}  // namespace usbif
