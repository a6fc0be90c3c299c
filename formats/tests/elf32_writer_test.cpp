/*
 * Builds images with the writer and reads them back with the reader, so the two are checked
 * against each other. The indexes returned when sections are added tie segments and symbols to
 * those sections, so sections have to be added first. Write then produces the whole image as one
 * string, which the reader parses through a byte view.
 */
#include "formats/elf32_writer.h"

#include <gtest/gtest.h>

#include "formats/elf32_reader.h"

using namespace formats;

namespace {

// The view does not own the bytes, so the string must outlive it.
std::span<const uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(Elf32Writer, ExecutableRoundTripsThroughTheReader) {
  Elf32Writer w(ET_EXEC);
  w.SetEntry(0x8000);
  uint32_t text = w.AddSection(".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x8000,
                               std::string("\x05\x23\x03\x00", 4), 2);
  // A NOBITS section has a size but no bytes in the file, so its header later shows 0x40 while its
  // data is empty.
  uint32_t bss = w.AddNobitsSection(".bss", SHF_ALLOC | SHF_WRITE, 0x100, 0x40, 2);
  uint32_t info =
      w.AddSection(".chip_info", SHT_PROGBITS, SHF_ALLOC, 0x7F00, std::string(256, 'C'), 4);
  // One header is filled in twice. Its file offset is not set here; the check further down expects
  // the writer to take it from the section named in AddSegment.
  Elf32ProgramHeader ph;
  ph.type = PT_LOAD;
  ph.vaddr = ph.paddr = 0x8000;
  ph.filesz = ph.memsz = 4;
  ph.flags = PF_R | PF_X;
  w.AddSegment(ph, text);
  ph.vaddr = ph.paddr = 0x7F00;
  ph.filesz = ph.memsz = 256;
  ph.flags = PF_R;
  w.AddSegment(ph, info);
  w.AddSymbol("main", 0x8000, 4, ElfStInfo(STB_GLOBAL, STT_FUNC), static_cast<uint16_t>(text));
  // The local symbol is added after a global one on purpose: ELF wants locals first, so the writer
  // has to reorder them.
  w.AddSymbol("loop", 0x8002, 0, ElfStInfo(STB_LOCAL, STT_NOTYPE), static_cast<uint16_t>(text));
  w.AddSymbol("buf", 0x100, 0x40, ElfStInfo(STB_GLOBAL, STT_OBJECT), static_cast<uint16_t>(bss));
  std::string image = w.Write();

  Elf32Reader r;
  ASSERT_TRUE(r.Parse(AsBytes(image))) << r.Error();
  EXPECT_EQ(r.Header().type, ET_EXEC);
  EXPECT_EQ(r.Header().machine, EM_QENTRA);
  EXPECT_EQ(r.Header().version, 1u);
  EXPECT_EQ(r.Header().entry, 0x8000u);
  EXPECT_NE(r.Header().shstrndx, 0);

  const Elf32Section* t = r.FindSection(".TEXT");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->index, text);
  auto code = r.SectionData(*t);
  ASSERT_EQ(code.size(), 4u);
  EXPECT_EQ(code[0], 0x05);
  EXPECT_EQ(code[1], 0x23);
  const Elf32Section* b = r.FindSection(".bss");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->header.size, 0x40u);
  EXPECT_TRUE(r.SectionData(*b).empty());

  ASSERT_EQ(r.ProgramHeaders().size(), 2u);
  auto seg = r.SegmentData(r.ProgramHeaders()[1]);
  ASSERT_EQ(seg.size(), 256u);
  EXPECT_EQ(seg[0], 'C');
  EXPECT_EQ(r.ProgramHeaders()[0].offset, t->header.offset);

  std::vector<Elf32SymbolEntry> syms;
  ASSERT_TRUE(r.ReadSymbols(syms)) << r.Error();
  ASSERT_EQ(syms.size(), 4u);  // the null symbol, then the local first
  EXPECT_EQ(syms[1].name, "loop");
  EXPECT_EQ(syms[2].name, "main");
  EXPECT_EQ(syms[2].Type(), STT_FUNC);
  EXPECT_EQ(syms[3].name, "buf");
  EXPECT_EQ(syms[3].symbol.shndx, bss);
  // The null symbol is 0 and "loop" is 1, which makes 2 the first global index.
  EXPECT_EQ(r.FindSectionByType(SHT_SYMTAB)->header.info, 2u);  // first global
}

// A name is written once; one that ends a name already there is its tail.
TEST(Elf32Writer, SymbolNamesShareTheTailsOfEarlierNames) {
  Elf32Writer w(ET_EXEC);
  const uint32_t text = w.AddSection(".text", SHT_PROGBITS, SHF_ALLOC, 0x8000, std::string(4, '\0'), 2);
  // The order matters, since a name can share only what is already in the table. "stepper" comes
  // last and is not the tail of an earlier name, so it is stored anew.
  for (const char* name : {"count_step", "step", "count_step", "_step", "p", "stepper"})
    w.AddSymbol(name, 0x8000, 0, ElfStInfo(STB_GLOBAL, STT_NOTYPE), static_cast<uint16_t>(text));
  const std::string image = w.Write();
  Elf32Reader r;
  ASSERT_TRUE(r.Parse(AsBytes(image))) << r.Error();
  const Elf32Section* strtab = r.FindSection(".strtab");
  ASSERT_NE(strtab, nullptr);
  const auto data = r.SectionData(*strtab);
  EXPECT_EQ(std::string(data.begin(), data.end()), std::string("\0count_step\0stepper\0", 20));
  std::vector<Elf32SymbolEntry> syms;
  ASSERT_TRUE(r.ReadSymbols(syms)) << r.Error();
  ASSERT_EQ(syms.size(), 7u);
  // Offset 0 is the empty name and "count_step" starts at 1, so "_step" is at 6, "step" at 7 and
  // "p" at 10. Its NUL is at 11, and "stepper" follows at 12.
  const uint32_t expected[] = {1, 7, 1, 6, 10, 12};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(syms[i + 1].symbol.name, expected[i]) << syms[i + 1].name;
}

TEST(Elf32Writer, FindSectionTakesTheFirstOfEqualNames) {
  Elf32Writer w(ET_REL);
  w.AddSection(".Debug_Line", SHT_PROGBITS, 0, 0, "first");
  w.AddSection(".debug_line", SHT_PROGBITS, 0, 0, "second");
  std::string image = w.Write();
  Elf32Reader r;
  ASSERT_TRUE(r.Parse(AsBytes(image)));
  const Elf32Section* s = r.FindSection(".debug_line");
  ASSERT_NE(s, nullptr);
  auto data = r.SectionData(*s);
  EXPECT_EQ(std::string(data.begin(), data.end()), "first");
  EXPECT_EQ(r.FindSection(".debug_frame"), nullptr);
  // Without symbols no symbol table is written, and reading gives none.
  std::vector<Elf32SymbolEntry> syms;
  // A missing symbol table counts as success with an empty list, not as an error.
  EXPECT_TRUE(r.ReadSymbols(syms));
  EXPECT_TRUE(syms.empty());
}

}  // namespace
