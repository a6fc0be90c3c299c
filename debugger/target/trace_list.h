// The trace display list: the trace block's words (start marker, trace
// words oldest first, end marker) decoded into the instructions that ran,
// with the branch decoding of the instruction set.
#pragma once

#include <cstdint>

#include "debugger/core/isa/target_access.h"
#include "debugger/target/io_blocks.h"

// A trace word's kind is in its top four bits, and the address, in
// half-words, in its low 23.
inline constexpr uint32_t kTraceKindShift = 28;
inline constexpr uint32_t kTraceAddressMask = 0x7FFFFF;
inline constexpr uint32_t TraceWordKind(uint32_t word) { return word >> kTraceKindShift; }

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
// The kind of an executed-instruction entry; with a zero address the same
// kind is the marker of a trace read while the target was running.
inline constexpr uint32_t kTraceKindExecuted = TraceWordKind(kTraceEntryExecuted);

// Trace modes (TRACEDIAG): decoded entries, decoded entries each followed by
// the raw word it consumed, or the raw words only.
enum TraceMode : uint32_t { kTraceDecoded = 0, kTraceDecodedRaw = 1, kTraceRaw = 2 };

inline uint32_t TraceWord(uint32_t kind, uint32_t address) {
  return kind << kTraceKindShift | ((address >> 1) & kTraceAddressMask);
}
inline uint32_t TraceWordAddress(uint32_t word) { return (word & kTraceAddressMask) * 2; }

// Fills `list` from `count` block words. Modes 0 and 1 decode through
// `code`; mode 2 copies. Only the newest 2048 entries are kept.
void BuildTraceDisplayList(isa::ITargetMap& code, const uint32_t* words, uint32_t count,
                           uint32_t mode, TraceDisplayList& list);
