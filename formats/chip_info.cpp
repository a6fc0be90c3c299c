/*
 * Reads the chip information block and the ELF header of a Qentra program. CollectChipInfoBlock
 * builds the 256 bytes from the loadable segments, and the ChipInfoBlock methods decode single
 * fields from that copy on demand. The two header checks and GetSection work on the raw file image
 * and need no block.
 */
#include "formats/chip_info.h"

#include <cstring>

#include "formats/cursor.h"

namespace formats {

namespace {

// Little-endian: 78 56 34 12 gives 0x12345678. Widening each byte first keeps the shift by 24 out
// of signed int.
uint32_t U32At(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// `digits` BCD digits from `p`, most significant first.
bool Bcd(const uint8_t* p, int digits, uint32_t& out) {
  // Bytes 01 28 with four digits give 0128, so 128. On a false return out holds only the digits
  // before the bad one.
  out = 0;
  for (int i = 0; i < digits; ++i) {
    const uint8_t byte = p[i / 2];
    const uint8_t d = (i % 2 == 0) ? byte >> 4 : byte & 0xF;
    if (d > 9) return false;
    out = out * 10 + d;
  }
  return true;
}

bool Refuse(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

}  // namespace

uint32_t ChipInfoBlock::OptionPos() const { return U32At(bytes + kChipOptionPos); }
uint32_t ChipInfoBlock::BiosStart() const { return U32At(bytes + kChipBiosStart); }

bool ChipInfoBlock::HasMagic() const {
  // sizeof counts the NUL, so 16 bytes are compared and a longer text does not match.
  return std::memcmp(bytes + kChipMagic, kChipMagicText, sizeof kChipMagicText) == 0;
}

uint16_t ChipInfoBlock::Version() const {
  return static_cast<uint16_t>(bytes[kChipVersion] | bytes[kChipVersion + 1] << 8);
}

std::string ChipInfoBlock::ChipName(size_t max_len) const {
  std::string name;
  // Two limits apply besides the NUL: max_len, and the block's end, 48 bytes after 0xD0.
  for (size_t i = kChipName; i < kChipInfoSize && name.size() < max_len && bytes[i]; ++i)
    name.push_back(static_cast<char>(bytes[i]));
  return name;
}

bool ChipInfoBlock::RomKilobytes(uint32_t& out) const { return Bcd(bytes + kChipRomSize, 4, out); }
bool ChipInfoBlock::RamBytes(uint32_t& out) const { return Bcd(bytes + kChipRamSize, 6, out); }

bool CheckElfHeader(std::span<const uint8_t> image, std::string* error) {
  // Must come first, since the reads below rely on a full header being there.
  if (image.size() < kElf32HeaderSize)
    return Refuse(error, "CheckElfHeader : Data size is too small");
  const uint8_t* h = image.data();
  if (std::memcmp(h, kElfMagic, 4) != 0) return Refuse(error, "CheckElfHeader : Invalid ELFMAG");
  if (h[4] != ELFCLASS32) return Refuse(error, "CheckElfHeader : Invalid file class");
  if (h[5] != ELFDATA2LSB) return Refuse(error, "CheckElfHeader : Invalid endien");
  ByteCursor c(image.subspan(16, kElf32HeaderSize - 16));
  const uint16_t type = c.U16le();
  const uint16_t machine = c.U16le();
  const uint32_t version = c.U32le();
  // The cursor began at offset 16 and has read 8 bytes, so it stands at 24; skipping 26 brings it
  // to e_shstrndx at 50.
  c.Skip(50 - 24);  // entry .. shnum
  const uint16_t shstrndx = c.U16le();
  if (type != ET_EXEC) return Refuse(error, "CheckElfHeader : Invalid e_type");
  if (machine != EM_QENTRA) return Refuse(error, "CheckElfHeader : Invalid e_machine");
  if (version != EV_CURRENT) return Refuse(error, "CheckElfHeader : Invalid e_version");
  if (shstrndx == SHN_UNDEF) return Refuse(error, "CheckElfHeader : e_shstrndx == SHN_UNDEF");
  return true;
}

// File class, byte order and e_shstrndx are not looked at, so an image that passes here can still
// be refused by CheckElfHeader.
bool IsQentraExecutable(std::span<const uint8_t> image) {
  if (image.size() < kElf32HeaderSize || std::memcmp(image.data(), kElfMagic, 4) != 0)
    return false;
  ByteCursor c(image.subspan(16, 8));
  const uint16_t type = c.U16le();
  const uint16_t machine = c.U16le();
  const uint32_t version = c.U32le();
  return type == ET_EXEC && machine == EM_QENTRA && version == EV_CURRENT;
}

// On a false return start and end keep their old values. An offset of 0x1000 with size 0x100 gives
// 0x1000 and 0x1100.
bool GetSection(std::span<const uint8_t> image, std::string_view name, uint32_t& start,
                uint32_t& end) {
  Elf32Reader elf;
  if (!elf.Parse(image)) return false;
  const Elf32Section* s = elf.FindSection(name);
  if (!s) return false;
  start = s->header.offset;
  end = s->header.offset + s->header.size;
  return true;
}

ChipInfoBlock CollectChipInfoBlock(const Elf32Reader& elf) {
  ChipInfoBlock block;
  ForEachLoadByte(elf, [&](uint32_t address, uint8_t byte) {
    // Address 0x7F00 goes to index 0 and 0x7FFF to 255. Where segments overlap, the later one in
    // the table wins.
    if (address >= kChipInfoAddress && address < kChipInfoAddress + kChipInfoSize)
      block.bytes[address - kChipInfoAddress] = byte;
  });
  return block;
}

}  // namespace formats
