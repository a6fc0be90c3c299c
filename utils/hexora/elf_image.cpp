#include "utils/hexora/elf_image.h"

#include <algorithm>
#include <cstring>

#include "formats/chip_info.h"
#include "formats/cursor.h"
#include "formats/elf32.h"
#include "platform/text.h"

namespace hexora {

namespace {

// Offsets of the fields read from the file header and a program header.
constexpr size_t kTypeOffset = 16;
constexpr size_t kPhoffOffset = 28;
constexpr size_t kPhentsizeOffset = 42;

struct LoadSegment {
  uint32_t type = 0;
  uint32_t offset = 0;
  uint32_t paddr = 0;
  uint32_t filesz = 0;
};

// One segment against the image's areas: data RAM is left out, everything
// else must end below 1 MB. Sums are 64-bit so that no address wraps.
bool PlaceSegment(std::span<const uint8_t> elf, const LoadSegment& s, RomImage& image,
                  Console& console) {
  const uint64_t end = uint64_t{s.paddr} + s.filesz;
  if (s.paddr >= kDataRamStart && s.paddr < kDataRamEnd) {
    console.Trace(" Data Ram Erea Check\n");
    if (end > kDataRamEnd) {
      console.Trace(" Data Ram Erea Over Error\n");
      return false;
    }
    return true;
  }
  if (end >= kImageSize) {
    console.Trace(" Max Size Over\n");
    return false;
  }
  if (uint64_t{s.offset} + s.filesz > elf.size()) return false;
  std::copy_n(elf.data() + s.offset, s.filesz, image.begin() + s.paddr);
  return true;
}

}  // namespace

bool PlaceElfImage(std::span<const uint8_t> elf, RomImage& image, Console& console) {
  if (image.size() != kImageSize) return false;
  if (elf.size() < 4 || std::memcmp(elf.data(), formats::kElfMagic, 4) != 0) return false;
  formats::ByteCursor header(elf);
  header.Seek(kTypeOffset);
  const uint16_t type = header.U16le();
  header.Seek(kPhoffOffset);
  const uint32_t phoff = header.U32le();
  header.Seek(kPhentsizeOffset);
  const uint16_t phentsize = header.U16le();
  const uint16_t phnum = header.U16le();
  if (!header.Ok() || type != formats::ET_EXEC) return false;

  console.Trace("Number of program header : %d\n", phnum);
  for (uint32_t i = 0; i < phnum; ++i) {
    const uint64_t at = uint64_t{phoff} + uint64_t{i} * phentsize;
    if (at + formats::kElf32ProgramHeaderSize > elf.size()) return false;
    formats::ByteCursor ph(elf.subspan(static_cast<size_t>(at), formats::kElf32ProgramHeaderSize));
    LoadSegment s;
    s.type = ph.U32le();
    s.offset = ph.U32le();
    ph.U32le();  // p_vaddr: the image is placed by physical addresses
    s.paddr = ph.U32le();
    s.filesz = ph.U32le();
    if (s.type != formats::PT_LOAD) continue;
    console.Trace("Index : %d\n", i);
    console.Trace("    p_offset : %06X\n", s.offset);
    console.Trace("    p_paddr  : %06X\n", s.paddr);
    console.Trace("    p_filesz : %06X\n", s.filesz);
    if (!PlaceSegment(elf, s, image, console)) return false;
  }
  return true;
}

bool ReadChipValues(const RomImage& image, ChipValues& chip) {
  if (image.size() < formats::kChipInfoAddress + formats::kChipInfoSize) return false;
  formats::ChipInfoBlock block;
  std::memcpy(block.bytes, image.data() + formats::kChipInfoAddress, formats::kChipInfoSize);
  chip.chip_name = block.ChipName(kHexoraChipNameMax);
  if (!platform::StartsWithNoCase(chip.chip_name, "TQ")) return false;
  // Four BCD digits, first byte high; the digits are taken as they stand.
  const uint8_t hi = block.bytes[formats::kChipRomSize];
  const uint8_t lo = block.bytes[formats::kChipRomSize + 1];
  chip.rom_kb = 1000u * (hi >> 4) + 100u * (hi & 0xF) + 10u * (lo >> 4) + (lo & 0xF);
  chip.option_pos = block.OptionPos();
  chip.bios_start = block.BiosStart();
  return true;
}

}  // namespace hexora
