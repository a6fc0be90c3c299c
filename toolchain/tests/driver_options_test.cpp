/*
 * Checks option parsing directly on argument lists, then runs the driver and the fake toolchain as
 * separate processes. Parsing tests call ParseDriverOptions and look at the filled DriverOptions,
 * with LanguageOf giving the language of an input. Process tests put sources in a temporary
 * folder, run a program there and judge it by exit code, printed output and the files it leaves.
 * Object files and executables are read back with Elf32Reader, so the bytes themselves are
 * checked.
 */
#include "toolchain/driver_options.h"

#include <gtest/gtest.h>

#include "formats/elf32_reader.h"
#include "platform/file.h"
#include "testing/temp_folder.h"
#include "toolchain/tests/program_test_support.h"

using namespace toolchain;

namespace {

TEST(DriverOptions, CommandLinesOfTheCompilerAndLinkDrivers) {
  // What Mnemra passes, with the charset options of a CJK code page.
  DriverOptions c;
  std::string error;
  ASSERT_TRUE(
      ParseDriverOptions({"-c", "-g", "-I.", "-I/own/KiwanInc", "-I/own/KiwanInc/itron",
                          "-xassembler-with-cpp", "-finput-charset=CP932", "-fexec-charset=CP932",
                          "-D__RI710000__", "-O2", "-Wall", "Sample.S", "-o", "Debug/Sample.o"},
                         c, error))
      << error;
  EXPECT_TRUE(c.compile_only);
  EXPECT_EQ(c.output, "Debug/Sample.o");
  // The arguments meant for the preprocessor keep their order and spelling. -g, -O2 and -Wall are
  // accepted without ending up here, and neither does -x, which goes with the input instead.
  EXPECT_EQ(c.cpp_args, (std::vector<std::string>{"-I.", "-I/own/KiwanInc", "-I/own/KiwanInc/itron",
                                                  "-finput-charset=CP932", "-fexec-charset=CP932",
                                                  "-D__RI710000__"}));
  ASSERT_EQ(c.inputs.size(), 1u);
  EXPECT_EQ(LanguageOf(c.inputs[0]), InputLanguage::kAssemblerWithCpp);

  // What Linkora passes for an assembler project, plus user link options.
  DriverOptions l;
  ASSERT_TRUE(ParseDriverOptions(
      {"-L/own/KiwanLib", "-nostartfiles", "Debug/Sample.o", "Sample.opt", "-oDebug/Sample.elf",
       "/own/KiwanLib/QFP64.pkg", "-T/own/KiwanLib/TQ71F000.ldr", "-Wl,-Map=Debug/x.map,--cref",
       "-m32bit-pointers", "-lc"},
      l, error))
      << error;
  EXPECT_FALSE(l.compile_only);
  EXPECT_TRUE(l.no_start_files);
  EXPECT_EQ(l.output, "Debug/Sample.elf");
  EXPECT_EQ(l.scripts, std::vector<std::string>{"/own/KiwanLib/TQ71F000.ldr"});
  EXPECT_EQ(l.library_dirs, std::vector<std::string>{"/own/KiwanLib"});
  EXPECT_EQ(l.libraries, std::vector<std::string>{"c"});
  // One -Wl argument is split at its comma: -Map=Debug/x.map names the map file and --cref sets
  // the cross-reference flag.
  EXPECT_EQ(l.map_file, "Debug/x.map");
  EXPECT_TRUE(l.cross_reference);
  // Sample.o, Sample.opt and QFP64.pkg count as inputs in command-line order, so index 1 is
  // Sample.opt: a name with that extension is handed to the link as an object.
  ASSERT_EQ(l.inputs.size(), 3u);
  EXPECT_EQ(LanguageOf(l.inputs[1]), InputLanguage::kObject);

  // -x applies to the inputs after it; extensions decide otherwise.
  DriverOptions x;
  // a.c precedes any -x and is C by extension; -xc++ turns b.c into C++; -x none, given as two
  // arguments, hands c.s and d.cpp back to their extensions.
  ASSERT_TRUE(ParseDriverOptions({"a.c", "-xc++", "b.c", "-x", "none", "c.s", "d.cpp"}, x, error));
  EXPECT_EQ(LanguageOf(x.inputs[0]), InputLanguage::kC);
  EXPECT_EQ(LanguageOf(x.inputs[1]), InputLanguage::kCxx);
  EXPECT_EQ(LanguageOf(x.inputs[2]), InputLanguage::kAssembler);
  EXPECT_EQ(LanguageOf(x.inputs[3]), InputLanguage::kCxx);
}

TEST(DriverOptions, ErrorsInGccWords) {
  struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--frobnicate"}, "unrecognized command-line option '--frobnicate'"},
      {{"-o"}, "missing argument to '-o'"},
      {{"-xfortran", "a.f"}, "language fortran not recognized"},
      {{"-Wl,--bogus", "a.o"}, "unrecognized linker option '--bogus'"},
      {{"-Wl,-Map"}, "missing argument to linker option '-Map'"},
  };
  for (const auto& c : cases) {
    DriverOptions o;
    std::string error;
    EXPECT_FALSE(ParseDriverOptions(c.args, o, error)) << c.args[0];
    // The whole text must match, so the message carries no program name, prefix or line break.
    EXPECT_EQ(error, c.error);
  }
}

