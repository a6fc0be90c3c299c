/*
 * Checks the steps that put a chip's Flash-BIOS area into an object of its own: whether the chip
 * values describe such an area, whether the run asks for the object, what the file is called, and
 * its bytes. The builder's output is compared with fixed bytes and then parsed by the general ELF
 * reader, so the layout is checked from both sides. The cases take literal values and share no
 * state, so their order does not matter.
 */
#include "utils/hexora/bios_object.h"

#include <gtest/gtest.h>

#include "formats/elf32_reader.h"
#include "utils/hexora/tests/test_elf.h"

namespace hexora {
namespace {

// The limits are tested one at a time where possible. 0x8000..0x8000 is in order and 0 bytes long,
// so the lower bound alone refuses it; 0xFF000..0x100000 is just 0x1000 bytes long, so the upper
// bound alone does.
TEST(HasBiosArea, BothEndsInTheRomInOrderAndAtMost16KApart) {
  struct Case {
    uint32_t option_pos, bios_start;
    bool has;
  } cases[] = {
      {0xF000, 0xE000, true},
      {0xF000, 0xF000, true},     // an empty area still is one
      {0xC000, 0x8001, true},
      {0xC001, 0x8001, true},     // exactly 16 KB
      {0xC002, 0x8001, false},    // 16 KB and one byte
      {0xE000, 0xF000, false},    // in the wrong order
      {0xF000, 0x8000, false},    // 0x8000 itself is not above 0x8000
      {0x8000, 0x8000, false},
      {0x100000, 0xFF000, false}, // 1 MB itself is outside
      {0xFFFFF, 0xFF000, true},
      {0x8000, 0, false},         // the usual block of a chip without BIOS
      {0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.bios_start << ".." << c.option_pos);
    EXPECT_EQ(HasBiosArea(c.option_pos, c.bios_start), c.has);
  }
}

// The output's base name decides, without regard to case, extension or folder, and '\' separates
// folders as '/' does. A longer name such as REBIOS2 or a folder called rebios does not count.
TEST(WantsBiosObject, TheOptionOrAnOutputNamedRebios) {
  EXPECT_TRUE(WantsBiosObject(true, "prog.hex"));
  EXPECT_FALSE(WantsBiosObject(false, "prog.hex"));
  EXPECT_TRUE(WantsBiosObject(false, "REBIOS.hex"));
  EXPECT_TRUE(WantsBiosObject(false, "out/rebios.HEX"));
  EXPECT_TRUE(WantsBiosObject(false, "D:\\out\\ReBios"));
  EXPECT_FALSE(WantsBiosObject(false, "REBIOS2.hex"));
  EXPECT_FALSE(WantsBiosObject(false, "rebios/prog.hex"));
}

// The folder comes from the output path and the base name from the input. Just the last extension
// is dropped, so p.q.elf gives p.q, and the chip name keeps its case.
TEST(BiosObjectPath, OutputFolderInputBaseAndChipName) {
  EXPECT_EQ(BiosObjectPath("D:\\out\\REBIOS.hex", "src\\prog.elf", "TQ710000"),
            "D:/out/prog_TQ710000_BIOS.o");
  EXPECT_EQ(BiosObjectPath("prog.hex", "/work/build/prog.elf", "TQ710000"),
            "prog_TQ710000_BIOS.o");
  EXPECT_EQ(BiosObjectPath("/tmp/x/a.b.hex", "p.q.elf", "tq1"), "/tmp/x/p.q_tq1_BIOS.o");
}

// A view without a copy: the string must outlive the span.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(BuildBiosObject, FixedHeaderThenTheBiosBytes) {
  const std::string bios = hexora_test::Pattern(0x1000, 4);
  const std::string object = BuildBiosObject(Bytes(bios));
  ASSERT_EQ(object.size(), kBiosObjectHeaderSize + bios.size());
  EXPECT_EQ(object.substr(kBiosObjectHeaderSize), bios);
  // The file header as bytes.
  const std::string ident("\x7F" "ELF\x01\x01\x01\0\0\0\0\0\0\0\0\0", 16);
  EXPECT_EQ(object.substr(0, 16), ident);
  // The explicit length keeps the embedded zero bytes, at which a plain C string would end. The 16
  // identification bytes and these 36 make the 52-byte (0x34) ELF header, which is also the
  // section table's offset.
  const std::string rest("\x01\0\x45\xAD\x01\0\0\0" "\0\0\0\0" "\0\0\0\0" "\x34\0\0\0"
                         "\x02\0\0\0" "\x34\0" "\0\0" "\0\0" "\x28\0" "\x05\0" "\x01\0", 36);
  EXPECT_EQ(object.substr(16, 36), rest);

