#include "utils/hexora/elf_image.h"

#include <algorithm>
#include <cstring>

#include "formats/chip_info.h"
#include "formats/elf32_reader.h"
#include "formats/elf32.h"
#include "platform/text.h"

namespace hexora {

namespace {

// One segment against the image's areas: data RAM is left out, everything
// else must end below 1 MB. Sums are 64-bit so that no address wraps.
bool PlaceSegment(std::span<const uint8_t> data, const formats::Elf32ProgramHeader& s,
                  RomImage& image, Console& console) {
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
  std::copy(data.begin(), data.end(), image.begin() + s.paddr);
  return true;
}

}  // namespace

bool PlaceElfImage(std::span<const uint8_t> elf, RomImage& image, Console& console) {
  if (image.size() != kImageSize) return false;
  // An executable by its magic and e_type: nothing else of the header, and
  // no section table, is asked of a ROM image.
  formats::Elf32Reader reader;
  if (!reader.ParseProgramHeaders(elf)) {
    console.Trace("%s\n", reader.Error().c_str());
    return false;
  }
  if (reader.Header().type != formats::ET_EXEC) {
    console.Trace("not an executable (e_type %u)\n", static_cast<unsigned>(reader.Header().type));
    return false;
  }
  const std::vector<formats::Elf32ProgramHeader>& segments = reader.ProgramHeaders();
  console.Trace("Number of program header : %d\n", static_cast<int>(segments.size()));
  for (size_t i = 0; i < segments.size(); ++i) {
    const formats::Elf32ProgramHeader& s = segments[i];
    if (s.type != formats::PT_LOAD) continue;
    console.Trace("Index : %d\n", static_cast<int>(i));
    console.Trace("    p_offset : %06X\n", s.offset);
    console.Trace("    p_paddr  : %06X\n", s.paddr);
    console.Trace("    p_filesz : %06X\n", s.filesz);
    if (!PlaceSegment(reader.SegmentData(s), s, image, console)) return false;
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
