// LEB128 variable-length integers, as DWARF writes them.
#pragma once

#include <cstdint>
#include <string>

#include "formats/cursor.h"

namespace formats {

// Reads a value of at most 64 significant bits; a longer or unterminated
// encoding fails the cursor.
uint64_t ReadUleb128(ByteCursor& cur);
int64_t ReadSleb128(ByteCursor& cur);

void AppendUleb128(std::string& out, uint64_t value);
void AppendSleb128(std::string& out, int64_t value);

}  // namespace formats
