// The program conventions every reader of a Qentra program shares: the
// header check of a linked program (ELF32 LE, ET_EXEC, the Qentra machine),
// the section look-up by name, and the 256-byte chip information block at
// program addresses 0x7F00-0x7FFF with the chip name, the Flash-BIOS range
// and the memory sizes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/elf32_reader.h"

namespace formats {

inline constexpr uint32_t kChipInfoAddress = 0x7F00;
inline constexpr uint32_t kChipInfoSize = 256;
// A linked program carries the block as its section ".chip_info"; a chip
// option object (.opt) carries it as the whole of its ".user_option".
inline constexpr char kChipInfoSection[] = ".chip_info";
inline constexpr char kUserOptionSection[] = ".user_option";
inline constexpr uint32_t kProgramRomStart = 0x8000;
inline constexpr uint32_t kProgramAddressLimit = 0x100000;  // 20-bit program addresses
// The longest chip name the debugger takes from the block.
inline constexpr size_t kChipNameMax = 30;

// Field offsets of the block.
inline constexpr uint32_t kChipOptionPos = 0xB8;
inline constexpr uint32_t kChipBiosStart = 0xBC;
inline constexpr uint32_t kChipMagic = 0xC0;
inline constexpr uint32_t kChipName = 0xD0;
inline constexpr uint32_t kChipVersion = 0xE0;
inline constexpr uint32_t kChipRomSize = 0xE8;
inline constexpr uint32_t kChipRamSize = 0xEA;
inline constexpr char kChipMagicText[] = "CHIPINFORMATION";

struct ChipInfoBlock {
  uint8_t bytes[kChipInfoSize] = {};

  uint32_t OptionPos() const;
  uint32_t BiosStart() const;
  bool HasMagic() const;  // "CHIPINFORMATION" and its NUL
  uint16_t Version() const;
  // The chip name from 0xD0: up to its NUL and at most `max_len` characters
  // (the field runs on into the next ones, as the debugger reads it).
  std::string ChipName(size_t max_len = kChipNameMax) const;
  // The BCD sizes; false when a digit is not decimal.
  bool RomKilobytes(uint32_t& out) const;
  bool RamBytes(uint32_t& out) const;
};

// The header check of a linked program, in the fixed order of its messages
// ("CheckElfHeader : ..."). `error` may be null.
bool CheckElfHeader(std::span<const uint8_t> image, std::string* error);
// The quick test of the chip-option check: magic, ET_EXEC, the machine and
// the version only.
bool IsQentraExecutable(std::span<const uint8_t> image);

// The first section whose name equals `name`, case ignored: its file offsets
// [start, end). False when the image has no such section or cannot be read.
bool GetSection(std::span<const uint8_t> image, std::string_view name, uint32_t& start,
                uint32_t& end);

// Visits the loadable bytes: for each PT_LOAD header in table order, its
// p_filesz bytes at program address p_paddr + i (bytes outside the file are
// not visited).
template <typename Fn>
void ForEachLoadByte(const Elf32Reader& elf, Fn&& fn) {
  for (const Elf32ProgramHeader& ph : elf.ProgramHeaders()) {
    if (ph.type != PT_LOAD) continue;
    std::span<const uint8_t> data = elf.SegmentData(ph);
    for (uint32_t i = 0; i < data.size(); ++i) fn(ph.paddr + i, data[i]);
  }
}

// The block as the segments cover 0x7F00-0x7FFF; bytes no segment covers are 0.
ChipInfoBlock CollectChipInfoBlock(const Elf32Reader& elf);

}  // namespace formats
