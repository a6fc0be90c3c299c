// The small services every reader of the debugging information shares: the
// formatter of trace and log texts, and the LEB128 and address readers. The
// readers are thin names over the bounded cursor of formats/: a read past
// the data fails the cursor instead of overrunning.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/cursor.h"

// printf-style text of at most 4,095 characters (a longer result is cut).
std::string PdFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An unsigned LEB128 number; numbers wider than 32 bits fail the cursor.
uint32_t ReadUleb32(formats::ByteCursor& cur);
// The same at base[position], advancing the position past it; `ok` (when
// given) is cleared when the number runs past the base or is too wide.
uint32_t ReadUleb128(std::span<const uint8_t> base, uint32_t& position, bool* ok = nullptr);
// A signed LEB128 number into 32 bits, sign-extended from bit 6 of its last
// byte when it has fewer than 32 bits.
int32_t ReadSleb32(formats::ByteCursor& cur);
// 1 byte for an address size of 1, 2 bytes for 2, 4 bytes for any other.
uint32_t ReadAddress(formats::ByteCursor& cur, uint32_t address_size);