TEST(StandinDriver, PreprocessesWithCharsetOptionsAndDefines) {
  testing_support::TempFolder dir;
  dir.Write("inc/defs.h", "#define VALUE 42\n");
  // No command line here defines __QENTRA__, so the .byte line survives only if the driver
  // predefines it.
  dir.Write("x.S",
            "#include \"defs.h\"\n"
            "#ifdef __QENTRA__\n"
            "  .byte VALUE, EXTRA\n"
            "#endif\n");
  using toolchain_test::RunProgram;
  using toolchain_test::ToolchainProgram;
  auto r = RunProgram({ToolchainProgram(), "-c", "-Iinc", "-DEXTRA=7", "-finput-charset=CP932",
                       "-fexec-charset=CP932", "x.S"},
                      dir.Path());
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(platform::FileExists(dir.File("x.o")));  // default name beside the source
  // -U and -D must act in the order given: EXTRA is dropped and then defined as 9. With the order
  // lost, the text could keep the bare name EXTRA.
  auto e = RunProgram(
      {ToolchainProgram(), "-E", "-Iinc", "-UEXTRA", "-DEXTRA=9", "x.S", "-o", "x.i"}, dir.Path());
  ASSERT_EQ(e.code, 0) << e.output;
  EXPECT_NE(dir.Read("x.i").find(".byte 42, 9"), std::string::npos) << dir.Read("x.i");
  // A failing preprocessor fails the compile.
  dir.Write("bad.S", "#include \"missing.h\"\n");
  auto b = RunProgram({ToolchainProgram(), "-c", "bad.S"}, dir.Path());
  EXPECT_EQ(b.code, 1);
  EXPECT_NE(b.output.find("missing.h"), std::string::npos) << b.output;
  EXPECT_FALSE(platform::FileExists(dir.File("bad.o")));
}

