// The table reader, the symbol scan, the conflict check and the stub source,
// without running the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/elf32_reader.h"
#include "formats/elf32_writer.h"
#include "utils/vectora/handler_scan.h"
#include "utils/vectora/sid_table.h"
#include "utils/vectora/stub_source.h"

namespace vectora {
namespace {

using formats::ElfStInfo;

// Sixteen good lines; line n is "V<n> H<n>a H<n>b ..." with `handlers` names.
std::string Table(int handlers = 2) {
  std::string text;
  for (int n = 0; n < kInterrupts; ++n) {
    text += "V" + std::to_string(n);
    // Letters follow the slots: 'a' is slot 1, so H3b sits in names[3][2].
    for (int h = 0; h < handlers; ++h) text += " H" + std::to_string(n) + char('a' + h);
    text += "\n";
  }
  return text;
}

VectorTable ParsedTable(const std::string& text) {
  VectorTable table;
  std::string err;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns a
  // table.
  EXPECT_TRUE(ParseVectorTable(text, "t.sid", table, err)) << err;
  return table;
}

TEST(VectoraTable, SplitsWordsAtEveryByteUpToBlank) {
  // The replaced part stops before the line end, so the other 15 lines keep their interrupts. The
  // length 10 is given because the text holds a NUL, at which a plain C string would end.
  std::string text = Table();
  // Tabs, CR LF, NUL and other control bytes all separate words; bytes above
  // 0x7F belong to names.
  text.replace(0, text.find('\n'), std::string("\tV0\x01H0a\0H\xE9", 10) + " \r");
  const VectorTable table = ParsedTable(text);
  EXPECT_EQ(table.names[0][0], "V0");
  EXPECT_EQ(table.names[0][1], "H0a");
  EXPECT_EQ(table.names[0][2], "H\xE9");
  EXPECT_EQ(table.names[0][3], "");
  EXPECT_EQ(table.names[15][2], "H15b");
  // Slot counts through all interrupts: 15 * 16 + 1 = 241 is names[15][1].
  EXPECT_EQ(table.Slot(15 * kSlots + 1), "H15a");
}

TEST(VectoraTable, NineNamesFitTenDoNot) {
  // Eight handlers and the vector make nine words, which is kMaxNamesPerLine; H3h is the last name
  // that fits, in slot 8.
  EXPECT_EQ(ParsedTable(Table(8)).names[3][8], "H3h");
  VectorTable table;
  std::string err;
  EXPECT_FALSE(ParseVectorTable(Table(9), "SIS_DB/X.sid", table, err));
  // Position 0 shows that interrupt 0 is reported first; the next check shows that parsing still
  // reached interrupt 15, printed as f.
  EXPECT_EQ(err.find("*** ERROR : Too many vector name for intr-0 of SIS_DB/X.sid\n"), 0u);
  EXPECT_NE(err.find("intr-f of SIS_DB/X.sid\n"), std::string::npos);
}

TEST(VectoraTable, EveryBadLineIsReported) {
  // Line 1 blank, line 2 too long, and the file ends after line 4: lines 5
  // to 15 count as empty.
  std::string text = "V0 a\n \t\nV2 1 2 3 4 5 6 7 8 9\nV3\nV4 b";
  VectorTable table;
  std::string err;
  EXPECT_FALSE(ParseVectorTable(text, "p.sid", table, err));
  std::string expected =
      "*** ERROR : No vector name for intr-1 of p.sid\n"
      "*** ERROR : Too many vector name for intr-2 of p.sid\n";
  for (const char* n : {"5", "6", "7", "8", "9", "a", "b", "c", "d", "e", "f"})
    expected += std::string("*** ERROR : No vector name for intr-") + n + " of p.sid\n";
  EXPECT_EQ(err, expected);
}

TEST(VectoraTable, CpuTypeMustBeAPlainName) {
  struct Case {
    const char* cpu;
    bool plain;
  } cases[] = {{"TQ710000", true},
               {"tq445200-x_1", true},
               {"", false},
               {"../TQ710000", false},
               {"a/b", false},
               {"a\\b", false},
               {"..", false},
               {"a\tb", false},
               {"0123456789012345678901234567890", true},
               {"01234567890123456789012345678901", false}};
  for (const Case& c : cases) EXPECT_EQ(IsPlainCpuType(c.cpu), c.plain) << c.cpu;
}

// An object or program with the given symbols in one text section.
struct Sym {
  std::string name;
  uint8_t info;
  // 1 is the .text section that Image adds first, as index 0 is reserved; SHN_UNDEF turns the
  // symbol into a reference.
  uint16_t shndx = 1;
};
std::string Image(uint16_t type, const std::vector<Sym>& symbols) {
  formats::Elf32Writer w(type);
  w.AddSection(".text", formats::SHT_PROGBITS, formats::SHF_ALLOC | formats::SHF_EXECINSTR, 0x8000,
               std::string(16, '\0'));
  // Value and size are the same for all symbols, because ScanInput looks at name, binding, type
  // and section index.
  for (const Sym& s : symbols) w.AddSymbol(s.name, 0x8000, 0, s.info, s.shndx);
  return w.Write();
}

bool Scan(const std::string& path, const std::string& bytes, const VectorTable& table,
          Definers& definers, std::string& err) {
  return ScanInput(path, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, table,
                   definers, err);
}

TEST(VectoraScan, OnlyGlobalNamedCodeDataOrUntypedSymbolsCount) {
  const VectorTable table = ParsedTable(Table(3));
  using namespace formats;
  // Interrupt 0 holds the three accepted types. Interrupt 1 breaks the binding rule twice and the
  // type rule once; interrupt 2 has a name in the wrong case, a file symbol and an undefined one.
  const std::string image =
      Image(ET_EXEC, {{"H0a", ElfStInfo(STB_GLOBAL, STT_FUNC)},
                      {"H0b", ElfStInfo(STB_GLOBAL, STT_OBJECT)},
                      {"H0c", ElfStInfo(STB_GLOBAL, STT_NOTYPE)},
                      {"H1a", ElfStInfo(STB_LOCAL, STT_FUNC)},
                      {"H1b", ElfStInfo(STB_WEAK, STT_FUNC)},
                      {"H1c", ElfStInfo(STB_GLOBAL, STT_SECTION)},
                      {"H2A", ElfStInfo(STB_GLOBAL, STT_FUNC)},  // case differs
                      {"H2b", ElfStInfo(STB_GLOBAL, STT_FILE)},
                      {"H2c", ElfStInfo(STB_GLOBAL, STT_FUNC), SHN_UNDEF}});
  Definers definers;
  std::string err;
  // The backslash checks that it counts as a folder separator when the file name is cut out.
  ASSERT_TRUE(Scan("dir\\prog.elf", image, table, definers, err)) << err;
  EXPECT_EQ(err, "");
  EXPECT_FALSE(definers.relocatable);
  EXPECT_EQ(definers.File(0, 1), "prog.elf");
  EXPECT_TRUE(definers.Defined(0, 2));
  EXPECT_TRUE(definers.Defined(0, 3));
  for (int slot = 1; slot <= 3; ++slot) EXPECT_FALSE(definers.Defined(1, slot)) << slot;
  // Case counts, so do only types 0 to 2, and a reference defines nothing.
  for (int slot = 1; slot <= 3; ++slot) EXPECT_FALSE(definers.Defined(2, slot)) << slot;
}

TEST(VectoraScan, LaterDefinerReplacesAndObjectsSetTheRelocatableFlag) {
  const VectorTable table = ParsedTable(Table());
  const uint8_t func = ElfStInfo(formats::STB_GLOBAL, formats::STT_FUNC);
  // One Definers serves both scans, as results add up over the inputs. The second file overwrites
  // slot 1 of interrupt 4, and its type sets the flag.
  Definers definers;
  std::string err;
  ASSERT_TRUE(Scan("a.elf", Image(formats::ET_EXEC, {{"H4a", func}}), table, definers, err));
  ASSERT_TRUE(Scan("obj/b.o", Image(formats::ET_REL, {{"H4a", func}}), table, definers, err));
  EXPECT_EQ(definers.File(4, 1), "b.o");
  EXPECT_TRUE(definers.relocatable);
}

TEST(VectoraScan, RefusesFilesThatAreNotQentraObjects) {
  const VectorTable table = ParsedTable(Table());
  const uint8_t func = ElfStInfo(formats::STB_GLOBAL, formats::STT_FUNC);
  const std::string good = Image(formats::ET_EXEC, {{"H0a", func}});
  // Writes bytes over a copy of the good image without changing its length, so that each patched
  // case differs from a valid file in one header field.
  auto patched = [&](size_t offset, std::string bytes) {
    std::string image = good;
    image.replace(offset, bytes.size(), bytes);
    return image;
  };
  formats::Elf32Writer no_symbols(formats::ET_EXEC);
  no_symbols.AddSection(".text", formats::SHT_PROGBITS, formats::SHF_ALLOC, 0x8000, "ab");
  const std::string header = "*** ERROR : Invalid file header of x\n";
  // An ELF32 header has 52 bytes, so 51 is one short. Offset 32 holds the section table's position
  // in little-endian order: F0 FF makes it at least 0xFFF0 = 65520, beyond the end of this small
  // image. The two zero bytes at 50 need an explicit length, since a plain literal would give an
  // empty string and patch nothing.
  struct Case {
    const char* what;
    std::string image;
    std::string message;
  } cases[] = {
      {"51 bytes", good.substr(0, 51), header},
      {"magic", patched(1, "e"), header},
      {"64-bit class", patched(4, "\x02"), header},
      {"big endian", patched(5, "\x02"), header},
      {"shared object", patched(16, "\x03"), header},
      {"other machine", patched(18, "\x28\x00"), header},
      {"version 2", patched(20, "\x02"), header},
      {"no section names", patched(50, std::string("\0\0", 2)), header},
      {"section table past the end", patched(32, "\xF0\xFF"), header},
      {"no symbol table", no_symbols.Write(), "*** ERROR : No SYMTAB section found in x\n"},
  };
  for (const Case& c : cases) {
    // Fresh objects per case: ScanInput appends to err, so an older message would spoil the
    // comparison.
    Definers definers;
    std::string err;
    EXPECT_FALSE(Scan("x", c.image, table, definers, err)) << c.what;
    EXPECT_EQ(err, c.message) << c.what;
  }
}

TEST(VectoraScan, SymbolNamesOutsideTheirTableAreRefused) {
  const VectorTable table = ParsedTable(Table());
  // Binding 1 and type 2 are global and function, so the symbol would count if its name could be
  // read.
  std::string image = Image(formats::ET_EXEC, {{"H0a", ElfStInfo(1, 2)}});
  // Symbol 1's st_name lies in the symbol table found through the section
  // headers; point it far outside its string table.
  formats::Elf32Reader elf;
  ASSERT_TRUE(elf.Parse({reinterpret_cast<const uint8_t*>(image.data()), image.size()}));
  const formats::Elf32Section* symtab = elf.FindSectionByType(formats::SHT_SYMTAB);
  ASSERT_NE(symtab, nullptr);
  // Entries are 16 bytes and entry 0 is the null symbol, so + 16 is the name field of symbol 1.
  // The bytes read little-endian as 0x7FFFFFFF.
  image.replace(symtab->header.offset + 16, 4, "\xFF\xFF\xFF\x7F");
  Definers definers;
  std::string err;
  EXPECT_FALSE(Scan("y.elf", image, table, definers, err));
  EXPECT_EQ(err, "*** ERROR : Fail to read y.elf\n");
}

// Fills Definers without an ELF file: {1, 3} sets file[1 * 16 + 3] = file[19] to "f3.o".
Definers Defined(std::vector<std::pair<int, int>> slots, bool relocatable) {
  Definers d;
  d.relocatable = relocatable;
  for (auto [n, slot] : slots) d.file[n * kSlots + slot] = "f" + std::to_string(slot) + ".o";
  return d;
}

TEST(VectoraConflicts, VectorWithHandlersIsReportedPerPair) {
  const VectorTable table = ParsedTable(Table(3));
  Chains chains{};
  std::string err;
  // Slot 0 of interrupt 1 clashes with slots 1 and 3, which gives two messages. Interrupt 2 has a
  // handler but no defined vector and stays out of them.
  EXPECT_FALSE(CheckConflicts(table, Defined({{1, 0}, {1, 1}, {1, 3}, {2, 2}}, true), chains, err));
  EXPECT_EQ(err,
            "*** ERROR : Confliction between V1 in f0.o and H1a in f1.o\n"
            "*** ERROR : Confliction between V1 in f0.o and H1c in f3.o\n");
  err.clear();
  // Without relocatable input the message leaves out the file names.
  EXPECT_FALSE(CheckConflicts(table, Defined({{7, 0}, {7, 2}}, false), chains, err));
  EXPECT_EQ(err, "*** ERROR : Confliction between V7 and H7b\n");
}

TEST(VectoraConflicts, ChainIsTheHighestDefinedHandler) {
  const VectorTable table = ParsedTable(Table(8));
  Chains chains{};
  std::string err;
  // A vector defined alone is no conflict and no chain.
  ASSERT_TRUE(CheckConflicts(table, Defined({{0, 2}, {0, 5}, {3, 8}, {4, 0}}, false), chains, err));
  EXPECT_EQ(err, "");
  // The chain is the highest slot and not a count: slots 2 and 5 are two handlers, yet the result
  // is 5.
  EXPECT_EQ(chains[0], 5);
  EXPECT_EQ(chains[3], 8);
  EXPECT_EQ(chains[4], 0);
  EXPECT_EQ(chains[1], 0);
}

TEST(VectoraStubSource, CallsPresentHandlersAndJumpsToTheLast) {
  const VectorTable table = ParsedTable(Table(8));
  Chains chains{};
  // Set by hand to match the highest slot passed to Defined below. Slot 2 (H0b) becomes the call,
  // slot 5 (H0e) the final jump, and the undefined slots 1, 3 and 4 leave no line.
  chains[0] = 5;
  const std::string plain = StubSource(table, Defined({{0, 2}, {0, 5}}, false), chains);
  EXPECT_NE(plain.find("V0:\r\n1:\r\n\ticallf  H0b\r\n\tjmpf    H0e\r\n2:\r\n"), std::string::npos);
  const std::string objects = StubSource(table, Defined({{0, 2}, {0, 5}}, true), chains);
  EXPECT_NE(objects.find("\ticallf  H0b                             // in f2.o\r\n"
                         "\tjmpf    H0e                             // in f5.o\r\n"),
            std::string::npos);
}

TEST(VectoraStubSource, WholeFileOfOneStub) {
  const VectorTable table = ParsedTable(Table());
  Chains chains{};
  // A chain of one handler needs no call, just the jump.
  chains[9] = 1;
  // The whole text is compared, so blanks and CR LF count. Labels 1 and 2 enclose the code, and
  // 2b-1b gives its length in the frame entry. 12f-11f and 22f-21f leave the length field itself
  // out. 0x94 is 0x80 plus register 20 (0x14), the compact form of DW_CFA_offset.
  const std::string expected =
      "/*************************************************************/\r\n"
      "/**                                                         **/\r\n"
      "/**  Shared Interrupt Stub generated by Vectora.exe  **/\r\n"
      "/**                                                         **/\r\n"
      "/*************************************************************/\r\n"
      "\r\n"
      "\t.text\r\n"
      "\t.global V9\r\n"
      "\t.type V9,@function\r\n"
      "V9:\r\n"
      "1:\r\n"
      "\tjmpf    H9a\r\n"
      "2:\r\n"
      "        .section        .debug_frame,\"\",@progbits\r\n"
      "        /** CIE **/\r\n"
      "10:     .4byte  12f-11f                 // length\r\n"
      "11:     .4byte  0xffffffff              // CIE_id\r\n"
      "        .byte   0x1                     // version\r\n"
      "        .string \"\"                      // augmentation\r\n"
      "        .uleb128 0x1                    // code_aligment_factor (x1)\r\n"
      "        .sleb128 1                      // data_aligment_factor (x1)\r\n"
      "        .byte   0x14                    // return_address_register (R20)\r\n"
      "        .byte   0x12                    // DW_CFA_def_cfa_sf\r\n"
      "        .uleb128 0xf                    //  reg=15\r\n"
      "        .sleb128 -6                     //  offset=-6\r\n"
      "        .byte   0x94                    // DW_CFA_offset reg=20\r\n"
      "        .uleb128 0x0                    //  offset=0\r\n"
      "        .p2align 2\r\n"
      "12:\r\n"
      "        /** FDE **/\r\n"
      "        .4byte  22f-21f                 // length\r\n"
      "21:     .4byte  10b                     // CIE_pointer\r\n"
      "        .4byte  1b                      // initial_location\r\n"
      "        .4byte  2b-1b                   // address_range\r\n"
      "        .p2align 2\r\n"
      "22:\r\n"
      "\r\n"
      "\t.end\r\n";
  EXPECT_EQ(StubSource(table, Defined({{9, 1}}, false), chains), expected);
}

}  // namespace
}  // namespace vectora
