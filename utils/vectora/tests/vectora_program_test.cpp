// Runs of the built generator from a tool folder of its own (the table is
// found below the program's file), on objects and programs made with the
// tool chain stand-in; the generated source is assembled and linked back in.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "debugger/program/dwarf/pd_frm.h"
#include "formats/cursor.h"
#include "formats/elf32_reader.h"
#include "formats/elf32_writer.h"
#include "platform/file.h"
#include "platform/process.h"
#include "testing/temp_folder.h"

namespace {

// Interrupt 0 has five handler slots, 1 one, 2 none, 3 three that no test
// program defines; 4 to 15 one each.
std::string TestTable() {
  std::string text =
      "VEC_INT0 int0_a int0_b int0_c int0_d int0_e\r\n"
      "VEC_TM0\ttm0_handler\r\n"
      "VEC_SIO\r\n"
      "VEC_P3 p3_a p3_b p3_c\r\n";
  for (int n = 4; n < 16; ++n)
    text += "VEC_X" + std::to_string(n) + " x" + std::to_string(n) + "\n";
  return text;
}

struct Result {
  int code = -1;
  std::string err;
};

class VectoraRun : public ::testing::Test {
 protected:
  VectoraRun() : own_(temp_.File("tool")) {
    std::filesystem::create_directories(own_);
    std::filesystem::copy_file(QENTRA_VECTORA, own_ + "/Vectora");
    temp_.Write("tool/SIS_DB/TQ710000.sid", TestTable());
  }

  std::string Path(const std::string& name) const { return temp_.File(name); }
  std::string Read(const std::string& name) const { return temp_.Read(name); }

  // Runs a program; its standard error (all the generator writes) is kept.
  Result Exec(std::vector<std::string> argv) const {
    platform::ProcessOptions options;
    options.argv = std::move(argv);
    options.cwd = temp_.Path();
    options.out = platform::StreamMode::kPipe;
    options.err = platform::StreamMode::kStdout;
    Result r;
    std::string why;
    const std::optional<int> code = platform::RunAndCapture(options, r.err, &why);
    EXPECT_TRUE(code) << why;
    r.code = code.value_or(-1);
    return r;
  }
  Result Run(std::vector<std::string> args) const {
    args.insert(args.begin(), own_ + "/Vectora");
    return Exec(std::move(args));
  }

  // Assembles `source` into <name>.o in the test folder.
  std::string Assemble(const std::string& name, const std::string& source) {
    const std::string src = temp_.Write(name + ".S", source);
    const std::string obj = Path(name + ".o");
    const Result r = Exec({QENTRA_STANDIN_GCC, "-c", "-xassembler-with-cpp", src, "-o", obj});
    EXPECT_EQ(r.code, 0) << r.err;
    return obj;
  }
  std::string Link(const std::string& name, std::vector<std::string> objects) {
    const std::string elf = Path(name + ".elf");
    std::vector<std::string> argv = {QENTRA_STANDIN_GCC, "-nostartfiles"};
    argv.insert(argv.end(), objects.begin(), objects.end());
    argv.insert(argv.end(), {"-o", elf});
    const Result r = Exec(argv);
    EXPECT_EQ(r.code, 0) << r.err;
    return elf;
  }

  // The program of the tests: int0_b and int0_e (slots 2 and 5) in one
  // source; tm0_handler in another, beside a local label with a handler's
  // name and a global that differs from one only in case.
  void MakeProgram() {
    main_o_ = Assemble("main",
                       "        .text\n"
                       "        .global _start\n"
                       "_start: jmpf    _start\n"
                       "        .global int0_b\n"
                       "        .type   int0_b, @function\n"
                       "int0_b: iret\n"
                       "        .global int0_e\n"
                       "int0_e: iret\n");
    handlers_o_ = Assemble("handlers",
                           "        .text\n"
                           "        .global tm0_handler\n"
                           "        .type   tm0_handler, @function\n"
                           "tm0_handler: iret\n"
                           "int0_c: iret\n"
                           "        .global INT0_A\n"
                           "INT0_A: iret\n");
    program_ = Link("prog", {main_o_, handlers_o_});
  }

