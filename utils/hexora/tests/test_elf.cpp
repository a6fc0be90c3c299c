/*
 * Builds small ELF executables in memory and then alters chosen fields of them. MakeProgram turns
 * the chip block and each given segment into a section with a program header over it and returns
 * the written image as a string. The patch functions overwrite bytes of that string in place, so
 * they run after it. Numbers are stored byte by byte, low byte first unless noted, so the result
 * does not depend on the host's byte order.
 */
#include "utils/hexora/tests/test_elf.h"

#include <algorithm>
#include <cstring>

#include "formats/chip_info.h"
#include "formats/elf32_writer.h"

namespace hexora_test {

namespace {

void Put32At(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

uint32_t Get32At(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(s[at + i])} << (8 * i);
  return v;
}

}  // namespace

std::string ChipBlock(const TestChip& chip) {
  std::string block(formats::kChipInfoSize, '\0');
  Put32At(block, formats::kChipOptionPos, chip.option_pos);
  Put32At(block, formats::kChipBiosStart, chip.bios_start);
  std::memcpy(block.data() + formats::kChipMagic, formats::kChipMagicText,
              sizeof formats::kChipMagicText);
  // Count and text have the same length, so the block keeps its size: a longer name is cut to 16
  // characters, a shorter one is followed by the zeros already there.
  block.replace(formats::kChipName, std::min<size_t>(chip.name.size(), 16),
                chip.name.substr(0, 16));
  block[formats::kChipVersion] = 16;
  // High byte first, unlike the two 32-bit values above: 0x0032 is stored as 00 32.
  block[formats::kChipRomSize] = static_cast<char>(chip.rom_bcd >> 8);
  block[formats::kChipRomSize + 1] = static_cast<char>(chip.rom_bcd);
  return block;
}

std::string MakeProgram(const TestChip& chip, const std::vector<TestSegment>& segments,
                        uint16_t type) {
  formats::Elf32Writer writer(type);
  std::vector<TestSegment> all;
  all.push_back({formats::kChipInfoAddress, ChipBlock(chip)});
  all.insert(all.end(), segments.begin(), segments.end());
  for (size_t i = 0; i < all.size(); ++i) {
    const TestSegment& s = all[i];
    const uint32_t index = writer.AddSection(".seg" + std::to_string(i), formats::SHT_PROGBITS,
                                             formats::SHF_ALLOC, s.paddr, s.bytes);
    formats::Elf32ProgramHeader ph;
    ph.type = s.type;
    ph.vaddr = s.paddr;
    ph.paddr = s.paddr;
    ph.filesz = static_cast<uint32_t>(s.bytes.size());
    ph.memsz = s.memsz ? s.memsz : ph.filesz;
    ph.flags = formats::PF_R;
    ph.align = 1;
    writer.AddSegment(ph, index);
  }
  return writer.Write();
}

void PatchSegment(std::string& elf, uint32_t index, uint32_t field, uint32_t value) {
  // The table's place is read from e_phoff, so a patched e_phoff also moves later segment patches.
  // Index 0 is the chip block; the first of MakeProgram's `segments` is index 1.
  const uint32_t phoff = Get32At(elf, 28);
  Put32At(elf, phoff + index * formats::kElf32ProgramHeaderSize + field, value);
}

void PatchHeader32(std::string& elf, uint32_t offset, uint32_t value) {
  Put32At(elf, offset, value);
}

void PatchHeader16(std::string& elf, uint32_t offset, uint16_t value) {
  elf[offset] = static_cast<char>(value);
  elf[offset + 1] = static_cast<char>(value >> 8);
}

std::string Pattern(size_t count, uint8_t seed) {
  std::string s(count, '\0');
  for (size_t i = 0; i < count; ++i) {
    // The cast keeps the sum modulo 256. Seed 0xF8 with i = 1 gives 0xFF, which becomes 0x11.
    uint8_t b = static_cast<uint8_t>(seed + i * 7);
    if (b == 0xFF || b == 0x00 || b == 0x5A) b = 0x11;  // never a fill byte of the tests
    s[i] = static_cast<char>(b);
  }
  return s;
}

}  // namespace hexora_test
