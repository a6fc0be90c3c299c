// The sizes of DWARF 2 and 3 attribute values by their form: the one
// description that the readers which pass over values and those which read
// them share, with DW_FORM_indirect resolved in one place.
#pragma once

#include <cstdint>

#include "formats/cursor.h"

namespace formats {

// The form of the attribute value at the cursor. A DW_FORM_indirect value
// begins with the ULEB128 number of its form, and the standard puts no
// limit on that number, so it may name DW_FORM_indirect again: each such
// step is followed (each reads at least a byte, so the chain ends by the
// end of the data) and the cursor is left at the value itself. Any other
// form is returned as it is. A truncated number fails the cursor.
uint64_t ResolveDwarfForm(ByteCursor& cur, uint64_t form);

// The size of a DW_FORM_ref_addr value in a unit of `version`: DWARF 2
// gives it the size of an address, DWARF 3 and later the size of a section
// offset (4 bytes in the 32-bit format, the only one the suite reads).
constexpr uint8_t DwarfRefAddrSize(uint16_t version, uint8_t address_size) {
  return version <= 2 ? address_size : 4;
}

// Passes over one value of `form`, DW_FORM_indirect resolved first: an
// address takes address_size bytes, a DW_FORM_ref_addr ref_addr_size (see
// DwarfRefAddrSize). False
// for a form of unknown size or a value that runs past the cursor's end.
bool SkipDwarfValue(ByteCursor& cur, uint64_t form, uint8_t address_size, uint8_t ref_addr_size);

}  // namespace formats
