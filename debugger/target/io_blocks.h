// The state blocks of the target I/O object and the status answer of the
// back end. These are byte layouts: profiles and status files store them as
// they stand, and the back ends exchange them with the adapter and the
// simulator, so every size is fixed and checked.
#pragma once

#include <cstddef>
#include <cstdint>

// Answer of a status read and of a single step (14 words).
struct IoStatusBlock {
  uint16_t wInReset;    // not 0 while the target CPU is held in reset
  uint16_t wStopCause;  // kStop* bits, 0 while the CPU runs
  uint16_t wCpuMode;    // 0 running, 1 HALT, 2 HOLD, 3 HOLDX
  uint16_t wDiagBits;   // diagnostic bits of the adapter
  uint32_t dwPC;
  uint16_t wIrq;        // interrupt-request word
  uint16_t wExtIn;      // external input; the low byte is the port byte
  uint16_t wTraceCount; // the simulator's trace count word
  uint16_t wFlashWritten;  // the target program wrote its own flash
  uint8_t abWatch[2][4];   // watch values of trigger groups 0 and 1
};
static_assert(sizeof(IoStatusBlock) == 28);
static_assert(offsetof(IoStatusBlock, dwPC) == 8);
static_assert(offsetof(IoStatusBlock, abWatch) == 20);

// Stop causes of IoStatusBlock::wStopCause.
inline constexpr uint16_t kStopRequest = 0x01;
inline constexpr uint16_t kStopSoftwareBreak = 0x02;
inline constexpr uint16_t kStopHardwareBreak = 0x04;
inline constexpr uint16_t kStopWait = 0x08;
inline constexpr uint16_t kStopOutOfRange = 0x10;
inline constexpr uint16_t kStopUndefined = 0x20;
inline constexpr uint16_t kStopOddAddress = 0x40;
inline constexpr uint16_t kStopDmaBreak = 0x80;

// Run state, trace state, reset mode and RAM-random flag, in this order,
// exactly as they stand in the target I/O object (status files only).
struct DtIodVar {
  uint32_t dwRunState;
  uint32_t dwTraceState;
  uint32_t dwResetMode;
  uint32_t bRamRandom;
};
static_assert(sizeof(DtIodVar) == 16);

// Index of the current chip record.
struct DtIodCpu {
  int32_t nCpu;
};
static_assert(sizeof(DtIodCpu) == 4);

inline constexpr int kOptionBytes = 256;
// Option bytes of the loaded program, byte for byte.
struct DtIodOpt {
  uint8_t ab[kOptionBytes];
};
static_assert(sizeof(DtIodOpt) == 256);

// Register block. R14 is the PSW, R15 the stack pointer.
struct DtIodReg {
  uint32_t dwRunState;    // filled on every get
  uint32_t dwTraceState;  // filled on every get
  uint16_t awR[16];
  uint32_t dwPC;
  uint16_t wIrq;
  uint16_t wExtIn;        // the low byte is the port byte of the last status read
  uint32_t dwSpare;
  uint32_t bNotReadable;  // 1 when the values are not current
};
static_assert(sizeof(DtIodReg) == 56);

// Break conditions.
struct DtIodBcn {
  uint32_t bSoftwareBreaks;  // 0: break words are neither planted nor put into flash
  uint32_t dwHardwareTrigger;  // 1 "Break", 0 "Disable"
  uint32_t dwCondition;        // current condition number 0-3
};
static_assert(sizeof(DtIodBcn) == 12);

inline constexpr int kTriggerConditions = 4;
inline constexpr int kTriggerGroups = 2;  // room in a record, whatever the chip offers

struct DtIodTrigger {
  uint32_t dwKind;  // 0 Disable, 1 Read, 2 Write, 3 RW, 4 DMA-Read, 5 DMA-Write, 6 DMA-RW
  uint32_t dwAddress;
  uint32_t dwData;  // high byte for the odd address, low byte for the even one
  uint32_t dwMask;
};
static_assert(sizeof(DtIodTrigger) == 16);

// One trigger-condition record; the block is four of them.
struct DtIodTcn {
  DtIodTrigger group[kTriggerGroups];
  uint32_t bBreakOutOfRange;  // 0 IGNORE, else BREAK
  uint32_t bBreakOddAddress;
  uint32_t bBreakUndefined;
  uint32_t bBreakWait;
};
static_assert(sizeof(DtIodTcn) == 48);
static_assert(sizeof(DtIodTcn) * kTriggerConditions == 192);

inline constexpr int kMaxSoftwareBreaks = 20;
// Number a temporary end-address break reads as.
inline constexpr uint32_t kTemporaryBreakNumber = 21;

// One software breakpoint (14 bytes, packed as stored).
#pragma pack(push, 1)
struct DtIodBptEntry {
  uint32_t dwNumber;  // 1-20
  uint32_t dwAddress;
  uint32_t bEnabled;
  uint16_t wSaved;    // instruction word under a planted break word
};
#pragma pack(pop)
static_assert(sizeof(DtIodBptEntry) == 14);

// The software-breakpoint table, kept sorted by number.
struct DtIodBpt {
  uint32_t dwCount;  // 0-20
  DtIodBptEntry entry[kMaxSoftwareBreaks];
  uint8_t abSpare[16];
  uint32_t bTemporary;  // a temporary end-address break is set
  uint32_t dwTemporaryAddress;
};
static_assert(sizeof(DtIodBpt) == 308);
static_assert(offsetof(DtIodBpt, bTemporary) == 300);

inline constexpr int kTraceWords = 133;
// Entries of the deepest trace ring plus the start and end markers.
inline constexpr int kTraceWordsUsed = 130;

struct DtIodTrcInfo {
  uint32_t bStarted;    // a capture has been started since the block was cleared
  uint32_t bCapturing;  // the back end is capturing now
  uint32_t bValid;      // first field of the saved part
  uint32_t dwStartPC;
  uint32_t dwEndPC;     // -1 when read while running
  uint32_t dwWordCount; // entries + 2 markers
  uint32_t adwWords[kTraceWords];
};
static_assert(sizeof(DtIodTrcInfo) == 556);
// Profiles hold the valid field and what follows, up to the last word a
// trace can fill.
inline constexpr size_t kTrcInfoSavedOffset = offsetof(DtIodTrcInfo, bValid);
inline constexpr int kTrcInfoSavedBytes = 536;
static_assert(kTrcInfoSavedOffset + kTrcInfoSavedBytes <= sizeof(DtIodTrcInfo));
static_assert(kTrcInfoSavedBytes == 4 * (4 + kTraceWordsUsed));

inline constexpr int kTraceListEntries = 2048;
// The executed-instruction list the trace window shows.
struct TraceDisplayList {
  uint32_t bValid;
  uint32_t dwStart;
  uint32_t dwCount;
  uint32_t adwRing[kTraceListEntries];  // entry i is adwRing[(start + i) & 0x7FF]
};
