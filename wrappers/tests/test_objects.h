// Small ELF objects for the link driver's tests, written with the shared
// ELF writer: relocatables with a DWARF 2 compile unit of a chosen language,
// and chip option objects.
#pragma once

#include <cstdint>
#include <string>

namespace wrappers_test {

inline constexpr int kNoDwarf = -1;     // no .debug_info at all
inline constexpr int kNoLanguage = -2;  // a compile unit without DW_AT_language

// One compile unit (version `version`) whose DW_AT_language is `language`
// (a DW_LANG value), or kNoDwarf / kNoLanguage.
std::string DwarfObject(int language, int version = 2);
// A relocatable with these raw .debug_abbrev and .debug_info bytes.
std::string ObjectWithDebug(const std::string& abbrev, const std::string& info);
// A chip option object: a .user_option of `size` bytes with the chip name at
// its offset 0xD0.
std::string OptionObject(const std::string& chip, size_t size = 256);

// The bytes of a compile unit header and body: unit length, version,
// abbreviation offset, address size.
std::string UnitBytes(uint16_t version, uint32_t abbrev_offset, uint8_t address_size,
                      const std::string& body);

}  // namespace wrappers_test