  testing_support::TempFolder temp_;
  std::string own_;
  std::string main_o_, handlers_o_, program_;
};

formats::Elf32Reader Parsed(const std::string& bytes) {
  formats::Elf32Reader elf;
  EXPECT_TRUE(elf.Parse({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}))
      << elf.Error();
  return elf;
}

uint32_t SymbolValue(formats::Elf32Reader& elf, const std::string& name) {
  std::vector<formats::Elf32SymbolEntry> symbols;
  EXPECT_TRUE(elf.ReadSymbols(symbols));
  for (const auto& s : symbols)
    if (s.name == name && s.Binding() == formats::STB_GLOBAL) return s.symbol.value;
  ADD_FAILURE() << "no global " << name;
  return 0;
}

// Target memory of the unwinder: the words an interrupt pushed.
class StackFrm : public CPdFrm {
 public:
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x800, 0);
  int ReadMemory(void* destination, uint32_t address, uint32_t length) override {
    if (address + length > ram.size()) return 0;
    std::memcpy(destination, ram.data() + address, length);
    return 1;
  }
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(VectoraRun, StubsOfAProgramAssembleAndCarryTheirCallFrames) {
  MakeProgram();
  const Result r = Run({"TQ710000", "_Vectora_.S", program_});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string source = Read("_Vectora_.S");
  // Slots 2 and 5: a call and the jump; one handler: the jump alone. No
  // stub for a vector without handlers or with all of them missing, and
  // neither the local label nor the upper-case global counts.
  EXPECT_NE(source.find("VEC_INT0:\r\n1:\r\n\ticallf  int0_b\r\n\tjmpf    int0_e\r\n2:\r\n"),
            std::string::npos);
  EXPECT_NE(source.find("\t.global VEC_TM0\r\n\t.type VEC_TM0,@function\r\nVEC_TM0:\r\n1:\r\n"
                        "\tjmpf    tm0_handler\r\n2:\r\n"),
            std::string::npos);
  EXPECT_EQ(Count(source, "\t.global "), 2u);
  EXPECT_EQ(source.find("int0_c"), std::string::npos);
  EXPECT_EQ(source.find("int0_a"), std::string::npos);
  EXPECT_EQ(Count(source, "        .section        .debug_frame,\"\",@progbits\r\n"), 2u);

  // Assembled and linked in, each stub has its CIE and an FDE over its code.
  const std::string stubs = Assemble("stubs", source);
  Link("full", {main_o_, handlers_o_, stubs});
  const std::string bytes = Read("full.elf");
  formats::Elf32Reader elf = Parsed(bytes);
  const formats::Elf32Section* frame = elf.FindSection(".debug_frame");
  ASSERT_NE(frame, nullptr);
  formats::ByteCursor c(elf.SectionData(*frame));
  struct Expected {
    const char* vector;
    uint32_t range;
  } stubs_in_order[] = {{"VEC_INT0", 8}, {"VEC_TM0", 4}};
  for (const Expected& e : stubs_in_order) {
    const size_t cie = c.Offset();
    EXPECT_EQ(c.U32le(), 16u);          // length
    EXPECT_EQ(c.U32le(), 0xFFFFFFFFu);  // CIE id
    const std::vector<uint8_t> cie_body = {1, 0, 1, 1, 0x14, 0x12, 0x0F, 0x7A, 0x94, 0, 0, 0};
    const auto body = c.Bytes(cie_body.size());
    EXPECT_EQ(std::vector<uint8_t>(body.begin(), body.end()), cie_body);
    EXPECT_EQ(c.U32le(), 12u);  // FDE length
    EXPECT_EQ(c.U32le(), cie);
    EXPECT_EQ(c.U32le(), SymbolValue(elf, e.vector)) << e.vector;
    EXPECT_EQ(c.U32le(), e.range) << e.vector;
  }
  EXPECT_TRUE(c.Ok());
  EXPECT_TRUE(c.AtEnd());

  // The debugger's unwinder steps out of a stub to the interrupted code: the
  // interrupt pushed the return address and the PSW at 0x200 (SP 0x206).
  StackFrm frm;
  const auto* image = reinterpret_cast<const uint8_t*>(bytes.data());
  std::string why;
  ASSERT_TRUE(frm.Load(image, static_cast<uint32_t>(bytes.size()), &why)) << why;
  const uint8_t pushed[] = {0x34, 0x92, 0x00, 0x00, 0x85, 0x00};
  std::memcpy(frm.ram.data() + 0x200, pushed, sizeof pushed);
  for (const Expected& e : stubs_in_order) {
    for (uint32_t at : {0u, e.range - 4}) {
      PdFrmRegisters regs;
      regs.dwPc = SymbolValue(elf, e.vector) + at;
      regs.adwReg[15] = 0x206;
      ASSERT_TRUE(frm.Unwind(regs)) << e.vector << "+" << at;
      EXPECT_EQ(regs.dwPc, 0x9234u) << e.vector;
      EXPECT_EQ(regs.dwCfa, 0x200u) << e.vector;
      EXPECT_EQ(regs.dwFunctionStart, SymbolValue(elf, e.vector));
    }
  }
}

TEST_F(VectoraRun, ObjectsNameTheirFilesInStubsAndConflicts) {
  MakeProgram();
  Result r = Run({"TQ710000", "obj.S", main_o_, handlers_o_});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string source = Read("obj.S");
  EXPECT_NE(source.find("\ticallf  int0_b                          // in main.o\r\n"
                        "\tjmpf    int0_e                          // in main.o\r\n"),
            std::string::npos);
  EXPECT_NE(source.find("\tjmpf    tm0_handler                     // in handlers.o\r\n"),
            std::string::npos);
  Assemble("obj_stubs", source);

  // The vector defined beside its handlers: each pair is reported, and no
  // output is written (an older one stays as it was).
  const std::string vector_o = Assemble("vector",
                                        "        .text\n"
                                        "        .global VEC_TM0\n"
                                        "VEC_TM0: iret\n"
                                        "        .global VEC_INT0\n"
                                        "VEC_INT0: iret\n");
  temp_.Write("old.S", "old");
  r = Run({"TQ710000", "old.S", main_o_, handlers_o_, vector_o});
  EXPECT_EQ(r.code, 4);
  EXPECT_EQ(r.err,
            "*** ERROR : Confliction between VEC_INT0 in vector.o and int0_b in main.o\n"
            "*** ERROR : Confliction between VEC_INT0 in vector.o and int0_e in main.o\n"
            "*** ERROR : Confliction between VEC_TM0 in vector.o and tm0_handler in handlers.o\n");
  EXPECT_EQ(Read("old.S"), "old");

  // Linked into one program, the files are not named.
  r = Run({"TQ710000", "new.S", Link("both", {main_o_, handlers_o_, vector_o})});
  EXPECT_EQ(r.code, 4);
  EXPECT_EQ(r.err.find("*** ERROR : Confliction between VEC_INT0 and int0_b\n"), 0u);
  EXPECT_FALSE(platform::FileExists(Path("new.S")));
}

TEST_F(VectoraRun, NoHandlerStillWritesTheFile) {
  const std::string elf = Link("bare", {Assemble("bare", "        .text\n_start: jmpf _start\n")});
  const Result r = Run({"TQ710000", "_Vectora_.S", elf});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "*** WARNING : No individual interrupt handler exist.\n");
  const std::string source = Read("_Vectora_.S");
  EXPECT_EQ(source,
            "/*************************************************************/\r\n"
            "/**                                                         **/\r\n"
            "/**  Shared Interrupt Stub generated by Vectora.exe  **/\r\n"
            "/**                                                         **/\r\n"
            "/*************************************************************/\r\n"
            "\r\n"
            "\t.end\r\n");
  Assemble("empty_stubs", source);
}

