/*
 * Decides whether a chip's BIOS area gets an object file of its own, names that file and builds
 * its bytes. BuildBiosObject only appends: file header, section headers, section names, symbol
 * table, symbol names, BIOS bytes. The offset constants state the same order, so moving or
 * resizing a part means changing both. The functions for deciding, naming and building do not call
 * one another, so BuildBiosObject takes the bytes it is given without applying the HasBiosArea
 * limits.
 */
#include "utils/hexora/bios_object.h"

#include <cstring>

#include "formats/chip_info.h"
#include "formats/elf32.h"
#include "platform/path.h"
#include "platform/text.h"

namespace hexora {

namespace {

using namespace formats;

// The fixed layout: file header, five section headers, the section-name
// strings, the symbol table, the symbol strings, then the BIOS bytes.
constexpr uint32_t kSectionCount = 5;
// With a 52-byte file header, 40-byte section headers and 16-byte symbols, the parts start at 52,
// 252, 332 and 364 and the BIOS bytes at 396. The static_assert below checks only that last sum,
// not what BuildBiosObject appends.
constexpr uint32_t kShstrtabOffset = kElf32HeaderSize + kSectionCount * kElf32SectionHeaderSize;
constexpr uint32_t kShstrtabSize = 80;
constexpr uint32_t kSymtabOffset = kShstrtabOffset + kShstrtabSize;
constexpr uint32_t kSymtabSize = 2 * kElf32SymbolSize;
constexpr uint32_t kStrtabOffset = kSymtabOffset + kSymtabSize;
constexpr uint32_t kStrtabSize = 32;
static_assert(kStrtabOffset + kStrtabSize == kBiosObjectHeaderSize);

// Index of ".bios.text" in kSections. The symbol refers to it too, so it must follow any
// reordering of that table.
constexpr uint32_t kTextSection = 4;
constexpr uint32_t kObjectFlags = 2;

struct NamedString {
  uint32_t offset;
  const char* text;
};
// The offsets must equal the name fields in kSections, and each text must leave a zero byte after
// it: ".bios.text" covers 64-73 of 80.
constexpr NamedString kSectionNames[] = {
    {16, "shstrtab"}, {32, "symtab"}, {48, "strtab"}, {64, ".bios.text"}};
constexpr NamedString kSymbolNames[] = {{16, "__bios_entry"}};

// sh_size of the text section is the BIOS size, filled in when written.
constexpr Elf32SectionHeader kSections[kSectionCount] = {
    // name, type, flags, addr, offset, size, link, info, addralign, entsize
    {0, SHT_NULL, 0, 0, 0, 0, 0, 0, 0, 0},
    {16, SHT_STRTAB, 0, 0, kShstrtabOffset, kShstrtabSize, 0, 0, 0, 0},
    {32, SHT_SYMTAB, 0, 0, kSymtabOffset, kSymtabSize, 3, 1, 4, kElf32SymbolSize},
    {48, SHT_STRTAB, 0, 0, kStrtabOffset, kStrtabSize, 0, 0, 0, 0},
    {64, SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0, kBiosObjectHeaderSize, 0, 0, 0, 2, 0},
};

void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v));
  out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// A zero-filled table of `size` bytes holding each text at its offset.
template <size_t N>
void PutStrings(std::string& out, uint32_t size, const NamedString (&names)[N]) {
  // replace would lengthen the table if a text ran past its end, shifting the parts behind it away
  // from their offsets.
  std::string table(size, '\0');
  for (const NamedString& n : names) table.replace(n.offset, std::strlen(n.text), n.text);
  out += table;
}

}  // namespace

bool HasBiosArea(uint32_t option_pos, uint32_t bios_start) {
  // Both limits are exclusive. The order test comes before the subtraction, which would wrap for a
  // start above option_pos. A start of 0x8100 with option_pos 0xC100 is 0x4000 apart and passes;
  // 0xC101 does not.
  auto in_rom = [](uint32_t a) { return a > kProgramRomStart && a < kProgramAddressLimit; };
  return in_rom(option_pos) && in_rom(bios_start) && bios_start <= option_pos &&
         option_pos - bios_start <= kMaxBiosSize;
}

bool WantsBiosObject(bool bios_option, std::string_view output_path) {
  return bios_option || platform::EqualsNoCase(platform::SplitPath(output_path).name, "REBIOS");
}

std::string BiosObjectPath(std::string_view output_path, std::string_view input_path,
                           std::string_view chip_name) {
  // No separator is added here, so the folder has to come with its own trailing one.
  std::string path = platform::SplitPath(output_path).folder;
  path += platform::SplitPath(input_path).name;
  path += '_';
  path += chip_name;
  path += "_BIOS.o";
  return path;
}

std::string BuildBiosObject(std::span<const uint8_t> bios) {
  std::string out;
  out.reserve(kBiosObjectHeaderSize + bios.size());

  const uint8_t ident[16] = {kElfMagic[0], kElfMagic[1], kElfMagic[2], kElfMagic[3],
                             ELFCLASS32,   ELFDATA2LSB,  EV_CURRENT};
  out.append(reinterpret_cast<const char*>(ident), sizeof ident);
  Put16(out, ET_REL);
  Put16(out, EM_QENTRA);
  Put32(out, EV_CURRENT);
  Put32(out, 0);  // e_entry
  Put32(out, 0);  // e_phoff
  Put32(out, kElf32HeaderSize);  // e_shoff
  Put32(out, kObjectFlags);
  Put16(out, kElf32HeaderSize);
  Put16(out, 0);  // e_phentsize
  Put16(out, 0);  // e_phnum
  Put16(out, kElf32SectionHeaderSize);
  Put16(out, kSectionCount);
  Put16(out, 1);  // e_shstrndx

  for (uint32_t i = 0; i < kSectionCount; ++i) {
    Elf32SectionHeader s = kSections[i];
    if (i == kTextSection) s.size = static_cast<uint32_t>(bios.size());
    for (uint32_t v : {s.name, s.type, s.flags, s.addr, s.offset, s.size, s.link, s.info,
                       s.addralign, s.entsize})
      Put32(out, v);
  }
  PutStrings(out, kShstrtabSize, kSectionNames);

  out.append(kElf32SymbolSize, '\0');  // the null symbol
  // This must stay entry 1: the symbol table's info field in kSections is 1, the index of the
  // first global symbol.
  Put32(out, kSymbolNames[0].offset);
  Put32(out, 0);  // st_value: the start of the section
  Put32(out, 0);  // st_size
  out.push_back(static_cast<char>(ElfStInfo(STB_GLOBAL, STT_NOTYPE)));
  out.push_back('\0');  // st_other
  Put16(out, kTextSection);
  PutStrings(out, kStrtabSize, kSymbolNames);

  out.append(reinterpret_cast<const char*>(bios.data()), bios.size());
  return out;
}

}  // namespace hexora
