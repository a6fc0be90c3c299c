// Linked programs for the converter's tests, made in memory: a chip block
// and loadable segments at chosen physical addresses, plus a patch of one
// program-header field for the inputs the converter must refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hexora_test {

struct TestSegment {
  uint32_t paddr = 0;
  std::string bytes;     // the file bytes (p_filesz)
  uint32_t memsz = 0;    // 0: as many as the file bytes
  uint32_t type = 1;     // PT_LOAD
};

struct TestChip {
  std::string name = "TQ710000";
  uint16_t rom_bcd = 0x0032;  // 32 KB
  uint32_t option_pos = 0x8000;
  uint32_t bios_start = 0;
};

// The 256-byte chip block.
std::string ChipBlock(const TestChip& chip);
// An executable with the chip block as a segment at 0x7F00 (first), then
// `segments`; `type` goes into e_type.
std::string MakeProgram(const TestChip& chip, const std::vector<TestSegment>& segments,
                        uint16_t type = 2);
// Overwrites the u32 at `field` (0 p_type, 4 p_offset, 12 p_paddr, 16
// p_filesz...) of program header `index`.
void PatchSegment(std::string& elf, uint32_t index, uint32_t field, uint32_t value);
// Overwrites a u32 of the file header (28 e_phoff ...) or u16 (44 e_phnum ...).
void PatchHeader32(std::string& elf, uint32_t offset, uint32_t value);
void PatchHeader16(std::string& elf, uint32_t offset, uint16_t value);

// `count` bytes of a pattern that differs from every fill byte the tests use.
std::string Pattern(size_t count, uint8_t seed);

}  // namespace hexora_test