TEST(FakeToolchain, RecordsArgumentsAndAnswersAsConfigured) {
  testing_support::TempFolder dir;
  using toolchain_test::RunProgram;
  std::string log = dir.File("calls.log");
  // The space in main c.c shows that an argument arrives whole and is not split on the way. The
  // file need not exist, because the fake never opens it.
  auto r = RunProgram({QENTRA_FAKE_TOOLCHAIN, "-c", "-xc", "main c.c", "-o", "main.o"}, dir.Path(),
                      {"QENTRA_FAKE_LOG=" + log, "QENTRA_FAKE_STDOUT=out text\n",
                       "QENTRA_FAKE_STDERR=main.c:12: error: x\n", "QENTRA_FAKE_ENV=CYGWIN,HOME",
                       "CYGWIN=nontsec"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.output.find("out text"), std::string::npos);
  EXPECT_NE(r.output.find("main.c:12: error: x"), std::string::npos);
  std::string record = dir.Read("calls.log");
  // The expected text stops after CYGWIN, because the HOME line that follows depends on the
  // machine.
  EXPECT_NE(record.find("arg: -c\narg: -xc\narg: main c.c\narg: -o\narg: main.o\ncwd: " +
                        dir.Path() + "\nenv: CYGWIN=nontsec\n"),
            std::string::npos)
      << record;
  // The object carries the C language for the link driver's check.
  std::string obj = dir.Read("main.o");
  formats::Elf32Reader elf;
  ASSERT_TRUE(elf.Parse({reinterpret_cast<const uint8_t*>(obj.data()), obj.size()}));
  EXPECT_EQ(elf.Header().type, formats::ET_REL);
  auto info = elf.SectionData(*elf.FindSection(".debug_info"));
  // The language value sits in the byte before the last; 1 is what the fake stores for -xc.
  EXPECT_EQ(info[info.size() - 2], 1);

  // A nonzero QENTRA_FAKE_EXIT ends the fake after it has logged and before it writes, so the call
  // is in the log and x.elf is absent.
  auto failing = RunProgram({QENTRA_FAKE_TOOLCHAIN, "x.o", "-o", "x.elf"}, dir.Path(),
                            {"QENTRA_FAKE_LOG=" + log, "QENTRA_FAKE_EXIT=3"});
  EXPECT_EQ(failing.code, 3);
  EXPECT_FALSE(platform::FileExists(dir.File("x.elf")));
  EXPECT_NE(dir.Read("calls.log").find("arg: x.o\n"), std::string::npos);

  dir.Write("Sample.opt", toolchain_test::OptionObject("TQ71F000"));
  auto link =
      RunProgram({QENTRA_FAKE_TOOLCHAIN, "main.o", "Sample.opt", "-oSample.elf"}, dir.Path());
  ASSERT_EQ(link.code, 0);
  std::string exe = dir.Read("Sample.elf");
  ASSERT_TRUE(elf.Parse({reinterpret_cast<const uint8_t*>(exe.data()), exe.size()}));
  EXPECT_EQ(elf.Header().type, formats::ET_EXEC);
  auto chip = elf.SectionData(*elf.FindSection(".chip_info"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(chip.data()) + 0xD0), "TQ71F000");
}

}  // namespace

namespace {

TEST(StandinDriver, CompileLeavesValuesOfLabelsToTheLink) {
  // A displacement from a label difference is not known before the link;
  // the compile accepts it and the link encodes it.
  testing_support::TempFolder dir;
  // The two nops take 2 bytes apiece, so b - _start is 2 and the mov begins at offset 4 of .text,
  // where the checks below read it.
  dir.Write("x.S",
            "  .global _start\n_start: nop\nb: nop\n  .set off, b - _start\n"
            "  mov r1, (r2, off)\n  callf far_away\n  jmpf .\n"
            "  .global far_away\nfar_away: ret\n");
  using toolchain_test::RunProgram;
  using toolchain_test::ToolchainProgram;
  auto c = RunProgram({ToolchainProgram(), "-c", "x.S"}, dir.Path());
  ASSERT_EQ(c.code, 0) << c.output;
  auto l = RunProgram({ToolchainProgram(), "x.o", "-o", "x.elf"}, dir.Path());
  ASSERT_EQ(l.code, 0) << l.output;
  std::string exe = dir.Read("x.elf");
  formats::Elf32Reader elf;
  ASSERT_TRUE(elf.Parse({reinterpret_cast<const uint8_t*>(exe.data()), exe.size()}));
  auto text = elf.SectionData(*elf.FindSection(".text"));
  ASSERT_GE(text.size(), 8u);
  // MOV v,(s,n) with R1, R2 and displacement 2: 0x7129 0x0002.
  EXPECT_EQ(text[4] | text[5] << 8, 0x7129);
  EXPECT_EQ(text[6] | text[7] << 8, 0x0002);
}

}  // namespace