TEST_F(VectoraRun, BadInputsStopTheRun) {
  MakeProgram();
  std::filesystem::create_directories(Path("folder.elf"));
  temp_.Write("text.elf", "not an ELF file at all, but long enough to hold a header......");
  std::string other = Read("prog.elf");
  other[18] = 0x28;
  other[19] = 0;
  temp_.Write("other.elf", other);
  formats::Elf32Writer bare(formats::ET_EXEC);
  bare.AddSection(".text", formats::SHT_PROGBITS, formats::SHF_ALLOC, 0x8000, "abcd");
  temp_.Write("nosym.elf", bare.Write());
  struct Case {
    const char* input;
    const char* message;
  } cases[] = {
      {"missing.elf", "*** ERROR : Fail to open missing.elf\n"},
      {"folder.elf", "*** ERROR : Fail to read folder.elf\n"},
      {"text.elf", "*** ERROR : Invalid file header of text.elf\n"},
      {"other.elf", "*** ERROR : Invalid file header of other.elf\n"},
      {"nosym.elf", "*** ERROR : No SYMTAB section found in nosym.elf\n"},
  };
  for (const Case& c : cases) {
    // The first bad input stops the run; the one after it is not looked at.
    const Result r = Run({"TQ710000", "out.S", "prog.elf", c.input, "missing2.elf"});
    EXPECT_EQ(r.code, 3) << c.input;
    EXPECT_EQ(r.err, c.message) << c.input;
    EXPECT_FALSE(platform::FileExists(Path("out.S"))) << c.input;
  }
}

