// The trace display list: the trace block's words (start marker, trace
// words oldest first, end marker) decoded into the instructions that ran,
// with the branch decoding of the instruction set.
#pragma once

#include <cstdint>

#include "debugger/core/isa/target_access.h"
#include "debugger/target/io_blocks.h"

// Kinds of the words the trace block adds around the back end's words.
inline constexpr uint32_t kTraceMarkStart = 0xC;      // start address known
inline constexpr uint32_t kTraceMarkLostStart = 0xD;  // the ring wrapped
inline constexpr uint32_t kTraceMarkEnd = 0xE;        // stopped at the address
inline constexpr uint32_t kTraceMarkRunning = 0xF;    // read while running

// Display entries.
inline constexpr uint32_t kTraceEntryExecuted = 0xF0000000;  // | address
inline constexpr uint32_t kTraceEntryBranch = 0x08000000;
inline constexpr uint32_t kTraceEntryInterrupt = 0x04000000;
inline constexpr uint32_t kTraceEntryUnmatched = 0xD0000000;

// Trace modes (TRACEDIAG): decoded entries, decoded entries each followed by
// the raw word it consumed, or the raw words only.
enum TraceMode : uint32_t { kTraceDecoded = 0, kTraceDecodedRaw = 1, kTraceRaw = 2 };

inline uint32_t TraceWord(uint32_t kind, uint32_t address) {
  return kind << 28 | ((address >> 1) & 0x7FFFFF);
}
inline uint32_t TraceWordAddress(uint32_t word) { return (word & 0x7FFFFF) * 2; }

// Fills `list` from `count` block words. Modes 0 and 1 decode through
// `code`; mode 2 copies. Only the newest 2048 entries are kept.
void BuildTraceDisplayList(isa::ITargetMap& code, const uint32_t* words, uint32_t count,
                           uint32_t mode, TraceDisplayList& list);
