// The HEX converter's program reader on arbitrary bytes: segments placed in
// the ROM image, the chip block read, and the HEX text and the Flash-BIOS
// object of what passes.
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <span>

#include "utils/hexora/bios_object.h"
#include "utils/hexora/elf_image.h"
#include "utils/hexora/hex_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hexora::StringConsole console;
  console.tracing = true;
  // One image for every input, filled afresh: a new 1 MB image per input
  // spent most of the run in the kernel's page faults.
  static hexora::RomImage image = hexora::NewRomImage(0xFF);
  image.resize(hexora::kImageSize);
  std::memset(image.data(), 0xFF, image.size());
  if (!hexora::PlaceElfImage({data, size}, image, console)) return 0;
  hexora::ChipValues chip;
  if (!hexora::ReadChipValues(image, chip)) return 0;
  const uint64_t hex_size = hexora::HexSize(chip.rom_kb, chip.option_pos);
  // The full 1 MB text is slow to build on every input; the checks above are
  // what reads outside bytes.
  if (hex_size <= 0x10000) {
    const hexora::HexHeader header{"fuzz.elf", "", chip.chip_name};
    if (hexora::BuildHexText(image, hex_size, &header).empty()) std::abort();
  }
  if (hexora::HasBiosArea(chip.option_pos, chip.bios_start)) {
    const std::span<const uint8_t> bios(image.data() + chip.bios_start,
                                        chip.option_pos - chip.bios_start);
    if (hexora::BuildBiosObject(bios).size() != hexora::kBiosObjectHeaderSize + bios.size())
      std::abort();
  }
  return 0;
}