  formats::Elf32Reader reader;
  ASSERT_TRUE(reader.Parse(Bytes(object))) << reader.Error();
  // The offsets follow from the sizes before them: 52 header bytes and 5 section headers of 40
  // bytes end at 252, then 252 + 80 = 332, 332 + 32 = 364 and 364 + 32 = 396, where the BIOS bytes
  // begin. In the symtab row, link 3 is the index of strtab and info 1 the index of the first
  // global symbol.
  struct Row {
    const char* name;
    uint32_t type, flags, offset, size, link, info, align, entsize;
  } rows[] = {
      {"", 0, 0, 0, 0, 0, 0, 0, 0},
      {"shstrtab", 3, 0, 252, 80, 0, 0, 0, 0},
      {"symtab", 2, 0, 332, 32, 3, 1, 4, 16},
      {"strtab", 3, 0, 364, 32, 0, 0, 0, 0},
      {".bios.text", 1, 6, 396, 0x1000, 0, 0, 2, 0},
  };
  ASSERT_EQ(reader.Sections().size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const formats::Elf32Section& s = reader.Sections()[i];
    EXPECT_EQ(s.name, rows[i].name);
    EXPECT_EQ(s.header.type, rows[i].type);
    EXPECT_EQ(s.header.flags, rows[i].flags);
    EXPECT_EQ(s.header.addr, 0u);
    EXPECT_EQ(s.header.offset, rows[i].offset);
    EXPECT_EQ(s.header.size, rows[i].size);
    EXPECT_EQ(s.header.link, rows[i].link);
    EXPECT_EQ(s.header.info, rows[i].info);
    EXPECT_EQ(s.header.addralign, rows[i].align);
    EXPECT_EQ(s.header.entsize, rows[i].entsize);
  }
  // The name tables hold their texts at fixed offsets, zeros elsewhere.
  std::string names(80, '\0');
  // Each replacement is as long as the range it replaces, so the table stays 80 bytes and the
  // later offsets hold.
  names.replace(16, 8, "shstrtab").replace(32, 6, "symtab").replace(48, 6, "strtab");
  names.replace(64, 10, ".bios.text");
  EXPECT_EQ(object.substr(252, 80), names);
  std::string symbol_names(32, '\0');
  symbol_names.replace(16, 12, "__bios_entry");
  EXPECT_EQ(object.substr(364, 32), symbol_names);

  std::vector<formats::Elf32SymbolEntry> symbols;
  ASSERT_TRUE(reader.ReadSymbols(symbols));
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(object.substr(332, 16), std::string(16, '\0'));
  EXPECT_EQ(symbols[1].name, "__bios_entry");
  EXPECT_EQ(symbols[1].symbol.value, 0u);
  EXPECT_EQ(symbols[1].symbol.size, 0u);
  EXPECT_EQ(symbols[1].symbol.info, 0x10);
  // Section 4 is .bios.text; with value 0 the symbol marks the first BIOS byte, and info 0x10
  // makes it global, so that other objects can link to it.
  EXPECT_EQ(symbols[1].symbol.shndx, 4);
}

// HasBiosArea accepts an area whose start equals its end, so the builder can be handed zero bytes.
// The section must still be there, with size 0.
TEST(BuildBiosObject, AnEmptyAreaIsTheHeaderAlone) {
  const std::string object = BuildBiosObject({});
  ASSERT_EQ(object.size(), kBiosObjectHeaderSize);
  formats::Elf32Reader reader;
  ASSERT_TRUE(reader.Parse(Bytes(object))) << reader.Error();
  EXPECT_EQ(reader.Sections()[4].header.size, 0u);
}

}  // namespace
}  // namespace hexora
