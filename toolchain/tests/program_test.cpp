/*
 * Builds a small two-file assembler program with the installed driver and checks the objects,
 * executable, map file and error messages that result. The fixture's SetUp lays out a temporary
 * folder, Compile and Link run the driver inside it, and Build chains them and loads the
 * executable into image_, elf_ and symbols_. Tests that read those members, or call Symbol or
 * Readelf, have to call Build first. Expected addresses follow from the sample's linker script, so
 * a change to the sample sources or script shifts the numbers in several tests at once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>

#include "debugger/core/isa/line_assembler.h"
#include "formats/elf32_reader.h"
#include "platform/file.h"
#include "testing/temp_folder.h"
#include "toolchain/tests/program_test_support.h"

using namespace toolchain_test;

namespace {

// Gives a view of the string's own storage, not a copy, so the string must stay alive and
// unchanged while the span is in use.
std::span<const uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

class SampleProgram : public ::testing::Test {
 protected:
  // Files are stored under the names that Compile and Link pass to the driver; sample.ld, for
  // instance, becomes lib/TQ71F000.ldr. GoogleTest does not run a test's body after a fatal
  // failure here, so an unreadable sample file stops the test early.
  void SetUp() override {
    for (const char* f : {"main.S", "sub.S", "sample.inc"}) {
      std::string text;
      ASSERT_TRUE(
          platform::ReadWholeFile(SourcePath(std::string("toolchain/tests/sample/") + f), text));
      dir_.Write(f, text);
    }
    std::string script, package;
    ASSERT_TRUE(platform::ReadWholeFile(SourcePath("toolchain/tests/sample/sample.ld"), script));
    ASSERT_TRUE(platform::ReadWholeFile(SourcePath("toolchain/tests/sample/QFP64.pkg"), package));
    dir_.Write("lib/TQ71F000.ldr", script);
    dir_.Write("lib/QFP64.pkg", package);
    dir_.Write("Sample.opt", OptionObject("TQ71F000"));
    // The empty file is there for its folder: the driver's outputs all go to Debug/.
    dir_.Write("Debug/.keep", "");
  }

  // The command lines the compiler and link drivers build.
  RunResult Compile(const std::string& source) {
    // The object is named after the text before the first dot, so main.S gives Debug/main.o, the
    // name Link expects. The source is passed as a relative name, and the error tests look for it
    // in that form.
    return RunProgram({ToolchainProgram(), "-c", "-g", "-I.", "-I" + dir_.File("KiwanInc"),
                       "-xassembler-with-cpp", "-D__RI710000__", source, "-o",
                       "Debug/" + source.substr(0, source.find('.')) + ".o"},
                      dir_.Path());
  }
  RunResult Link() {
    // The option object is linked like any other input and supplies the chip block. The driver
    // splits -Wl at its commas, so the linker gets -Map and --cref as two options, and the second
    // yields the table the map test reads.
    return RunProgram(
        {ToolchainProgram(), "-L" + dir_.File("lib"), "-nostartfiles", "Debug/main.o",
         "Debug/sub.o", "Sample.opt", "-oDebug/Sample.elf", dir_.File("lib/QFP64.pkg"),
         "-T" + dir_.File("lib/TQ71F000.ldr"), "-Wl,-Map=Debug/Sample.map,--cref"},
        dir_.Path());
  }
  // Each step needs the output of the one before. Parse receives a view into image_, which is a
  // member and so outlives this call.
  void Build() {
    auto c1 = Compile("main.S");
    ASSERT_EQ(c1.code, 0) << c1.output;
    auto c2 = Compile("sub.S");
    ASSERT_EQ(c2.code, 0) << c2.output;
    auto l = Link();
    ASSERT_EQ(l.code, 0) << l.output;
    ASSERT_TRUE(platform::ReadWholeFile(dir_.File("Debug/Sample.elf"), image_));
    ASSERT_TRUE(elf_.Parse(AsBytes(image_))) << elf_.Error();
    ASSERT_TRUE(elf_.ReadSymbols(symbols_)) << elf_.Error();
  }
  // Returns the first symbol of that name. A missing one is recorded as a non-fatal failure and
  // yields 0, so the test runs on; since 0 can also be a real value, the recorded failure is what
  // tells the two apart.
  uint32_t Symbol(const std::string& name) {
    for (const auto& s : symbols_)
      if (s.name == name) return s.symbol.value;
    ADD_FAILURE() << "no symbol " << name;
    return 0;
  }
  RunResult Readelf(const std::string& options) {
    return RunProgram({"readelf", options, "Debug/Sample.elf"}, dir_.Path());
  }

  testing_support::TempFolder dir_;
  std::string image_;
  formats::Elf32Reader elf_;
  std::vector<formats::Elf32SymbolEntry> symbols_;
};

// Checks one object without linking, so it calls Compile alone and uses its own reader rather than
// elf_.
TEST_F(SampleProgram, ObjectsAreRelocatablesOfTheAssemblerLanguage) {
  ASSERT_EQ(Compile("main.S").code, 0);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(dir_.File("Debug/main.o"), bytes));
  formats::Elf32Reader o;
  ASSERT_TRUE(o.Parse(AsBytes(bytes))) << o.Error();
  EXPECT_EQ(o.Header().type, formats::ET_REL);
  EXPECT_EQ(bytes[18], '\x45');  // e_machine 0xAD45, little-endian
  EXPECT_EQ(bytes[19], '\xAD');
  const formats::Elf32Section* info = o.FindSection(".debug_info");
  ASSERT_NE(info, nullptr);
  auto data = o.SectionData(*info);
  // A DWARF 2 unit header takes 11 bytes (length 4, version 2, abbreviation offset 4, address size
  // 1); two more hold the language. The check also keeps the indexing below inside the data.
  ASSERT_GE(data.size(), 13u);
  EXPECT_EQ(data[4], 2);                                                  // DWARF version 2
  // Relies on the language being the last attribute in the section, stored low byte first: bytes
  // 01 80 give 0x01 | 0x80 << 8 = 0x8001.
  EXPECT_EQ(data[data.size() - 2] | data[data.size() - 1] << 8, 0x8001);  // the language
  ASSERT_NE(o.FindSection(".qentra_standin_src"), nullptr);
}

TEST_F(SampleProgram, ReadelfReadsTheExecutableWithoutComplaint) {
  Build();
  for (const char* opt : {"-h", "-S", "-l", "-s", "--debug-dump=info", "--debug-dump=line",
                          "--debug-dump=frames", "--debug-dump=decodedline"}) {
    auto r = Readelf(opt);
    EXPECT_EQ(r.code, 0) << opt;
    // readelf puts its own name before its warnings, and RunProgram merges standard error into the
    // output, so this also catches complaints that leave the exit code at 0.
    EXPECT_EQ(r.output.find("readelf:"), std::string::npos) << opt << "\n" << r.output;
  }
  // The line table maps each instruction to its line: rows of file, line
  // and address as readelf decodes them.
  std::istringstream lines(Readelf("--debug-dump=decodedline").output);
  std::set<std::string> rows;
  for (std::string file, line, address; lines >> file;) {
    // Words are read one at a time until a bare file name turns up, which skips headings and extra
    // columns. The next two words complete the row: "main.S 8 0x8000" becomes "main.S:8@0x8000".
    if (file != "main.S" && file != "sub.S") continue;
    lines >> line >> address;
    rows.insert(file + ":" + line + "@" + address);
  }
  // Only these rows are required; others may be present. The code of sub.S starts at 0x8014,
  // directly after that of main.S, because Link names main.o first.
  for (const char* row :
       {"main.S:8@0x8000", "main.S:9@0x8002", "main.S:10@0x8006", "main.S:11@0x8008",
        "main.S:13@0x8010", "sub.S:7@0x8014", "sub.S:8@0x8016"})
    EXPECT_TRUE(rows.count(row)) << row;
  // The end of the range is exclusive: 0x8014 is where sub.S begins, so the entry spans the 20
  // bytes of main.S.
  auto frames = Readelf("--debug-dump=frames").output;
  EXPECT_NE(frames.find("pc=00008000..00008014"), std::string::npos) << frames;
}

TEST_F(SampleProgram, HeadersSegmentsSymbolsAndChipBlock) {
  Build();
  EXPECT_EQ(elf_.Header().type, formats::ET_EXEC);
  EXPECT_EQ(elf_.Header().machine, formats::EM_QENTRA);
  EXPECT_EQ(elf_.Header().version, 1u);
  // Index 0 would mean that there is no section name table, and sections are looked up by name
  // below.
  EXPECT_NE(elf_.Header().shstrndx, 0);
  EXPECT_EQ(elf_.Header().entry, Symbol("_start"));
  EXPECT_EQ(Symbol("_start"), 0x8000u);
  // Program headers by physical address: the chip block, code, then the
  // data's load image in ROM.
  const auto& ph = elf_.ProgramHeaders();
  ASSERT_EQ(ph.size(), 3u);
  // The 256 bytes from 0x7F00 end exactly at 0x8000, where the code starts.
  EXPECT_EQ(ph[0].paddr, 0x7F00u);
  EXPECT_EQ(ph[0].filesz, 256u);
  EXPECT_EQ(ph[1].paddr, 0x8000u);
  // The data segment has two addresses: it runs at 0x100 but is stored in ROM, at or above 0x8000.
  EXPECT_EQ(ph[2].vaddr, 0x100u);
  EXPECT_GE(ph[2].paddr, 0x8000u);
  const formats::Elf32Section* chip = elf_.FindSection(".chip_info");
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->header.addr, 0x7F00u);
  auto block = elf_.SectionData(*chip);
  ASSERT_EQ(block.size(), 256u);
  // The string ends at the first zero byte. OptionObject writes the eight-character name at 0xD0
  // of a zero-filled block, so the byte at 0xD8 ends it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[0xD0])), "TQ71F000");
  for (const char* s : {".debug_info", ".debug_abbrev", ".debug_line", ".debug_frame", ".symtab"})
    EXPECT_NE(elf_.FindSection(s), nullptr) << s;
  EXPECT_EQ(Symbol("counter"), 0x100u);
  EXPECT_EQ(Symbol("__stack_top"), 0x7E00u);
  EXPECT_EQ(Symbol("__package_pins"), 64u);
  EXPECT_EQ(Symbol("_data_start"), 0x100u);
  for (const auto& s : symbols_)
    if (s.name == "add_step") {
      EXPECT_EQ(s.symbol.size, 4u);  // .size add_step, . - add_step
    }
}

// The debugger's line assembler with plain numbers.
class Numbers : public isa::IOperandEvaluator {
 public:
  // Base 0 accepts decimal and 0x notation. The whole text must be consumed: "0x8002" passes,
  // while "R1" stops at its first letter and is refused. Empty text needs its own test, because
  // there the end pointer already sits on the terminator. The copy supplies that terminator, which
  // a string_view does not promise.
  bool ConvertOperand(char, std::string_view text, uint32_t& value) override {
    std::string t(text);
    char* end = nullptr;
    value = static_cast<uint32_t>(std::strtoul(t.c_str(), &end, 0));
    return !t.empty() && *end == '\0';  // register names and such are no numbers
  }
};

// Assembles the instructions of main.S and then sub.S one line at a time and compares the result
// with the linked .text. Symbol addresses are written into the lines as decimal numbers, because
// Numbers resolves no names.
TEST_F(SampleProgram, CodeBytesEqualTheLineAssemblersForTheSameLines) {
  Build();
  uint32_t step = Symbol("add_step"), message = Symbol("message");
  std::vector<std::string> lines = {"MOV R1,#5",
                                    "CALLF " + std::to_string(step),
                                    "DEC R1,#0",
                                    "BNZ R1,#0,0x8002",
                                    "MOV R2,#" + std::to_string(message),
                                    "JMPF 0x8000",
                                    "ADD R3,#2",
                                    "RET",
                                    "JMPF 0x8018"};
  std::string expected;
  uint32_t address = 0x8000;
  Numbers numbers;
  for (const auto& line : lines) {
    auto a = isa::AssembleText(line, address, numbers);
    ASSERT_TRUE(a.ok) << line;
    auto b = a.Bytes();
    expected.append(b.begin(), b.end());
    // Each line is assembled for the address it has in the program, which a branch such as the BNZ
    // to 0x8002 may depend on.
    address += a.length;
  }
  const formats::Elf32Section* text = elf_.FindSection(".text");
  ASSERT_NE(text, nullptr);
  auto code = elf_.SectionData(*text);
  // The whole section is compared, so padding or an extra instruction in .text fails the test too.
  EXPECT_EQ(std::string(code.begin(), code.end()), expected);
}

TEST_F(SampleProgram, MapFileHasACrossReferenceTable) {
  Build();
  std::string map;
  ASSERT_TRUE(platform::ReadWholeFile(dir_.File("Debug/Sample.map"), map));
  auto cref = map.find("Cross Reference Table");
  ASSERT_NE(cref, std::string::npos) << map;
  // Cutting the map at the heading keeps earlier mentions of the symbol from matching.
  std::string table = map.substr(cref);
  // The defining object shares a row with the symbol and the referring object follows under a
  // blank name column. The expected text spans both rows, so their order and the column width
  // count.
  EXPECT_NE(table.find("add_step                                          Debug/sub.o\n"
                       "                                                  Debug/main.o\n"),
            std::string::npos)
      << table;
  EXPECT_NE(map.find("Memory Configuration"), std::string::npos);
}

// One faulty program. Nothing here says whether compiling or linking should fail; the test finds
// that out by running both.
struct ErrorCase {
  const char* what;
  const char* main;    // main.S
  const char* script;  // linker script, or null for the sample's
  const char* message;
};

TEST_F(SampleProgram, ErrorsNameTheFileAndLine) {
  // In the range case, buf opens .data at 0x100, which is the 256 in the message. In the overflow
  // case, a two-byte nop, 20 zero bytes and the 8 bytes of sub.S make 30, which exceeds the
  // region's 16 by 14; the .text rule is on the third line of the script.
  const ErrorCase cases[] = {
      {"bad mnemonic", "  nop\n  jmpx 0\n", nullptr, "main.S:2: error: unknown mnemonic `jmpx'"},
      {"undefined symbol", "  .global _start\n_start:\n  callf nowhere\n", nullptr,
       "main.S:3: error: undefined symbol `nowhere'"},
      {"value out of range", "  .global _start\n_start: nop\n  .data\nbuf:\n  mov.b buf, #1\n",
       nullptr, "main.S:5: error: value 256 (`buf') out of range for MOV.B"},
      {"region overflow", "  .global _start\n_start: nop\n  .zero 20\n",
       "MEMORY { ROM (rx) : ORIGIN = 0x8000, LENGTH = 16 }\n"
       "SECTIONS {\n"
       "  .text : { *(.text) } > ROM\n"
       "}\n",
       "tiny.ld:3: error: section `.text' will not fit in region `ROM': region `ROM' "
       "overflowed by 14 bytes"},
  };
  for (const auto& c : cases) {
    dir_.Write("main.S", c.main);
    std::string script = dir_.File("lib/TQ71F000.ldr");
    if (c.script) script = dir_.Write("tiny.ld", c.script);
    auto compiled = Compile("main.S");
    RunResult r = compiled;
    // An error the assembler finds ends the case here. Undefined symbols, ranges and region sizes
    // depend on the link, so those sources must compile first and fail afterwards.
    if (compiled.code == 0) {
      ASSERT_EQ(Compile("sub.S").code, 0);
      r = RunProgram({ToolchainProgram(), "-nostartfiles", "Debug/main.o", "Debug/sub.o",
                      "-T" + script, "-o", "Debug/bad.elf"},
                     dir_.Path());
      // A failed link must leave no executable behind. The cases share this name, so a leftover
      // would fail the later ones as well.
      EXPECT_FALSE(platform::FileExists(dir_.File("Debug/bad.elf"))) << c.what;
    }
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output;
  }
}

// Runs the driver on command lines it must refuse or accept. It needs no sample program, so it
// uses a plain folder instead of the fixture.
TEST(StandinDriver, RefusesCAndCxxAndUnknownOptions) {
  testing_support::TempFolder dir;
  dir.Write("main.c", "int main(void) { return 0; }\n");
  dir.Write("main.cpp", "int main() { return 0; }\n");
  struct {
    std::string program;
    std::vector<std::string> args;
    int code;
    const char* text;
  } cases[] = {
      {"qentra-elf-gcc",
       {"-c", "-g", "-xc", "main.c", "-o", "main.o"},
       1,
       "main.c:1: error: C compilation needs the Qentra GNU C compiler, which is "
       "not installed; this stand-in builds assembler sources only (qentra-elf-gcc)"},
      {"qentra-elf-g++",
       {"-c", "-xc++", "main.cpp"},
       1,
       "this stand-in builds assembler sources only"},
      {"qentra-elf-gcc", {"-frobnicate", "-c", "x.S"}, 0, nullptr},
      {"qentra-elf-gcc",
       {"--bogus", "x.S"},
       1,
       "qentra-elf-gcc: error: unrecognized command-line option '--bogus'"},
      {"qentra-elf-gcc", {"--version"}, 0, "stand-in"},
      {"qentra-elf-gcc", {"-c"}, 1, "qentra-elf-gcc: fatal error: no input files"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {ToolchainProgram(c.program)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = RunProgram(argv, dir.Path());
    // A null text marks the accepted option. Its source x.S is never written, so the run's exit
    // code is not compared.
    if (!c.text) {
      // -f options are accepted: this one fails only for the missing source.
      EXPECT_EQ(r.output.find("unrecognized"), std::string::npos) << r.output;
      continue;
    }
    EXPECT_EQ(r.code, c.code) << c.args[0] << "\n" << r.output;
    EXPECT_NE(r.output.find(c.text), std::string::npos) << r.output;
  }
  // The first case names main.o as its output, and a refused compilation must not create it.
  EXPECT_FALSE(platform::FileExists(dir.File("main.o")));
}

}  // namespace
