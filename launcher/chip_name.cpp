/*
 * Reads a chip name out of a program file. Both readers end in NameOfBlock, which applies the "TQ"
 * test: the HEX path builds a flat image of the low 32 KB and copies the information block from
 * it, while the ELF path parses the whole file and collects the block from the reader. Each
 * failure on the way gives nullopt, so callers cannot tell an unreadable file from one without a
 * name.
 */
#include "launcher/chip_name.h"

#include <algorithm>

#include "formats/chip_info.h"
#include "formats/elf32_reader.h"
#include "formats/intel_hex.h"
#include "platform/file.h"
#include "platform/text.h"

namespace launcher {

namespace {

// A program file larger than this is no program of the 20-bit core.
constexpr uint64_t kMaxProgramFile = uint64_t{64} << 20;

// The name field runs from 0xD0 to the end of the block.
constexpr size_t kNameFieldLength = formats::kChipInfoSize - formats::kChipName;

std::optional<std::string> NameOfBlock(const formats::ChipInfoBlock& block) {
  std::string name = block.ChipName(kNameFieldLength);
  if (!platform::StartsWithNoCase(name, "TQ")) return std::nullopt;
  return name;
}

}  // namespace

std::optional<uint32_t> LoadHexBelowRom(const std::string& path, std::vector<uint8_t>& image) {
  // Earlier contents are dropped before the file is read, so they are lost even when the read
  // fails. Addresses that no record covers stay zero.
  image.assign(kBelowRomSize, 0);
  formats::HexReadPolicy policy;
  policy.colon_anywhere = false;
  // Data, end and segment base records count; every other type is skipped.
  policy.types = {formats::HexTypeAction::kData,        formats::HexTypeAction::kEnd,
                  formats::HexTypeAction::kSegmentBase, formats::HexTypeAction::kIgnore,
                  formats::HexTypeAction::kIgnore,      formats::HexTypeAction::kIgnore};
  policy.other_types = formats::HexTypeAction::kIgnore;
  policy.end_required = false;
  uint64_t end = 0;
  const formats::HexReadResult result = formats::ReadHexFile(
      path, policy,
      [&](uint32_t address, std::span<const uint8_t> bytes) {
        // Counts data above the image too, since ChipNameFromHex needs to know how far the program
        // reaches. The 64-bit sum keeps a record that ends at the top of the 32-bit range from
        // wrapping to a small value.
        end = std::max<uint64_t>(end, uint64_t{address} + bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i)
          if (address + i < kBelowRomSize) image[address + i] = bytes[i];
      },
      kMaxProgramFile);
  if (!result.Ok()) return std::nullopt;
  return static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX));
}

std::optional<std::string> ChipNameFromHex(const std::string& path) {
  std::vector<uint8_t> image;
  const std::optional<uint32_t> end = LoadHexBelowRom(path, image);
  // The end is exclusive: a last byte at 0x7FFF gives 0x8000 and is refused, one at 0x8000 gives
  // 0x8001 and passes.
  if (!end || *end <= kBelowRomSize) return std::nullopt;
  formats::ChipInfoBlock block;
  std::copy_n(image.begin() + formats::kChipInfoAddress, formats::kChipInfoSize, block.bytes);
  return NameOfBlock(block);
}

std::optional<std::string> ChipNameFromElf(const std::string& path) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, nullptr, kMaxProgramFile)) return std::nullopt;
  // The span only points into bytes, so the string has to stay alive and unchanged while it is in
  // use.
  const std::span<const uint8_t> image(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       bytes.size());
  formats::Elf32Reader elf;
  if (!elf.Parse(image)) return std::nullopt;
  if (elf.Header().type != formats::ET_EXEC || elf.Header().version != 1) return std::nullopt;
  return NameOfBlock(formats::CollectChipInfoBlock(elf));
}

}  // namespace launcher
