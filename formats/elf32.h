// ELF32 little-endian structures and constants, as the suite's programs and
// the Qentra tool chain write them. Our own definitions; the values are the
// standard ones.
#pragma once

#include <cstdint>

namespace formats {

inline constexpr uint16_t EM_QENTRA = 0xAD45;

inline constexpr uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
inline constexpr uint8_t ELFCLASS32 = 1;
inline constexpr uint8_t ELFDATA2LSB = 1;
inline constexpr uint8_t EV_CURRENT = 1;

// e_type
inline constexpr uint16_t ET_NONE = 0;
inline constexpr uint16_t ET_REL = 1;
inline constexpr uint16_t ET_EXEC = 2;

// Section types
inline constexpr uint32_t SHT_NULL = 0;
inline constexpr uint32_t SHT_PROGBITS = 1;
inline constexpr uint32_t SHT_SYMTAB = 2;
inline constexpr uint32_t SHT_STRTAB = 3;
inline constexpr uint32_t SHT_RELA = 4;
inline constexpr uint32_t SHT_NOTE = 7;
inline constexpr uint32_t SHT_NOBITS = 8;
inline constexpr uint32_t SHT_REL = 9;

// Section flags
inline constexpr uint32_t SHF_WRITE = 0x1;
inline constexpr uint32_t SHF_ALLOC = 0x2;
inline constexpr uint32_t SHF_EXECINSTR = 0x4;

// Special section indexes
inline constexpr uint16_t SHN_UNDEF = 0;
inline constexpr uint16_t SHN_LORESERVE = 0xFF00;
inline constexpr uint16_t SHN_ABS = 0xFFF1;
inline constexpr uint16_t SHN_COMMON = 0xFFF2;

// Segment types and flags
inline constexpr uint32_t PT_NULL = 0;
inline constexpr uint32_t PT_LOAD = 1;
inline constexpr uint32_t PF_X = 1;
inline constexpr uint32_t PF_W = 2;
inline constexpr uint32_t PF_R = 4;

// Symbol binding and type (st_info = binding << 4 | type)
inline constexpr uint8_t STB_LOCAL = 0;
inline constexpr uint8_t STB_GLOBAL = 1;
inline constexpr uint8_t STB_WEAK = 2;
inline constexpr uint8_t STT_NOTYPE = 0;
inline constexpr uint8_t STT_OBJECT = 1;
inline constexpr uint8_t STT_FUNC = 2;
inline constexpr uint8_t STT_SECTION = 3;
inline constexpr uint8_t STT_FILE = 4;

inline constexpr uint8_t ElfStInfo(uint8_t binding, uint8_t type) {
  return static_cast<uint8_t>(binding << 4 | (type & 0xF));
}
inline constexpr uint8_t ElfStBind(uint8_t info) { return info >> 4; }
inline constexpr uint8_t ElfStType(uint8_t info) { return info & 0xF; }

// On-disk sizes of the records below.
inline constexpr uint32_t kElf32HeaderSize = 52;
inline constexpr uint32_t kElf32SectionHeaderSize = 40;
inline constexpr uint32_t kElf32ProgramHeaderSize = 32;
inline constexpr uint32_t kElf32SymbolSize = 16;
// Offset of e_machine in the file header (fixture tools patch it there).
inline constexpr uint32_t kElf32MachineOffset = 18;

struct Elf32Header {
  uint8_t ident[16] = {};
  uint16_t type = 0;
  uint16_t machine = 0;
  uint32_t version = 0;
  uint32_t entry = 0;
  uint32_t phoff = 0;
  uint32_t shoff = 0;
  uint32_t flags = 0;
  uint16_t ehsize = 0;
  uint16_t phentsize = 0;
  uint16_t phnum = 0;
  uint16_t shentsize = 0;
  uint16_t shnum = 0;
  uint16_t shstrndx = 0;
};

struct Elf32SectionHeader {
  uint32_t name = 0;  // offset in the section-name string table
  uint32_t type = 0;
  uint32_t flags = 0;
  uint32_t addr = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t link = 0;
  uint32_t info = 0;
  uint32_t addralign = 0;
  uint32_t entsize = 0;
};

struct Elf32ProgramHeader {
  uint32_t type = 0;
  uint32_t offset = 0;
  uint32_t vaddr = 0;
  uint32_t paddr = 0;
  uint32_t filesz = 0;
  uint32_t memsz = 0;
  uint32_t flags = 0;
  uint32_t align = 0;
};

struct Elf32Symbol {
  uint32_t name = 0;
  uint32_t value = 0;
  uint32_t size = 0;
  uint8_t info = 0;
  uint8_t other = 0;
  uint16_t shndx = 0;
};

}  // namespace formats
