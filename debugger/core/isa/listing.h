// The text pieces of a code listing: the byte column and the instruction or
// data directive. The code rows and the trace lines build on them, as does
// the U command.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/core/isa/disassembler.h"
#include "debugger/core/isa/target_access.h"

namespace isa {

enum class ListingKind { kCode, kData };

// Width of the byte column, blanks included.
inline constexpr size_t kByteColumnWidth = 12;

// Appends the byte column: for code with an even count each 16-bit word as
// "%04X ", otherwise each byte as "%02X "; then blanks up to twelve
// characters.
void FormatInstructionBytes(ITargetReader& target, ListingKind kind, uint32_t count,
                            uint32_t address, std::string& text);

// Code: the disassembly of the instruction. Data: "DB" padded to eight
// characters and each byte as "%02Xh", separated by commas.
std::string FormatDataDirective(ITargetReader& target, ISymbolNames* symbols, ListingKind kind,
                                uint32_t count, uint32_t address);

}  // namespace isa
