// The report on programs written by the test: chip sizes, the usage map and
// the lines, and the reporter's messages and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/elf32_writer.h"
#include "platform/debug_out.h"
#include "testing/temp_folder.h"
#include "utils/spanora/spanora.h"

namespace spanora {
namespace {

using namespace formats;

// A chip block with the sizes as BCD bytes (ROM KB, then RAM bytes).
std::string ChipBlock(std::string sizes = std::string("\x00\x01\x00\x02\x56", 5)) {
  // The default sizes are 1 KB of ROM (00 01) and 256 bytes of RAM (00 02 56). Their length is
  // given explicitly because the text begins with a NUL, which would otherwise end it.
  std::string block(256, '\0');
  // Fifteen letters and the literal's closing NUL make 16 bytes; the marker check covers that NUL
  // as well.
  block.replace(0xC0, 16, std::string("CHIPINFORMATION", 16));
  block[0xE0] = 16;
  block.replace(0xE8, sizes.size(), sizes);
  return block;
}

// Only a size is given, not contents: Program fills a section with 'x' bytes, or stores none for
// SHT_NOBITS.
struct Section {
  std::string name;
  uint32_t type;
  uint32_t flags;
  uint32_t addr;
  uint32_t size;
};
// Indexes count the null section as 0 and the chip block as 1, so the first entry of a test's
// section list is 2.
struct Segment {
  uint32_t section;  // index of the section the segment's bytes start at
  uint32_t vaddr, paddr, memsz;
};

std::string Program(const std::vector<Section>& sections, const std::vector<Segment>& segments = {},
                    std::string block = ChipBlock(), const char* block_name = ".chip_info") {
  Elf32Writer w(ET_EXEC);
  // An empty `block` leaves the section out, which moves the indexes of the following sections
  // down by one.
  if (!block.empty()) w.AddSection(block_name, SHT_PROGBITS, SHF_ALLOC, 0x7F00, block);
  for (const Section& s : sections) {
    if (s.type == SHT_NOBITS)
      w.AddNobitsSection(s.name, s.flags, s.addr, s.size);
    else
      w.AddSection(s.name, s.type, s.flags, s.addr, std::string(s.size, 'x'));
  }
  for (const Segment& g : segments) {
    // The file size is not set, since the usage map looks only at the type, the addresses and the
    // memory size.
    Elf32ProgramHeader ph;
    ph.type = PT_LOAD;
    ph.vaddr = g.vaddr;
    ph.paddr = g.paddr;
    ph.memsz = g.memsz;
    w.AddSegment(ph, g.section);
  }
  return w.Write();
}

// The span only refers to `image`; the returned Report holds its own strings, so a temporary image
// may be passed.
Report ReportOf(const std::string& image) {
  return ReportUsage({reinterpret_cast<const uint8_t*>(image.data()), image.size()});
}

constexpr uint32_t kData = SHF_ALLOC | SHF_WRITE;
constexpr uint32_t kCode = SHF_ALLOC | SHF_EXECINSTR;

// The last two rows are the extremes: 257 of 256 gives 25955 / 256 = 101, and 1048578 is a full 1
// MB map plus the two reserved bytes, whose product with 100 still fits 32 bits.
TEST(SpanoraReport, RoundsPercentagesUp) {
  struct Case {
    uint32_t used, size, percent;
  } cases[] = {{100, 256, 40},         {1, 256, 1},  {2, 256, 1},
               {256, 256, 100},        {0, 1024, 0}, {257, 256, 101},
               {1048578, 10238976, 11}};
  for (const Case& c : cases) EXPECT_EQ(PercentUsed(c.used, c.size), c.percent) << c.used;
}

// ROM is counted from 0x8000 up to 0x8400 and RAM from 0 up to 0x100, so the chip block at 0x7F00
// falls in neither. The two reserved bytes appear in each RAM line.
TEST(SpanoraReport, LinesOfRamAndRom) {
  // 256 bytes of RAM and 1 KB of ROM; sections 1.. follow the chip block.
  struct Case {
    const char* what;
    // In the overlap case 0x10-0x2F and 0x20-0x3F cover 48 addresses, and two more make 50; code
    // and table together cover 0x8000-0x803F, 64 bytes. In the last case 8 of the 16 bytes of each
    // section lie inside.
    std::vector<Section> sections;
    // Where .data has three segments, the empty one is passed over and the next gives 0x8000 +
    // (0x10 - 0x0) = 0x8010. Following the third as well, to 0x8200, would show 32 bytes of ROM
    // instead of 16.
    std::vector<Segment> segments;
    const char* lines;
  } cases[] = {
      {"no RAM section",
       {{".text", SHT_PROGBITS, kCode, 0x8000, 10}},
       {},
       "RAM :      2byte/   256byte ( 1% used)\nROM :     10byte/  1024byte ( 1% used)\n"},
      {"98 bytes of data and the two reserved",
       {{".data", SHT_PROGBITS, kData, 0x10, 98}},
       {},
       "RAM :    100byte/   256byte (40% used)\nROM :      0byte/  1024byte ( 0% used)\n"},
      {"data in RAM loaded from ROM",
       {{".data", SHT_PROGBITS, kData, 0x80, 0x40}},
       {{2, 0x80, 0x8100, 0x40}},
       "RAM :     66byte/   256byte (26% used)\nROM :     64byte/  1024byte ( 7% used)\n"},
      {"zeroed data; overlapping sections count once",
       {{".bss", SHT_NOBITS, kData, 0x10, 0x20},
        {".bss2", SHT_NOBITS, kData, 0x20, 0x20},
        {".text", SHT_PROGBITS, kCode, 0x8000, 0x30},
        {".table", SHT_PROGBITS, SHF_ALLOC, 0x8020, 0x20}},
       {},
       "RAM :     50byte/   256byte (20% used)\nROM :     64byte/  1024byte ( 7% used)\n"},
      {"only allocated PROGBITS and NOBITS count",
       {{".debug", SHT_PROGBITS, 0, 0x8000, 0x100},
        {".note", SHT_NOTE, SHF_ALLOC, 0x8100, 0x100},
        {".text", SHT_PROGBITS, kCode, 0x8200, 8}},
       {},
       "RAM :      2byte/   256byte ( 1% used)\nROM :      8byte/  1024byte ( 1% used)\n"},
      {"the first segment over a section gives its load address; empty ones are skipped",
       {{".data", SHT_PROGBITS, kData, 0x10, 0x10}},
       {{2, 0x10, 0x9000, 0}, {2, 0x0, 0x8000, 0x100}, {2, 0x10, 0x8200, 0x10}},
       "RAM :     18byte/   256byte ( 8% used)\nROM :     16byte/  1024byte ( 2% used)\n"},
      {"sections past the chip's memories count only inside them",
       {{".bss", SHT_NOBITS, kData, 0xF8, 0x10}, {".text", SHT_PROGBITS, kCode, 0x83F8, 0x10}},
       {},
       "RAM :     10byte/   256byte ( 4% used)\nROM :      8byte/  1024byte ( 1% used)\n"},
  };
  for (const Case& c : cases) {
    const Report r = ReportOf(Program(c.sections, c.segments));
    EXPECT_EQ(r.code, kExitOk) << c.what << ": " << r.diagnostic;
    EXPECT_EQ(r.lines, c.lines) << c.what;
  }
}

TEST(SpanoraReport, RangesOutsideTheProgramSpaceAreLeftOut) {
  // 9999 KB of ROM reaches past the 1 MB map; RAM 999999 bytes.
  const std::string block = ChipBlock(std::string("\x99\x99\x99\x99\x99", 5));
  // RAM comes to 16 for .low, 16 for .load at its run address, 256 for the chip block and the two
  // reserved, 290 in all. ROM holds only .top: .over shares half of its addresses with .top but
  // ends at 0x100080, so it adds nothing.
  const Report r = ReportOf(Program({{".top", SHT_PROGBITS, kCode, 0xFFF00, 0x100},
                                     {".over", SHT_PROGBITS, kCode, 0xFFF80, 0x100},
                                     {".wrap", SHT_NOBITS, kData, 0xFFFFFF00, 0x200},
                                     {".low", SHT_NOBITS, kData, 0x0, 0x10},
                                     {".load", SHT_PROGBITS, kData, 0x20, 0x10}},
                                    {{6, 0x20, 0xFFFF8, 0x10}}, block));
  ASSERT_EQ(r.code, kExitOk) << r.diagnostic;
  // The section ending at 0x100000 counts, the one past it not at all, the
  // one whose end wraps 32 bits neither, nor a load address past the map.
  // RAM this large holds the chip block at 0x7F00 too.
  EXPECT_EQ(r.lines,
            "RAM :    290byte/999999byte ( 1% used)\nROM :    256byte/10238976byte ( 1% used)\n");
}

// Each refused image departs from a valid one in a single point, so the diagnostic shows which
// check caught it.
TEST(SpanoraReport, ChipInformationMustBeValid) {
  auto block_with = [](size_t at, std::string bytes) {
    std::string b = ChipBlock();
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  const std::vector<Section> text = {{".text", SHT_PROGBITS, kCode, 0x8000, 4}};
  struct Case {
    const char* what;
    std::string image;
    int code;
    // The short block has 0xEC = 236 bytes, one less than the 237 needed to reach the end of the
    // RAM size. 0x1A fails because A is no decimal digit.
    const char* diagnostic;
  } cases[] = {
      {"upper-case name", Program(text, {}, ChipBlock(), ".CHIP_INFO"), kExitOk, ""},
      {"no block", Program(text, {}, ""), kExitChipInfo,
       "GetMemSize : .chip_info section not found\n"},
      {"marker", Program(text, {}, block_with(0xC3, "X")), kExitChipInfo,
       "GetMemSize : MAG_INFO not match\n"},
      {"marker without its NUL", Program(text, {}, block_with(0xCF, "N")), kExitChipInfo,
       "GetMemSize : MAG_INFO not match\n"},
      {"version", Program(text, {}, block_with(0xE0, "\x0F")), kExitChipInfo,
       "GetMemSize : format version not match\n"},
      {"short block", Program(text, {}, ChipBlock().substr(0, 0xEC)), kExitChipInfo,
       "GetMemSize : .chip_info section too small\n"},
      {"no RAM", Program(text, {}, block_with(0xEA, std::string(3, '\0'))), kExitChipInfo,
       "GetMemSize : memory size not valid\n"},
      {"no ROM", Program(text, {}, block_with(0xE8, std::string(2, '\0'))), kExitChipInfo,
       "GetMemSize : memory size not valid\n"},
      {"not BCD", Program(text, {}, block_with(0xE9, "\x1A")), kExitChipInfo,
       "GetMemSize : memory size not valid\n"},
  };
  for (const Case& c : cases) {
    const Report r = ReportOf(c.image);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(r.diagnostic, c.diagnostic) << c.what;
    EXPECT_EQ(r.lines.empty(), c.code != kExitOk) << c.what;
  }
}

// The first row is one byte short of the 52-byte ELF32 header; the others alter a field at its
// header offset, such as 16 e_type, 18 e_machine, 20 e_version and 50 e_shstrndx.
TEST(SpanoraReport, HeaderChecksInTheirOrder) {
  const std::string good = Program({{".text", SHT_PROGBITS, kCode, 0x8000, 4}});
  auto patched = [&](size_t at, std::string bytes) {
    std::string image = good;
    image.replace(at, bytes.size(), bytes);
    return image;
  };
  struct Case {
    std::string image;
    const char* diagnostic;
  } cases[] = {
      {good.substr(0, 51), "CheckElfHeader : Data size is too small"},
      {patched(0, "\x7E"), "CheckElfHeader : Invalid ELFMAG"},
      {patched(4, "\x02"), "CheckElfHeader : Invalid file class"},
      {patched(5, "\x02"), "CheckElfHeader : Invalid endien"},
      // A relocatable object of another machine: the type is tested first.
      {patched(16, std::string("\x01\x00\x28", 3)), "CheckElfHeader : Invalid e_type"},
      {patched(18, std::string("\x28\x00", 2)), "CheckElfHeader : Invalid e_machine"},
      {patched(20, "\x02"), "CheckElfHeader : Invalid e_version"},
      {patched(50, std::string("\0\0", 2)), "CheckElfHeader : e_shstrndx == SHN_UNDEF"},
  };
  for (const Case& c : cases) {
    const Report r = ReportOf(c.image);
    EXPECT_EQ(r.code, kExitHeader) << c.diagnostic;
    // Only the beginning is compared, so a diagnostic may carry further text or a line end.
    EXPECT_EQ(r.diagnostic.find(c.diagnostic), 0u) << r.diagnostic;
  }
  // Section headers outside the file are a bad header too.
  const Report r = ReportOf(patched(32, "\xF0\xFF\xFF"));
  // Offset 32 is e_shoff; its three low bytes become 0xFFFFF0, nearly 16 MB, far beyond the end of
  // this small image.
  EXPECT_EQ(r.code, kExitHeader);
  EXPECT_EQ(r.diagnostic.find("CheckElfHeader : section header table outside the file"), 0u)
      << r.diagnostic;
}

TEST(SpanoraCommand, MessagesAndExitCodes) {
  std::string out, err;
  EXPECT_EQ(RunSpanora({"a.elf", "b.elf"}, out, err), kExitUsage);
  EXPECT_EQ(err,
            "Spanora.exe : Print memory usage utility.\n  Usage : Spanora.exe elf-file-name\n");

  testing_support::TempFolder temp;
  // RunSpanora appends to both strings, so the text of the previous run must go first. `out` is
  // not cleared and must still be empty at the end.
  err.clear();
  const std::string missing = temp.File("missing.elf");
  EXPECT_EQ(RunSpanora({missing}, out, err), kExitRead);
  EXPECT_EQ(err, "ERROR : Fail to read " + missing + "\n");

  std::vector<std::string> debug;
  // The sink refers to the local `debug`, so it is replaced below before that vector goes away.
  platform::SetDebugOutputSink([&](const std::string& line) { debug.push_back(line); });
  err.clear();
  EXPECT_EQ(RunSpanora({temp.Write("bad.elf", Program({}, {}, ""))}, out, err), kExitChipInfo);
  platform::SetDebugOutputSink({});
  EXPECT_EQ(err, "ERROR : Invalid file format.\n");
  // The line arrives without the line end that the diagnostic itself carries.
  EXPECT_EQ(debug, std::vector<std::string>{"GetMemSize : .chip_info section not found"});
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace spanora
