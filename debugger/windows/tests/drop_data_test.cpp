// CDropData: validation, derivation chains and text forms, on the command
// tests' small chip (RAM below 0x1000, SFRs 0x7000-0x77FF, ROM 0x8000 on).
#include <gtest/gtest.h>

#include "debugger/command/tests/command_fakes.h"
#include "debugger/windows/drop_data.h"

namespace dbgwin::test {
namespace {

// Checks how a CDropData item is refused, normalised and turned into other formats, with a fake
// that answers from a formula and a short symbol list in place of a target. The tests fill an item
// by hand, together with its m_present bits, or from text, run Validate or DeriveFormats on it,
// and read back the bits and fields. The fixture keeps the fake registered for the length of one
// test. Its symbol lookups overwrite the caller's struct, search key included, only on a match.
struct FakeDropServices : IDropServices {
  bool ReadValue(uint32_t address, uint32_t& value) override {
    ++reads;
    // The value differs between neighbours and stays within a byte: 0x100 gives 0x00 and 0x101
    // gives 0x07, so a list read from the wrong start shows up.
    value = (address * 7) & 0xFF;
    return true;
  }
  bool SymbolTableLoaded() override { return loaded; }
  bool SymbolByName(ElfSymbol& s) override {
    for (const ElfSymbol& e : symbols) {
      if (e.name == s.name) return s = e, true;
    }
    return false;
  }
  bool SymbolByIndex(ElfSymbol& s) override {
    for (const ElfSymbol& e : symbols) {
      if (e.index == s.index) return s = e, true;
    }
    return false;
  }
  bool SymbolByAddress(ElfSymbol& s) override {
    for (const ElfSymbol& e : symbols) {
      // The kind is a bit mask, so one shared bit is enough, but the address must be the symbol's
      // start: 0x121 lies inside counter and still finds nothing.
      if (e.value == s.value && (e.kind & s.kind) != 0) return s = e, true;
    }
    return false;
  }
  bool VarIdFromName(const std::string& name, std::string& id) override {
    if (name != "counter") return false;
    id = "counter%";
    return true;
  }
  bool VarAddress(const std::string& id, std::string& name, uint32_t& address, uint32_t& size) override {
    // Takes the id with its percent sign and not the plain name, so code that passes the name on
    // without VarIdFromName fails here.
    if (id != "counter%") return false;
    name = "counter";
    address = 0x120;
    size = 2;
    return true;
  }
  bool loaded = true;
  int reads = 0;
  // counter repeats the address 0x120 and the size 2 that VarAddress reports, so the symbol and
  // the variable describe the same two bytes. flag has size 0 for the label case.
  std::vector<ElfSymbol> symbols = {{3, "counter", kSymData, 2, 0x120},
                                    {5, "main", kSymCode, 0x40, 0x8100},
                                    {7, "flag", kSymData, 0, 0x130}};
};

class DropDataTest : public CommandTest {
 protected:
  DropDataTest() { SetDropServices(&services); }
  // Runs before the member services is destroyed, so the registered pointer is cleared while its
  // object still exists.
  ~DropDataTest() override { SetDropServices(nullptr); }
  // Works on a copy, so one prepared item can serve several derivations; m_wanted has to be set
  // before DeriveFormats, which reads it to know what to make.
  static CDropData Derived(CDropData item, uint32_t wanted = DDF_ALL) {
    item.m_wanted = wanted;
    item.DeriveFormats();
    return item;
  }
  FakeDropServices services;
};

TEST_F(DropDataTest, ValidateRefusesWhatTheFormatRulesRefuse) {
  struct Case {
    const char* what;
    void (*fill)(CDropData&);
    uint32_t format;
    bool kept;
  } cases[] = {
      {"empty data list", [](CDropData&) {}, DDF_DATALIST, false},
      {"RAM address in RAM", [](CDropData& d) { d.m_ramAddress = 0x100; }, DDF_RAM_ADDRESS, true},
      {"RAM address in ROM", [](CDropData& d) { d.m_ramAddress = 0x8000; }, DDF_RAM_ADDRESS, false},
      {"RAM range into ROM", [](CDropData& d) { d.m_ramStart = 0x100, d.m_ramEnd = 0x8000; }, DDF_RAM_RANGE, false},
      {"ROM address in RAM", [](CDropData& d) { d.m_romAddress = 0x100; }, DDF_ROM_ADDRESS, false},
      {"RAM byte 256", [](CDropData& d) { d.m_ramData = 256; }, DDF_RAM_DATA, false},
      {"ROM list with 0x100", [](CDropData& d) { d.m_romList = {1, 0x100}; }, DDF_ROM_DATALIST, false},
      {"text of a tab", [](CDropData& d) { d.m_text = "\tabc"; }, DDF_TEXT, false},
      {"unknown symbol", [](CDropData& d) { d.m_symbol = "nothing"; }, DDF_SYMBOL, false},
      {"watch point of length 0", [](CDropData& d) { d.m_watchPoint = {0, 0x100, 3, 0, 0, 0}; }, DDF_WATCHPOINT, false},
      {"trace number 2048", [](CDropData& d) { d.m_traceNumber = 2048; }, DDF_TRACE_NUMBER, false},
      {"trace number 2047", [](CDropData& d) { d.m_traceNumber = 2047; }, DDF_TRACE_NUMBER, true},
      {"missing file", [](CDropData& d) { d.m_fileName = "/nonexistent/x.elf"; }, DDF_FILENAME, false},
      {"empty VarId", [](CDropData&) {}, DDF_VARIABLE, false},
  };
  for (const Case& c : cases) {
    CDropData item;
    c.fill(item);
    // The bit is set before validation, because a refused case proves something only if the format
    // was claimed beforehand.
    item.m_present = c.format;
    item.Validate(c.format);
    EXPECT_EQ(item.Has(c.format), c.kept) << c.what;
  }
  // Rules look only at the formats of the mask.
  CDropData item;
  // 300 does not fit a byte and would be refused under DDF_RAM_DATA, as 256 is in the table; under
  // the mask DDF_TEXT its bit has to survive.
  item.m_ramData = 300;
  item.m_present = DDF_RAM_DATA;
  item.Validate(DDF_TEXT);
  EXPECT_TRUE(item.Has(DDF_RAM_DATA));
}

TEST_F(DropDataTest, TextValidationKeepsOneLineAndHighBytes) {
  CDropData item = CDropData::FromText("12\r\n34\x01rest");
  item.Validate(DDF_TEXT);
  // The line break comes out as a blank and a bar, and the control character 1 ends the text, so
  // "rest" is gone.
  EXPECT_EQ(item.m_text, "12 |34");
  // These bytes are negative where char is signed, so a plain comparison with the blank would take
  // them for control characters and cut the text.
  item = CDropData::FromText("\x82\xa0\xff");
  item.Validate(DDF_TEXT);
  EXPECT_EQ(item.m_text, "\x82\xa0\xff");
}

TEST_F(DropDataTest, NormalisationSwapsRangesAndMasksValues) {
  CDropData item;
  item.m_ramStart = 0x10F;
  item.m_ramEnd = 0x100;
  item.m_maskedValue = 0x12345678;
  item.m_mask = 0xFFFF0000;
  item.m_present = DDF_RAM_RANGE | DDF_MASKED_VALUE;
  item = Derived(item, DDF_TEXT);
  EXPECT_EQ(item.m_ramStart, 0x100u);
  EXPECT_EQ(item.m_maskedValue, 0x12340000u);
  EXPECT_EQ(item.m_text, ":0001001000110100XXXXXXXXXXXXXXXX");  // masked value comes first
  // Leaves the range as the only source, so the text is made anew from it. The length is
  // hexadecimal and counts both ends: 0x10F - 0x100 + 1 = 0x10.
  item.m_present = DDF_RAM_RANGE;
  item = Derived(item, DDF_TEXT);
  EXPECT_EQ(item.m_text, " 100 L10");
}

TEST_F(DropDataTest, FormatsDerivedFromEachKindOfSource) {
  struct Case {
    const char* what;
    CDropData item;
    uint32_t present;  // formats expected after derivation (a subset check)
    // Formats that must not appear; 0 leaves this check without effect.
    uint32_t absent;
  };
  CDropData ramAddress;
  ramAddress.m_ramAddress = 0x100;
  ramAddress.m_present = DDF_RAM_ADDRESS;
  CDropData romAddress;
  romAddress.m_romAddress = 0x8100;
  romAddress.m_present = DDF_ROM_ADDRESS;
  CDropData variable;
  variable.m_variable = "counter%";
  variable.m_present = DDF_VARIABLE;
  CDropData trace;
  trace.m_traceNumber = 7;
  trace.m_present = DDF_TRACE_NUMBER;
  Case cases[] = {
      {"RAM address", ramAddress,
       DDF_VALUE | DDF_RANGE | DDF_RAM_RANGE | DDF_RAM_DATA | DDF_RAM_DATALIST | DDF_TEXT |
           DDF_WATCHPOINT,
       DDF_ROM_ADDRESS | DDF_ROM_RANGE | DDF_SYMBOL},
      // A ROM address blocks the RAM address and, one pass later, the RAM range.
      {"ROM address", romAddress, DDF_ROM_RANGE | DDF_ROM_DATA | DDF_SYMBOL | DDF_TEXT,
       DDF_RAM_ADDRESS | DDF_RAM_RANGE},
      {"text of a data symbol", CDropData::FromText("counter"),
       DDF_SYMBOL | DDF_VALUE | DDF_RAM_ADDRESS | DDF_RAM_RANGE | DDF_WATCHPOINT | DDF_VARIABLE,
       0},
      {"variable", variable, DDF_VALUE | DDF_RAM_RANGE | DDF_TEXT | DDF_WATCHPOINT, 0},
      {"trace number", trace, DDF_TRACE_NUMBER, DDF_TEXT | DDF_VALUE},
  };
  for (Case& c : cases) {
    const CDropData d = Derived(c.item);
    EXPECT_EQ(d.m_present & c.present, c.present) << c.what << std::hex << " present " << d.m_present;
    EXPECT_EQ(d.m_present & c.absent, 0u) << c.what;
    EXPECT_EQ(d.m_wanted & d.m_present, 0u) << c.what;  // what was made is no longer wanted
  }
  const CDropData symbol = Derived(CDropData::FromText("counter"));
  // Element 0 is the symbol's index 3, element 1 its address and element 4 its size; the RAM range
  // ends at 0x120 + 2 - 1 = 0x121.
  EXPECT_EQ(symbol.m_watchPoint, (std::array<uint32_t, 6>{3, 0x120, 3, 0, 2, 0}));
  EXPECT_EQ(symbol.m_ramEnd, 0x121u);
  // An assembler label without a size watches its one byte, as its RAM
  // range covers it.
  const CDropData label = Derived(CDropData::FromText("flag"));
  ASSERT_TRUE(label.Has(DDF_WATCHPOINT)) << std::hex << label.m_present;
  EXPECT_EQ(label.m_watchPoint, (std::array<uint32_t, 6>{7, 0x130, 3, 0, 1, 0}));
  // With size 0 the sum start + size - 1 would give 0x12F, below the start, so the size has to
  // count as 1 here.
  EXPECT_EQ(label.m_ramEnd, 0x130u);
  const CDropData ram = Derived(ramAddress);
  EXPECT_EQ(ram.m_ramData, (0x100u * 7) & 0xFF);  // read from the target
  EXPECT_EQ(ram.m_symbol, "");                    // no symbol there
  EXPECT_EQ(ram.m_text, " 100");
}

TEST_F(DropDataTest, TextChainsBuildUpOverPasses) {
  // Text -> RAM range (pass 1) -> the bytes behind it (pass 2).
  CDropData d = Derived(CDropData::FromText("100 10F"), DDF_RAM_RANGE | DDF_RAM_DATALIST);
  ASSERT_TRUE(d.Has(DDF_RAM_RANGE | DDF_RAM_DATALIST));
  EXPECT_EQ(d.m_ramList.size(), 16u);
  // Element 1 is checked because its expected value is 7; element 0 would be 0, which an unread
  // byte could show as well.
  EXPECT_EQ(d.m_ramList[1], (0x101u * 7) & 0xFF);
  EXPECT_EQ(d.m_wanted, 0u);
}

TEST_F(DropDataTest, TextFormsReadBackIntoTheSameFields) {
  CDropData wp;
  wp.m_ramStart = 0x100;
  wp.m_ramEnd = 0x10F;
  wp.m_present = DDF_RAM_RANGE;
  wp = Derived(wp, DDF_WATCHPOINT);
  ASSERT_EQ(wp.m_watchPoint, (std::array<uint32_t, 6>{0xFFFFFFFF, 0x100, 3, 0, 16, 0}));
  // Drops the RAM range as a source, so that the text has to come from the watch point and not
  // from the range.
  wp.m_present = DDF_WATCHPOINT;
  wp = Derived(wp, DDF_TEXT);
  EXPECT_EQ(wp.m_text, "WatchPoint -1 100 3 0 16 0");
  // The address in the text is hexadecimal but the length is decimal: 16 must read back as 16 and
  // not as 0x16 = 22, and -1 as 0xFFFFFFFF.
  const CDropData back = Derived(CDropData::FromText(wp.m_text), DDF_WATCHPOINT);
  EXPECT_EQ(back.m_watchPoint, wp.m_watchPoint);

  CDropData mv;
  mv.m_maskedValue = 0x5;
  mv.m_mask = 0xF;
  mv.m_present = DDF_MASKED_VALUE;
  mv = Derived(mv, DDF_TEXT);
  const CDropData mvBack = Derived(CDropData::FromText(mv.m_text), DDF_MASKED_VALUE);
  EXPECT_EQ(mvBack.m_maskedValue, 0x5u);
  EXPECT_EQ(mvBack.m_mask, 0xFu);
}

TEST_F(DropDataTest, ListTextStopsAfterPassingOneHundredCharacters) {
  CDropData d;
  // Each element adds three characters: 33 make 99, which is not yet past 100, and the 34th makes
  // 102 and ends the list, leaving out the last six.
  d.m_ramList.assign(40, 0xFF);
  d.m_present = DDF_RAM_DATALIST;
  d = Derived(d, DDF_TEXT);
  EXPECT_EQ(d.m_text.size(), 102u);  // 34 elements of " FF"
}

TEST_F(DropDataTest, AHugeRangeIsNotReadByteByByte) {
  CDropData d;
  d.m_ramStart = 0;
  d.m_ramEnd = 0xFFF;
  d.m_present = DDF_RAM_RANGE;
  d = Derived(d, DDF_RAM_DATALIST);
  EXPECT_TRUE(d.Has(DDF_RAM_DATALIST));
  // The first derivation has already counted reads, so the counter restarts to measure the wide
  // range alone.
  services.reads = 0;
  CDropData wide;
  wide.m_rangeStart = 0;
  wide.m_rangeEnd = 0xFFFFFF;
  wide.m_present = DDF_RANGE;
  wide.m_wanted = DDF_ALL;
  wide.DeriveFormats();
  EXPECT_LT(services.reads, 16);  // no 16 M reads under the target lock
}

TEST_F(DropDataTest, ADroppedFileNameKeepsBlanksQuotesBackquotesAndDollars) {
  for (const char* name : {"my prog.elf", "a\"b.elf", "x`!rm.elf", "$HOME.elf"}) {
    // The file has to exist, since Validate refuses a missing one; only then does a lost bit point
    // to the characters in the name.
    const std::string path = settings.Write(name, "x");
    CDropData d;
    d.m_fileName = path;
    d.m_present = DDF_FILENAME;
    d.Validate(DDF_FILENAME);
    ASSERT_TRUE(d.Has(DDF_FILENAME)) << name;
    EXPECT_EQ(d.m_fileName, path);
  }
}

}  // namespace
}  // namespace dbgwin::test
