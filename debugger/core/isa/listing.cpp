/*
 * Builds listing text by reading the target afresh on each call; code goes to the disassembler,
 * data is written out byte by byte.
 */
#include "debugger/core/isa/listing.h"

#include "platform/strformat.h"

namespace isa {

void FormatInstructionBytes(ITargetReader& target, ListingKind kind, uint32_t count,
                            uint32_t address, std::string& text) {
  size_t start = text.size();
  if (kind == ListingKind::kCode && count % 2 == 0) {
    for (uint32_t i = 0; i < count; i += 2) {
      platform::StrAppendf(text, "%04X ", target.ReadValue(address + i, 2));
    }
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      platform::StrAppendf(text, "%02X ", target.ReadValue(address + i, 1));
    }
  }
  // Measured from `start`, so text already in the string does not count. Two code words take 10
  // characters and gain two blanks; five data bytes take 15 and are not cut.
  if (text.size() - start < kByteColumnWidth) text.resize(start + kByteColumnWidth, ' ');
}

std::string FormatDataDirective(ITargetReader& target, ISymbolNames* symbols, ListingKind kind,
                                uint32_t count, uint32_t address) {
  if (kind == ListingKind::kCode) return DisassembleInstruction(target, address, symbols);
  std::string text = "DB      ";
  for (uint32_t i = 0; i < count; ++i) {
    if (i != 0) text += ',';
    platform::StrAppendf(text, "%02Xh", target.ReadValue(address + i, 1));
  }
  return text;
}

}  // namespace isa