TEST_F(VectoraRun, UsageTableAndOutputErrors) {
  MakeProgram();
  const std::string usage =
      "Vectora.exe - Shared Interrupt Stub Generator\n"
      "Usage : Vectora.exe CPU-type output.S input.elf\n"
      "  (ex.) Vectora.exe TQ445200 _Vectora_.S _temp_for_SIS_.elf\n";
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, {"TQ710000"}, {"TQ710000", "out.S"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.code, 255);  // -1
    EXPECT_EQ(r.err, usage);
  }
  for (const char* cpu : {"TQ999999", "../tool/SIS_DB/TQ710000", ""}) {
    const Result r = Run({cpu, "out.S", program_});
    EXPECT_EQ(r.code, 1) << cpu;
    EXPECT_EQ(r.err, std::string("*** ERROR : ") + cpu + " is invalid CPU-type.\n");
  }
  // A table over its size limit is named as unreadable, not as an unknown CPU.
  temp_.Write("tool/SIS_DB/BIG.sid", std::string((1u << 20) + 1, '#'));
  {
    const Result big = Run({"BIG", "out.S", program_});
    EXPECT_EQ(big.code, 1);
    EXPECT_EQ(big.err, "*** ERROR : Fail to read " + Path("tool/SIS_DB/BIG.sid") + "\n");
  }
  // A table with two bad lines: both are reported before the stop.
  std::string table = TestTable();
  table.replace(table.find("VEC_SIO"), 7, " ");
  table.replace(table.find("VEC_X9 x9"), 9, "a b c d e f g h i j");
  temp_.Write("tool/SIS_DB/BAD.sid", table);
  Result r = Run({"BAD", "out.S", program_});
  EXPECT_EQ(r.code, 1);
  const std::string sid = Path("tool/SIS_DB/BAD.sid");
  EXPECT_EQ(r.err, "*** ERROR : No vector name for intr-2 of " + sid + "\n" +
                       "*** ERROR : Too many vector name for intr-9 of " + sid + "\n");
  // The table's folder and file are found without regard to case.
  std::filesystem::rename(Path("tool/SIS_DB"), Path("tool/sis_db"));
  std::filesystem::rename(Path("tool/sis_db/TQ710000.sid"), Path("tool/sis_db/tq710000.SID"));
  r = Run({"TQ710000", "out.S", program_});
  EXPECT_EQ(r.code, 0) << r.err;

  r = Run({"TQ710000", "no/such/folder/out.S", program_});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "*** ERROR : Fail to open no/such/folder/out.S\n        (No such file or directory)\n");
}

}  // namespace
