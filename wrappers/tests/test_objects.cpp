/*
 * Builds small ELF32 relocatables in memory and returns their bytes; putting them on disk is left
 * to the caller. For debug objects, DwarfObject composes an abbreviation table and a matching unit
 * body, UnitBytes puts the unit header in front, and ObjectWithDebug wraps both in sections.
 * Option objects take a separate path with a single section.
 */
#include "wrappers/tests/test_objects.h"

#include "formats/chip_info.h"
#include "formats/elf32_writer.h"

namespace wrappers_test {

std::string UnitBytes(uint16_t version, uint32_t abbrev_offset, uint8_t address_size,
                      const std::string& body) {
  std::string u;
  // The length field does not count itself: 2 + 4 + 1 header bytes follow it, then the body. A
  // 12-byte body gives 19, stored low byte first as 13 00 00 00 in hex.
  uint32_t length = static_cast<uint32_t>(body.size() + 7);
  for (int i = 0; i < 4; ++i) u.push_back(static_cast<char>(length >> (8 * i)));
  u.push_back(static_cast<char>(version));
  u.push_back(static_cast<char>(version >> 8));
  for (int i = 0; i < 4; ++i) u.push_back(static_cast<char>(abbrev_offset >> (8 * i)));
  u.push_back(static_cast<char>(address_size));
  return u + body;
}

std::string ObjectWithDebug(const std::string& abbrev, const std::string& info) {
  formats::Elf32Writer w(formats::ET_REL);
  w.AddSection(".text", formats::SHT_PROGBITS, formats::SHF_ALLOC | formats::SHF_EXECINSTR, 0,
               std::string(2, '\0'), 2);
  w.AddSection(".debug_abbrev", formats::SHT_PROGBITS, 0, 0, abbrev);
  w.AddSection(".debug_info", formats::SHT_PROGBITS, 0, 0, info);
  return w.Write();
}

std::string DwarfObject(int language, int version) {
  if (language == kNoDwarf) {
    formats::Elf32Writer w(formats::ET_REL);
    w.AddSection(".text", formats::SHT_PROGBITS, formats::SHF_ALLOC | formats::SHF_EXECINSTR, 0,
                 std::string(2, '\0'), 2);
    return w.Write();
  }
  // Abbreviation 1: compile unit, no children, producer (string), language
  // (data2), name (string).
  std::string abbrev("\x01\x11\x00\x25\x08", 5);
  // This pair and the two data bytes below go in or stay out together; otherwise a reader would
  // take the name's bytes for the language.
  if (language != kNoLanguage) abbrev += std::string("\x13\x05", 2);
  abbrev += std::string("\x03\x08\x00\x00\x00", 5);
  std::string body = std::string("test\0", 5);
  body.insert(0, 1, '\x01');
  if (language != kNoLanguage) {
    // Low byte first: 0x8001 becomes 01 80.
    body.push_back(static_cast<char>(language & 0xFF));
    body.push_back(static_cast<char>(language >> 8));
  }
  body += std::string("x.c\0\0", 5);
  return ObjectWithDebug(abbrev, UnitBytes(static_cast<uint16_t>(version), 0, 4, body));
}

std::string OptionObject(const std::string& chip, size_t size) {
  std::string block(size, '\0');
  // A smaller block stays all zero, so a test can ask for an undersized section without replace
  // running past the end.
  if (size >= formats::kChipInfoSize) {
    block.replace(formats::kChipMagic, 15, formats::kChipMagicText, 15);
    block.replace(formats::kChipName, chip.size(), chip);
    block[formats::kChipVersion] = 16;
  }
  formats::Elf32Writer w(formats::ET_REL);
  w.AddSection(".user_option", formats::SHT_PROGBITS, formats::SHF_ALLOC, 0, block, 4);
  return w.Write();
}

}  // namespace wrappers_test
