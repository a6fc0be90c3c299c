/*
 * Feeds the ELF reader damaged images and checks that it refuses them with a fitting reason. The
 * tests start from one small valid object made by the writer, then cut it short or overwrite
 * header fields at their ELF32 offsets. Parse checks headers, section names and the bounds of
 * sections and segments, while symbol names are checked later, by ReadSymbols.
 */
#include "formats/elf32_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formats/elf32_writer.h"

using namespace formats;

namespace {

// The patches below rely on this layout: .user_option is section 1, after the null section,
// __cg_rom_size is symbol 1, and the one segment covers the 256 option bytes.
std::string SmallObject() {
  Elf32Writer w(ET_REL);
  uint32_t opt = w.AddSection(".user_option", SHT_PROGBITS, SHF_ALLOC, 0, std::string(256, 0));
  w.AddSymbol("__cg_rom_size", 0x200, 0, ElfStInfo(STB_GLOBAL, STT_NOTYPE), SHN_ABS);
  w.AddSymbol("opt", 0, 256, ElfStInfo(STB_GLOBAL, STT_OBJECT), static_cast<uint16_t>(opt));
  Elf32ProgramHeader ph;
  ph.type = PT_LOAD;
  ph.filesz = ph.memsz = 256;
  w.AddSegment(ph, opt);
  return w.Write();
}

bool ParseString(Elf32Reader& r, const std::string& image) {
  return r.Parse({reinterpret_cast<const uint8_t*>(image.data()), image.size()});
}

// Overwrites a field in host byte order, which matches the file on a little-endian host. The field
// must lie wholly inside the string.
void Put32(std::string& s, size_t at, uint32_t v) { std::memcpy(&s[at], &v, 4); }
void Put16(std::string& s, size_t at, uint16_t v) { std::memcpy(&s[at], &v, 2); }

TEST(Elf32Reader, EveryTruncationFailsCleanlyOrParsesLess) {
  std::string image = SmallObject();
  for (size_t n = 0; n < image.size(); ++n) {
    // The cut is a string of its own, because a read past a shorter view of `image` would land in
    // valid memory and go unnoticed.
    std::string cut = image.substr(0, n);
    Elf32Reader r;
    if (!ParseString(r, cut)) {
      EXPECT_FALSE(r.Error().empty()) << n;
      continue;
    }
    std::vector<Elf32SymbolEntry> syms;
    r.ReadSymbols(syms);  // must stay inside the bytes (checked under ASan)
  }
}

TEST(Elf32Reader, RejectsBrokenHeadersWithAReason) {
  const std::string good = SmallObject();
  uint32_t shoff, phoff;
  // In the ELF32 header e_phoff is at 28 and e_shoff at 32.
  std::memcpy(&shoff, &good[32], 4);
  std::memcpy(&phoff, &good[28], 4);
  struct Case {
    const char* what;
    void (*patch)(std::string&);
    const char* reason;
  } cases[] = {
      {"magic", [](std::string& s) { s[1] = 'X'; }, "not an ELF file"},
      {"class", [](std::string& s) { s[4] = 2; }, "not a 32-bit ELF file"},
      {"data", [](std::string& s) { s[5] = 2; }, "not a little-endian ELF file"},
      {"shnum", [](std::string& s) { Put16(s, 48, 0xFFFF); }, "section header table outside"},
      {"shentsize", [](std::string& s) { Put16(s, 46, 8); }, "section header entry size"},
      {"phnum", [](std::string& s) { Put16(s, 44, 0x8000); }, "program header table outside"},
      {"shstrndx", [](std::string& s) { Put16(s, 50, 77); }, "section-name table index"},
  };
  for (const auto& c : cases) {
    std::string bad = good;
    c.patch(bad);
    Elf32Reader r;
    EXPECT_FALSE(ParseString(r, bad)) << c.what;
    EXPECT_NE(r.Error().find(c.reason), std::string::npos) << c.what << ": " << r.Error();
  }
  // A section whose bytes run past the end of the file.
  std::string bad = good;
  // Adding 40 skips the header of the null section; sh_size is 20 bytes into the next one.
  Put32(bad, shoff + 40 + 20, 0x7FFFFFFF);  // section 1's sh_size
  Elf32Reader r;
  EXPECT_FALSE(ParseString(r, bad));
  EXPECT_NE(r.Error().find("section 1 lies outside"), std::string::npos) << r.Error();
  // A segment whose bytes run past the end.
  bad = good;
  // With the file size of 256 this offset adds up to 2^32, which wraps to 0 in 32 bits, so a
  // bounds check on a 32-bit sum would let it pass.
  Put32(bad, phoff + 4, 0xFFFFFF00);  // p_offset
  EXPECT_FALSE(ParseString(r, bad));
  EXPECT_NE(r.Error().find("segment 0 lies outside"), std::string::npos) << r.Error();
}

TEST(Elf32Reader, SymbolNameOutsideItsTableFails) {
  std::string image = SmallObject();
  Elf32Reader r;
  ASSERT_TRUE(ParseString(r, image));
  const Elf32Section* symtab = r.FindSectionByType(SHT_SYMTAB);
  ASSERT_NE(symtab, nullptr);
  std::vector<Elf32SymbolEntry> syms;
  ASSERT_TRUE(r.ReadSymbols(syms));
  ASSERT_EQ(syms.size(), 3u);
  EXPECT_EQ(syms[1].name, "__cg_rom_size");
  EXPECT_EQ(syms[1].symbol.shndx, SHN_ABS);
  EXPECT_EQ(syms[1].symbol.value, 0x200u);

  // st_name is the first field of a symbol, and one symbol size skips the null symbol. Parse still
  // succeeds, as it does not look at symbol names.
  Put32(image, symtab->header.offset + kElf32SymbolSize, 0x10000);  // symbol 1's st_name
  ASSERT_TRUE(ParseString(r, image));
  EXPECT_FALSE(r.ReadSymbols(syms));
  EXPECT_NE(r.Error().find("name of symbol 1"), std::string::npos) << r.Error();
}

TEST(Elf32Reader, UnterminatedSectionNameFails) {
  std::string image = SmallObject();
  Elf32Reader r;
  ASSERT_TRUE(ParseString(r, image));
  const Elf32Section& names = r.Sections()[r.Header().shstrndx];
  // Point section 1's name at the last byte of the table and drop its NUL.
  uint32_t shoff;
  std::memcpy(&shoff, &image[32], 4);
  // The offset itself is inside the table, so only the search for a terminator can find the fault.
  Put32(image, shoff + 40, names.header.size - 1);
  image[names.header.offset + names.header.size - 1] = 'x';
  EXPECT_FALSE(ParseString(r, image));
  EXPECT_NE(r.Error().find("outside its string table"), std::string::npos) << r.Error();
}

}  // namespace
