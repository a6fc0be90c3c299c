// The ELF form of a document: a relocatable object whose .cg_rom section
// holds the ROM range, with the document's settings between the file header
// and the data, and the symbols __cg_rom_size and __cg_rom_address.
#include <algorithm>
#include <cstring>

#include "formats/elf32.h"
#include "glyph/doc/crd_file.h"
#include "glyph/doc/crd_trailer.h"

namespace glyph {

namespace {

// The settings start right behind the 52-byte ELF header and follow each other without gaps: ID at
// 0x34, last font at 0x44, comment at 0x48 with 256 bytes reserved, view header at 0x148, and 128
// bytes later the placement table at 0x1C8. Writer and reader share these offsets, so moving one
// breaks existing files.
constexpr size_t kIdOffset = 0x34, kIdBytes = 16;
constexpr size_t kLastFontOffset = 0x44;
constexpr size_t kCommentOffset = 0x48, kCommentChars = 255;
constexpr size_t kHeaderOffset = 0x148;
constexpr size_t kPlacementOffset = 0x1C8;
// The section rows refer to names by byte offset, for instance 18 for .cg_rom. Inserting or
// renaming an entry shifts the later offsets and the size below.
constexpr char kSectionNames[] = "\0.text\0.data\0.bss\0.cg_rom\0.shstrtab\0.symtab\0.strtab";
constexpr size_t kSectionNamesSize = 52;
constexpr char kSymbolNames[] = "\0__cg_rom_size\0__cg_rom_address";
constexpr size_t kSymbolNamesSize = 32;

void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
uint32_t Get32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(b[at + i])} << (8 * i);
  return v;
}

// Where the ROM data starts: the end of the palette block raised to 256.
size_t DataOffset(const chipdb::CChipDB& chip) {
  // With 256 fonts and only depth 1 this is 456 + 512 + 8 = 976, raised to 1024. The offset is not
  // stored in a way the reader uses; it is computed again from the chip entry, so changing
  // max_fonts or the depth mask of a chip can move the place where its older files are searched
  // for data.
  size_t end = kPlacementOffset + 2 * static_cast<size_t>(std::max(chip.max_fonts, 0)) +
               PaletteBlockSize(chip);
  return (end + 255) & ~size_t{255};
}

struct SectionRow {
  uint32_t name, type, flags, offset, size, link, info, align, entsize;
};

}  // namespace

