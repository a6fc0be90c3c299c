/*
 * Copies the chip information section into a local block and checks it in a fixed order, length,
 * marker, version, then sizes, so the first failing check decides the diagnostic.
 */
#include "utils/spanora/memory_size.h"

#include <algorithm>
#include <cstring>

#include "formats/chip_info.h"

namespace spanora {

namespace {

// The block's fields end with the RAM size's last byte.
constexpr uint32_t kUsedBlockBytes = formats::kChipRamSize + 3;

bool Refuse(std::string& diagnostic, const char* text) {
  diagnostic = text;
  return false;
}

}  // namespace

bool GetMemSize(const formats::Elf32Reader& elf, MemSize& out, std::string& diagnostic) {
  const formats::Elf32Section* section = elf.FindSection(formats::kChipInfoSection);
  if (!section) return Refuse(diagnostic, "GetMemSize : .chip_info section not found\n");
  const std::span<const uint8_t> data = elf.SectionData(*section);
  if (data.size() < kUsedBlockBytes)
    return Refuse(diagnostic, "GetMemSize : .chip_info section too small\n");
  formats::ChipInfoBlock block;
  // A section longer than the block is cut, so the copy stays inside block.bytes.
  std::memcpy(block.bytes, data.data(), std::min<size_t>(data.size(), formats::kChipInfoSize));
  if (!block.HasMagic()) return Refuse(diagnostic, "GetMemSize : MAG_INFO not match\n");
  if (block.Version() != 16) return Refuse(diagnostic, "GetMemSize : format version not match\n");
  uint32_t rom_kb = 0;
  // Zero is refused here because PercentUsed divides by these sizes.
  if (!block.RomKilobytes(rom_kb) || !block.RamBytes(out.ram) || rom_kb == 0 || out.ram == 0)
    return Refuse(diagnostic, "GetMemSize : memory size not valid\n");
  // The largest four-digit size, 9999 KB, gives 10238976, well within 32 bits.
  out.rom = rom_kb * 1024;
  return true;
}

}  // namespace spanora
