// A program's loadable bytes as an Intel HEX image, for the tests of the
// HEX load: the ELF file's bytes from its chip block (0x7F00) to its last
// byte, those it leaves out erased (0xFF), one byte changed on request so
// the image is of another program. Test code only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/chip_info.h"
#include "formats/elf32_reader.h"
#include "formats/intel_hex.h"
#include "platform/file.h"

namespace testing_support {

// Empty when the file is no ELF program.
inline std::string ProgramAsHex(const std::string& elfPath, std::optional<uint32_t> flipped = std::nullopt) {
  std::vector<uint8_t> bytes;
  formats::Elf32Reader elf;
  if (!platform::ReadWholeFile(elfPath, bytes) || !elf.Parse(bytes)) return {};
  std::vector<uint8_t> image(0x100000, 0xFF);
  uint32_t end = formats::kProgramRomStart;
  formats::ForEachLoadByte(elf, [&](uint32_t a, uint8_t byte) {
    if (a >= image.size()) return;
    image[a] = byte;
    end = std::max(end, a + 1);
  });
  if (flipped && *flipped < image.size()) image[*flipped] ^= 0x01;
  formats::HexWriter w;
  w.Data(formats::kChipInfoAddress, {image.data() + formats::kChipInfoAddress, end - formats::kChipInfoAddress}, 16,
         formats::HexAddressRecords::kSegment);
  w.End();
  return w.Text();
}

}  // namespace testing_support
