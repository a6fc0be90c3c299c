// The symbol table's look-ups and kind rule.
#include <gtest/gtest.h>

#include "debugger/program/elf_symbols.h"
#include "debugger/program/tests/program_fixtures.h"

namespace {

using namespace formats;

// Builds a small ELF image in memory, loads it into a symbol table and checks what the look-ups
// return. A query is an ElfSymbol with its key filled in (index, name, or value with kind), and a
// successful look-up completes that same object. One table serves the whole first test, so its
// second load must replace what the first one left behind. The other test covers loads that yield
// no symbols.
TEST(ElfSymbols, LookupsByIndexNameAndAddress) {
  SyntheticProgram p;
  // The untyped labels test the kind rule: low_label at 0x7E00 must come out as data, rom_label at
  // 0x8100 as code.
  p.symbols = {{"low_label", 0x7E00, ElfStInfo(STB_LOCAL, STT_NOTYPE)},
               {"rom_label", 0x8100, ElfStInfo(STB_GLOBAL, STT_NOTYPE)},
               {"rom_func", 0x8100, ElfStInfo(STB_GLOBAL, STT_FUNC)},
               {"table", 0x200, ElfStInfo(STB_GLOBAL, STT_OBJECT)},
               {"section", 0x8000, ElfStInfo(STB_LOCAL, STT_SECTION)},
               {"weak_func", 0x8200, ElfStInfo(STB_WEAK, STT_FUNC)},
               {"unique", 0x8300, ElfStInfo(3, STT_FUNC)},
               {"twice", 0x210, ElfStInfo(STB_LOCAL, STT_OBJECT)},
               {"twice", 0x8400, ElfStInfo(STB_GLOBAL, STT_FUNC)}};
  const std::vector<uint8_t> image = p.Build();
  ElfSymbolTable t;
  std::string error;
  ASSERT_TRUE(t.Load(image, &error)) << error;

  ElfSymbol s;
  s.index = 0;  // the null symbol
  ASSERT_TRUE(t.Get(s));
  EXPECT_EQ(s.name, "");
  EXPECT_EQ(s.kind, kSymNone);
  // Indexes start at 0, so Count() is the first one past the end.
  s.index = static_cast<uint32_t>(t.Count());
  EXPECT_FALSE(t.Get(s));

  const struct {
    const char* name;
    bool found;
    uint32_t kind;
  } names[] = {{"low_label", true, kSymData}, {"rom_label", true, kSymCode},
               {"table", true, kSymData},     {"weak_func", true, kSymCode},
               {"section", false, 0},         {"unique", false, 0},
               {"ROM_FUNC", false, 0},        {"", false, 0}};
  for (const auto& n : names) {
    ElfSymbol q;
    q.name = n.name;
    EXPECT_EQ(t.FindName(q), n.found) << n.name;
    if (n.found) {
      EXPECT_EQ(q.kind, n.kind) << n.name;
    }
  }
  // Of two entries of one name, the first.
  ElfSymbol twice;
  twice.name = "twice";
  ASSERT_TRUE(t.FindName(twice));
  // Table order decides: the local object at 0x210 wins over the later global function at 0x8400.
  EXPECT_EQ(twice.value, 0x210u);

  // Two names at 0x8100, the untyped one first.
  ElfSymbol code;
  code.value = 0x8100;
  code.kind = kSymCode;
  ASSERT_TRUE(t.FindAddress(code));
  EXPECT_EQ(code.name, "rom_func");
  ElfSymbol data;
  data.value = 0x8100;
  // The same address asked for as data skips the function and gives the untyped label, although
  // FindName reports that label as code.
  data.kind = kSymData;
  ASSERT_TRUE(t.FindAddress(data));
  EXPECT_EQ(data.name, "rom_label");
  ElfSymbol none;
  none.value = 0x9999;
  // Both kind bits are set, so only the address can cause the miss.
  none.kind = kSymCode | kSymData;
  EXPECT_FALSE(t.FindAddress(none));

  std::vector<std::string> fn;
  std::vector<uint32_t> at;
  // The two lists run in parallel, and "main" becomes the prefix before the slash. The untyped
  // rom_label is left out although it shares 0x8100.
  t.ListFunctions(fn, at, 0x8000, 0x8200, "main");
  EXPECT_EQ(fn, std::vector<std::string>{"main/rom_func"});
  EXPECT_EQ(at, std::vector<uint32_t>{0x8100});

  // A load of another program looks names up in its own table.
  SyntheticProgram other;
  other.symbols = {{"table", 0x300, ElfStInfo(STB_GLOBAL, STT_OBJECT)}};
  const std::vector<uint8_t> second = other.Build();
  ASSERT_TRUE(t.Load(second, &error)) << error;
  ElfSymbol gone, moved;
  gone.name = "low_label";
  // This name is in both programs, at 0x200 and then 0x300, so a stale entry would show as a wrong
  // value.
  moved.name = "table";
  EXPECT_FALSE(t.FindName(gone));
  ASSERT_TRUE(t.FindName(moved));
  EXPECT_EQ(moved.value, 0x300u);
}

TEST(ElfSymbols, NoSymbolSectionLeavesTheTableEmpty) {
  SyntheticProgram p;
  p.with_symtab = false;
  const std::vector<uint8_t> image = p.Build();
  ElfSymbolTable t;
  std::string error;
  EXPECT_FALSE(t.Load(image, &error));
  EXPECT_EQ(error, "GetSymtabSection : No SYMTAB section found.\n");
  EXPECT_FALSE(t.Loaded());
  ElfSymbol s;
  EXPECT_FALSE(t.Get(s));
  // An empty image counts as a successful load, unlike an image without a symbol section.
  EXPECT_TRUE(t.Load({}, &error));
}

}  // namespace