// Builds the whole file in one zero-filled string, in the order settings, ROM data, section
// headers, section names, symbols, symbol names. The document must have a chip. Fields not written
// stay 0, and ReadCrdElf depends on that for the end of a short ID or comment.
std::string WriteCrdElf(const CGlfDoc& doc, const CrdViewState& view) {
  const chipdb::CChipDB& chip = *doc.chip;
  RomRange range = DocumentRomRange(chip, doc.last_font);
  uint32_t n = range.end >= range.start ? static_cast<uint32_t>(range.end - range.start + 1) : 0;
  size_t g = DataOffset(chip);
  // 320 is eight section headers of 40 bytes and 48 is three symbols of 16. The offsets 320, 372
  // and 420 used further down are running sums of these parts, so a new section or symbol changes
  // them all.
  std::string b(g + n + 320 + kSectionNamesSize + 48 + kSymbolNamesSize, '\0');

  std::memcpy(b.data(), formats::kElfMagic, 4);
  b[4] = formats::ELFCLASS32;
  b[5] = formats::ELFDATA2LSB;
  b[6] = formats::EV_CURRENT;
  Put16(b, 0x10, formats::ET_REL);
  Put16(b, 0x12, formats::EM_QENTRA);
  Put32(b, 0x20, static_cast<uint32_t>(g + n));
  Put32(b, 0x24, 2);
  Put16(b, 0x28, formats::kElf32HeaderSize);
  Put16(b, 0x2E, formats::kElf32SectionHeaderSize);
  Put16(b, 0x30, 8);
  Put16(b, 0x32, 5);
  // An ID of 16 characters or more fills its field without a terminator.
  std::string id = chip.id_strings.empty() ? std::string() : chip.id_strings[0];
  std::memcpy(b.data() + kIdOffset, id.data(), std::min(id.size(), kIdBytes));
  Put32(b, kLastFontOffset, doc.last_font);
  std::memcpy(b.data() + kCommentOffset, doc.comment.data(),
              std::min(doc.comment.size(), kCommentChars));
  std::memcpy(b.data() + kHeaderOffset, view.header.data(), kViewHeaderBytes);
  size_t at = kPlacementOffset;
  for (size_t i = 0; i < static_cast<size_t>(std::max(chip.max_fonts, 0)); ++i, at += 2) {
    // A font without a placement entry gets its own index, so an empty table is written as 0, 1, 2
    // and so on.
    Put16(b, at, i < view.placement.size() ? view.placement[i] : static_cast<uint32_t>(i));
  }
  std::string palettes = PaletteBlock(doc);
  std::memcpy(b.data() + at, palettes.data(), palettes.size());
  if (n) std::memcpy(b.data() + g, doc.image.data() + range.start, n);

  uint32_t shdr = static_cast<uint32_t>(g + n);
  uint32_t gg = static_cast<uint32_t>(g);
  // The header field at 0x32 names row 5 as the section name table, so the row order is fixed. In
  // the symbol table row, link 7 is the row with its strings, and info 1 is the first global
  // symbol, the one after the empty symbol 0.
  const SectionRow rows[8] = {
      {0, formats::SHT_NULL, 0, 0, 0, 0, 0, 0, 0},
      {1, formats::SHT_PROGBITS, formats::SHF_ALLOC | formats::SHF_EXECINSTR, gg, 0, 0, 0, 0, 0},
      {7, formats::SHT_PROGBITS, formats::SHF_WRITE | formats::SHF_ALLOC, gg, 0, 0, 0, 0, 0},
      {13, formats::SHT_NOBITS, formats::SHF_WRITE | formats::SHF_ALLOC, gg, 0, 0, 0, 0, 0},
      {18, formats::SHT_PROGBITS, formats::SHF_ALLOC, gg, n, 0, 0, 0, 0},
      {26, formats::SHT_STRTAB, 0, shdr + 320, kSectionNamesSize, 0, 0, 0, 0},
      {36, formats::SHT_SYMTAB, 0, shdr + 372, 48, 7, 1, 4, 16},
      {44, formats::SHT_STRTAB, 0, shdr + 420, kSymbolNamesSize, 0, 0, 0, 0},
  };
  for (int i = 0; i < 8; ++i) {
    size_t s = shdr + 40 * i;
    const SectionRow& r = rows[i];
    Put32(b, s, r.name);
    Put32(b, s + 4, r.type);
    // The address field at s + 12 is skipped and stays 0, as the sections of a relocatable object
    // have no address yet.
    Put32(b, s + 8, r.flags);
    Put32(b, s + 16, r.offset);
    Put32(b, s + 20, r.size);
    Put32(b, s + 24, r.link);
    Put32(b, s + 28, r.info);
    Put32(b, s + 32, r.align);
    Put32(b, s + 36, r.entsize);
  }
  std::memcpy(b.data() + shdr + 320, kSectionNames, kSectionNamesSize);
  // Skips symbol 0, which must stay all zero. __cg_rom_size is an absolute symbol whose value is
  // the byte count n, so linking does not shift it.
  size_t sym = shdr + 372 + 16;
  Put32(b, sym, 1);
  Put32(b, sym + 4, n);
  b[sym + 12] = static_cast<char>(formats::ElfStInfo(formats::STB_GLOBAL, formats::STT_NOTYPE));
  Put16(b, sym + 14, formats::SHN_ABS);
  sym += 16;
  Put32(b, sym, 15);
  b[sym + 12] = static_cast<char>(formats::ElfStInfo(formats::STB_GLOBAL, formats::STT_NOTYPE));
  // Section 4 is .cg_rom. With value 0 in it, __cg_rom_address resolves to wherever the linker
  // puts the data.
  Put16(b, sym + 14, 4);
  std::memcpy(b.data() + shdr + 420, kSymbolNames, kSymbolNamesSize);
  return b;
}

// Takes the chip from the stored ID first, because the layout after the fixed fields depends on
// it. Once SetupForChip has run, a failure leaves the document partly filled; LoadCrd resets it in
// that case.
bool ReadCrdElf(CGlfDoc& doc, CrdViewState& view, std::string_view bytes, std::string* why) {
  if (bytes.size() > kElfWorkBytes) return false;
  // The work buffer: the file, then zeros.
  std::string work(bytes);
  // The padding lets the fixed fields of a short file be read as zeros instead of past the end.
  work.resize(std::max(bytes.size(), kPlacementOffset), '\0');
  if (std::memcmp(work.data(), formats::kElfMagic, 4) != 0) return false;
  std::string id(work.c_str() + kIdOffset);
  const chipdb::CChipDatabase* db = doc.App().db;
  const chipdb::CChipDB* chip = db ? db->FindChipById(id) : nullptr;
  if (!chip) {
    if (why) *why = kChipNotInDatabase;
    return false;
  }
  if (!doc.SetupForChip(chip, true)) return false;
  doc.last_font = Get32(work, kLastFontOffset);
  doc.comment.assign(work.data() + kCommentOffset,
                     strnlen(work.data() + kCommentOffset, kCommentChars));
  std::string_view header(work.data() + kHeaderOffset, kViewHeaderBytes);
  if (!HasViewMagic(header)) return false;
  // The header view points into work, so it has to be copied out before the resize below, which
  // may move the buffer.
  std::copy(header.begin(), header.end(), view.header.begin());
  size_t g = DataOffset(*chip);
  work.resize(std::max(work.size(), g), '\0');
  TakeViewTrailer(doc, view, std::string_view(work).substr(kPlacementOffset, g - kPlacementOffset));
  RomRange range = DocumentRomRange(*chip, doc.last_font);
  size_t n = range.end >= range.start ? static_cast<size_t>(range.end - range.start + 1) : 0;
  // The test uses the real file length, not the padded buffer, so a truncated file is refused
  // rather than read as zeros.
  if (bytes.size() < g + n) return false;
  std::memcpy(doc.image.data() + range.start, bytes.data() + g, n);
  return true;
}

}  // namespace glyph
