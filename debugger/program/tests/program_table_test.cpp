// The line table: rows from segments, sections, symbols and the line
// program, the edge cases of the line program's reading, and the host
// compiler's DWARF 2 and 3 fixtures against Debian's readelf.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "debugger/program/program_table.h"
#include "debugger/program/tests/program_fixtures.h"
#include "formats/elf32.h"

namespace {

using formats::ElfStInfo;

struct Loaded {
  std::vector<uint8_t> image;
  ProgramTable table;
  std::string error;
  bool ok = false;
  explicit Loaded(const SyntheticProgram& p) : image(p.Build()) { ok = table.Load(image, &error); }
};

TEST(ProgramTable, RowsFromSegmentsSectionsAndLabels) {
  SyntheticProgram p;
  p.code_size = 0x4345;  // the code segment ends at 0xC345
  p.code_extra_memsz = 0x6000;  // and its memory at 0x12345
  p.symbols = {{"start", 0x8000, ElfStInfo(formats::STB_GLOBAL, formats::STT_NOTYPE)},
               {"datafunc", 0x104, ElfStInfo(formats::STB_GLOBAL, formats::STT_FUNC)},
               {"datalabel", 0x106, ElfStInfo(formats::STB_LOCAL, formats::STT_NOTYPE)},
               {"object", 0x8010, ElfStInfo(formats::STB_GLOBAL, formats::STT_OBJECT)},
               {"later", 0x8000, ElfStInfo(formats::STB_GLOBAL, formats::STT_FUNC)}};
  p.debug_line = LineUnit().File("a.s").Bytes();
  Loaded l(p);
  ASSERT_TRUE(l.ok) << l.error;
  EXPECT_EQ(l.table.RowCount(), 0x12350u);
  EXPECT_TRUE(l.table.IsCode(0x8000));
  EXPECT_FALSE(l.table.IsCode(0x100));
  EXPECT_EQ(l.table.Row(0x8001)->byte, 0x12);
  EXPECT_EQ(l.table.Row(0xD000)->byte, 0);  // memory without file bytes
  EXPECT_STREQ(l.table.GetLabel(0x8000), "later");  // the later symbol wins
  EXPECT_STREQ(l.table.GetLabel(0x104), "datafunc");  // FUNC labels data
  EXPECT_EQ(l.table.GetLabel(0x106), nullptr);      // an untyped data label does not
  EXPECT_EQ(l.table.GetLabel(0x8010), nullptr);     // OBJECT never labels
  // Beyond the rows and without a table: the fixed answers.
  EXPECT_TRUE(l.table.IsCode(0x12350));
  EXPECT_EQ(l.table.GetFileIndex(0x12350), kPtNoFile);
  l.table.Clear();
  EXPECT_EQ(l.table.GetLine(0x8000), 0u);
  EXPECT_TRUE(l.table.IsCode(0x100));
}

TEST(ProgramTable, LineProgramEdgeCases) {
  SyntheticProgram p;
  p.code_size = 0x100;
  LineUnit first;
  first.Dir("src").File("start.S", 1).File("main.c", 1);
  first.SetAddress(0x8000).Copy();                 // DWARF line 1 is line 0
  first.Special(4, 4);                              // 0x8004 line 4
  first.SetFile(2).AdvanceLine(5).Special(0, 4);    // 0x8008 main.c line 9
  first.AdvancePc(8).EndSequence();                 // ends at 0x8010
  first.SetAddress(0x8004).AdvanceLine(19).Copy();  // a later sequence covers 0x8004
  first.AdvancePc(2).EndSequence();
  first.SetAddress(0x8040).SetFile(9).Copy().EndSequence();  // file 9 does not exist
  p.debug_line = first.Bytes(2) + LineUnit().File("MAIN.C", 0).Bytes(3);
  Loaded l(p);
  ASSERT_TRUE(l.ok) << l.error;
  ASSERT_EQ(l.table.FileCount(), 2u);
  std::string name, path;
  int kind = -1;
  const std::vector<uint32_t>* lines = nullptr;
  ASSERT_TRUE(l.table.GetFileInfo(0, &name, &path, &kind, &lines));
  EXPECT_EQ(name, "start.S");
  EXPECT_EQ(path, "src/start.S");
  EXPECT_EQ(kind, kFileAsm);  // the lower-numbered file decides
  EXPECT_EQ(l.table.GetFileIndex(0x8000), 0);
  EXPECT_EQ(l.table.GetLine(0x8000), 0u);
  EXPECT_EQ(l.table.GetLine(0x8002), 0u);  // filled from the row above
  EXPECT_EQ(l.table.GetLine(0x8004), 19u);  // the later sequence wins
  EXPECT_EQ(l.table.GetFileIndex(0x8008), 1);
  EXPECT_EQ(l.table.GetLine(0x8008), 9u);
  uint32_t address = 0;
  EXPECT_TRUE(l.table.LineAddress(0, 0, address));
  EXPECT_EQ(address, 0x8000u);
  EXPECT_FALSE(l.table.LineAddress(0, 4, address));  // dropped by the final check
  EXPECT_TRUE(l.table.LineAddress(0, 19, address));
  EXPECT_EQ(address, 0x8004u);
  // After an end_sequence that nothing covers again: no file.
  EXPECT_EQ(l.table.GetFileIndex(0x8010), kPtNoFile);
  EXPECT_EQ(l.table.GetFileIndex(0x8040), kPtNoFile);
  // Paths compare ignoring case: the second unit's "MAIN.C" is another path
  // ("" + name) than "src/main.c", so it is a file of its own.
  EXPECT_FALSE(l.table.GetFileInfo(2, &name, nullptr, nullptr, nullptr));
}

// The block, prologue and epilogue marks belong to the row's own address;
// the statement mark and the instruction set (one too wide for a byte
// among them) carry on to the addresses after it, up to the sequence's end.
TEST(ProgramTable, RowMarksAndInstructionSets) {
  SyntheticProgram p;
  p.code_size = 0x100;
  LineUnit u;
  u.File("a.s").SetAddress(0x8000);
  u.Raw("\x07\x0a\x0c\x05").Copy();                   // block, prologue end, set 5
  u.Raw("\x06\x0b\x0c\xac\x02").AdvancePc(4).Copy();  // no statement, epilogue, set 300
  u.AdvancePc(4).EndSequence();
  p.debug_line = u.Bytes();
  Loaded l(p);
  ASSERT_TRUE(l.ok) << l.error;
  const struct {
    uint32_t address;
    int is_stmt, basic_block, prologue_end, epilogue_begin;
    uint32_t isa;
  } rows[] = {
      {0x8000, 1, 1, 1, 0, 5},  {0x8002, 1, 0, 0, 0, 5},   {0x8004, 0, 0, 0, 1, 300},
      {0x8006, 0, 0, 0, 0, 300}, {0x8008, 0, 0, 0, 0, 0},
  };
  for (const auto& r : rows) {
    const std::optional<ProgramTableRow> row = l.table.Row(r.address);
    ASSERT_TRUE(row) << std::hex << r.address;
    EXPECT_EQ(row->is_stmt, r.is_stmt) << std::hex << r.address;
    EXPECT_EQ(row->basic_block, r.basic_block) << std::hex << r.address;
    EXPECT_EQ(row->prologue_end, r.prologue_end) << std::hex << r.address;
    EXPECT_EQ(row->epilogue_begin, r.epilogue_begin) << std::hex << r.address;
    EXPECT_EQ(row->isa, r.isa) << std::hex << r.address;
  }
  EXPECT_EQ(l.table.GetFileIndex(0x8006), 0);
  EXPECT_EQ(l.table.GetFileIndex(0x8008), kPtNoFile);
}

// Lines, files and instruction sets far beyond what most rows hold keep
// their values, also where a later row at the same address stands instead.
TEST(ProgramTable, RowsWithLargeLinesFilesAndInstructionSets) {
  SyntheticProgram p;
  p.code_size = 0x100;
  LineUnit u;
  for (int f = 1; f <= 4100; ++f) u.File("f" + std::to_string(f) + ".s");
  // Every file once at 0x8000: the last, the table's file 4099, stands.
  u.SetAddress(0x8000);
  for (int f = 1; f <= 4100; ++f) u.SetFile(f).Copy();
  u.AdvanceLine(0x200000).Raw("\x0c\x90\x01").AdvancePc(2).Copy();  // set 0x90
  u.AdvancePc(2).EndSequence();
  // A large line replaced by a small one at the same address.
  u.SetAddress(0x8010).AdvanceLine(0x123456).Copy();
  u.AdvanceLine(-0x123456 + 3).Copy();
  u.AdvancePc(2).EndSequence();
  p.debug_line = u.Bytes();
  Loaded l(p);
  ASSERT_TRUE(l.ok) << l.error;
  ASSERT_EQ(l.table.FileCount(), 4100u);
  const struct {
    uint32_t address;
    uint32_t line;
    const char* file;
    uint32_t isa;
  } rows[] = {
      {0x8000, 0, "f4100.s", 0},
      {0x8002, 0x200000, "f4100.s", 0x90},
      {0x8010, 3, "f1.s", 0},
  };
  for (const auto& r : rows) {
    const std::optional<ProgramTableRow> row = l.table.Row(r.address);
    ASSERT_TRUE(row) << std::hex << r.address;
    EXPECT_EQ(row->line, r.line) << std::hex << r.address;
    EXPECT_EQ(l.table.GetLine(r.address), r.line) << std::hex << r.address;
    std::string name;
    ASSERT_TRUE(l.table.GetFileInfo(row->file, &name, nullptr, nullptr, nullptr)) << std::hex << r.address;
    EXPECT_EQ(name, r.file) << std::hex << r.address;
    EXPECT_EQ(l.table.GetFileIndex(r.address), row->file) << std::hex << r.address;
    EXPECT_EQ(row->isa, r.isa) << std::hex << r.address;
  }
  EXPECT_EQ(l.table.GetFileIndex(0x8004), kPtNoFile);
  uint32_t address = 0;
  EXPECT_TRUE(l.table.LineAddress(4099, 0x200000, address));
  EXPECT_EQ(address, 0x8002u);
}

TEST(ProgramTable, FailuresLeaveTheTableEmpty) {
  struct Case {
    const char* what;
    SyntheticProgram program;
    const char* error;
  };
  std::vector<Case> cases(3);
  cases[0] = {"no line section", {}, ".debug_line section not found."};
  cases[1] = {"no symbols", {}, "GetSymtabSection : No SYMTAB section found."};
  cases[1].program.with_symtab = false;
  cases[1].program.debug_line = LineUnit().Bytes();
  cases[2] = {"line section in capitals", {}, ""};
  cases[2].program.debug_line = LineUnit().File("x.c").SetAddress(0x8000).Copy().Bytes();
  cases[2].program.line_section_name = ".DEBUG_LINE";
  for (const Case& c : cases) {
    Loaded l(c.program);
    EXPECT_EQ(l.ok, *c.error == '\0') << c.what;
    EXPECT_EQ(l.error, c.error) << c.what;
    EXPECT_EQ(l.table.Built(), l.ok) << c.what;
  }
  ProgramTable t;
  EXPECT_TRUE(t.Load({}, nullptr));
  EXPECT_FALSE(t.Built());
}

TEST(ProgramTable, StandInProgramMapsAddressesToLinesAndBack) {
  const std::vector<uint8_t> image = ReadBytes(QENTRA_COUNTER_ELF);
  ProgramTable t;
  std::string error;
  ASSERT_TRUE(t.Load(image, &error)) << error;
  std::map<std::string, size_t> files;
  for (size_t i = 0; i < t.FileCount(); ++i) {
    std::string name;
    t.GetFileInfo(i, &name, nullptr, nullptr, nullptr);
    files[name.substr(name.rfind('/') + 1)] = i;  // the stand-in names files by full path
  }
  ASSERT_TRUE(files.count("counter.S") && files.count("count_step.S"));
  // "1: callf add_step" is line 15 of counter.S, the routine's add line 8.
  EXPECT_EQ(t.GetFileIndex(0x8004), files["counter.S"]);
  EXPECT_EQ(t.GetLine(0x8004), 14u);
  EXPECT_EQ(t.GetLine(0x8006), 14u);  // inside the four-byte instruction
  uint32_t address = 0;
  ASSERT_TRUE(t.LineAddress(files["count_step.S"], 7, address));
  EXPECT_EQ(address, 0x8016u);
  EXPECT_STREQ(t.GetLabel(0x8016), "add_step");
  EXPECT_STREQ(t.GetLabel(0x801A), "spare_label");
}

// readelf's decoded lines: "file line address" rows.
std::vector<std::tuple<std::string, uint32_t, uint32_t>> ReadelfLines(const std::string& path) {
  std::vector<std::tuple<std::string, uint32_t, uint32_t>> rows;
  FILE* f = popen(("readelf --wide --debug-dump=decodedline '" + path + "'").c_str(), "r");
  if (!f) return rows;
  char buf[1024];
  while (fgets(buf, sizeof buf, f)) {
    std::istringstream in(buf);
    std::string file, line, address;
    if (!(in >> file >> line >> address) || address.rfind("0x", 0) != 0) continue;
    if (line == "-" || line.find_first_not_of("0123456789") != std::string::npos) continue;
    rows.emplace_back(file, static_cast<uint32_t>(std::stoul(line)),
                      static_cast<uint32_t>(std::stoul(address, nullptr, 16)));
  }
  pclose(f);
  return rows;
}

void CheckAgainstReadelf(const char* path) {
  const std::vector<uint8_t> image = ReadBytes(path);
  ProgramTable t;
  std::string error;
  ASSERT_TRUE(t.Load(image, &error)) << error;
  const auto rows = ReadelfLines(path);
  ASSERT_FALSE(rows.empty()) << "readelf gave no line rows";
  // readelf lists every row; where several rows share an address the last
  // one stands in our table, so compare with the last row at each address.
  std::map<uint32_t, std::pair<std::string, uint32_t>> last;
  for (const auto& [file, line, address] : rows) last[address] = {file, line};
  for (const auto& [address, expected] : last) {
    std::string name;
    ASSERT_TRUE(t.GetFileInfo(t.GetFileIndex(address), &name, nullptr, nullptr, nullptr))
        << std::hex << address;
    EXPECT_EQ(name, expected.first) << std::hex << address;
    EXPECT_EQ(t.GetLine(address), expected.second - 1) << std::hex << address;
  }
}

#ifdef QENTRA_DWARF3_FIXTURE
TEST(ProgramTable, HostCompilerDwarf3LinesMatchReadelf) { CheckAgainstReadelf(QENTRA_DWARF3_FIXTURE); }
TEST(ProgramTable, HostCompilerDwarf2LinesMatchReadelf) { CheckAgainstReadelf(QENTRA_DWARF2_FIXTURE); }
#endif

}  // namespace
