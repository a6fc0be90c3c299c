// Runs of the built Linkora with the tool chain's test double: the driver it
// picks, the items it adds and its refusals, over objects written here and,
// when the host has a 32-bit compiler, objects of a real compiler.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "platform/file.h"
#include "wrappers/tests/test_objects.h"
#include "wrappers/tests/tool_folder.h"

namespace {

using namespace wrappers_test;
using Args = std::vector<std::string>;

// Each test gets its own fixture, so its call log starts empty and a file one test adds or unlinks
// is not seen by the next.
class LinkProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    tools.Install("Linkora");
    tools.InstallDouble();
    // Both library folders get the same names, so only the folder in an expected item shows which
    // one was chosen. What is left out matters too: there is no TQ730000.ldr, BGA.pkg or
    // TQ710000X.ldr, and TQ710000I exists only as .ldd, which the refusal, current folder and
    // debug build cases rely on.
    for (const char* lib : {"KiwanLib", "KiwanLib32"}) {
      std::string l = std::string(lib) + "/";
      for (const char* f : {"TQ710000.ldr", "TQ720000.ldr", "TQ710000I.ldd", "QFP64.pkg", "no_exit.o"})
        tools.WriteOwn(l + f, "/* */\n");
    }
    // The first argument is the DWARF language code: 1 and 2 are C, 4 is C++. start.o has no
    // debugging data, and dw3.o names C but in version 3, which the reader does not accept, so
    // both end up as assembler.
    tools.WriteProject("main.o", DwarfObject(1));
    tools.WriteProject("sub.o", DwarfObject(2));
    tools.WriteProject("cxx.o", DwarfObject(4));
    tools.WriteProject("start.o", DwarfObject(kNoDwarf));
    tools.WriteProject("dw3.o", DwarfObject(1, 3));
    tools.WriteProject("Chip.opt", OptionObject("TQ720000"));
  }
  // The argument is appended without a separator: "/QFP64.pkg" names a file in KiwanLib, while
  // "32/QFP64.pkg" names one in KiwanLib32.
  std::string Lib(const std::string& f = "") const { return tools.Own() + "KiwanLib" + f; }
  ToolFolder tools;
};

// The expected vectors fix the order as well: --g++ if needed, the -L item, -nostartfiles when no
// input is C or C++, the caller's own items in their order, then the added files, script and
// output name. The --target- options, --need-exit and --debug-build are consumed. The default
// output name comes from the first object that is not a chip option object, so Chip.opt followed
// by start.o gives -ostart.elf; with no object among the inputs there is no -o item.
TEST_F(LinkProgram, ItemsForEachKindOfLink) {
  const std::string chip = "--target-chip=TQ710000", pkg = "--target-package=QFP64";
  struct Case {
    const char* what;
    Args args;
    Args expected;
  } cases[] = {
      {"C only",
       {chip, pkg, "main.o", "sub.o"},
       {"-L" + Lib(), "main.o", "sub.o", Lib("/no_exit.o"), Lib("/QFP64.pkg"),
        "-T" + Lib("/TQ710000.ldr"), "-omain.elf"}},
      {"any C++ object",
       {"start.o", "main.o", "cxx.o", chip},
       {"--g++", "-L" + Lib(), "start.o", "main.o", "cxx.o", Lib("/no_exit.o"),
        "-T" + Lib("/TQ710000.ldr"), "-ostart.elf"}},
      {"assembler only, chip from the .opt",
       {"start.o", "Chip.opt", "-o", "out.elf"},
       {"-L" + Lib(), "-nostartfiles", "start.o", "Chip.opt", "-o", "out.elf",
        "-T" + Lib("/TQ720000.ldr")}},
      {"--target-chip wins over the .opt",
       {"Chip.opt", chip, "start.o"},
       {"-L" + Lib(), "-nostartfiles", "Chip.opt", "start.o", "-T" + Lib("/TQ710000.ldr"),
        "-ostart.elf"}},
      {"--need-exit",
       {"--need-exit", "main.o", chip},
       {"-L" + Lib(), "main.o", "-T" + Lib("/TQ710000.ldr"), "-omain.elf"}},
      {"DWARF 3 counts as assembler",
       {"dw3.o", chip, "-oX.elf"},
       {"-L" + Lib(), "-nostartfiles", "dw3.o", "-oX.elf", "-T" + Lib("/TQ710000.ldr")}},
      {"debug build with a target type",
       {"--debug-build", "--target-type=I", chip, "start.o"},
       {"-L" + Lib(), "-nostartfiles", "start.o", "-T" + Lib("/TQ710000I.ldd"), "-ostart.elf"}},
      {"32-bit pointers",
       {"main.o", "-m32bit-pointers", chip},
       {"-L" + Lib("32"), "main.o", "-m32bit-pointers", Lib("32/no_exit.o"),
        "-T" + Lib("32/TQ710000.ldr"), "-omain.elf"}},
      {"inputs that are no objects pass through",
       {"-Wl,-Map=x.map", "libq.a", "missing.o", "sub dir/a b.o", chip},
       {"-L" + Lib(), "-nostartfiles", "-Wl,-Map=x.map", "libq.a", "missing.o", "sub dir/a b.o",
        "-T" + Lib("/TQ710000.ldr")}},
      {"--help needs no chip", {"--help"}, {"-L" + Lib(), "-nostartfiles", "--help"}},
  };
  // The log grows across the cases of this test. Requiring exactly one more entry after each run
  // ensures that log.back() belongs to that run and is not left over from the case before.
  size_t calls = 0;
  for (const Case& c : cases) {
    RunResult r = tools.Run("Linkora", c.args);
    EXPECT_EQ(r.code, 0) << c.what << ": " << r.err;
    auto log = tools.Calls();
    ASSERT_EQ(log.size(), ++calls) << c.what;
    EXPECT_EQ(log.back(), c.expected) << c.what;
  }
}

TEST_F(LinkProgram, UsageText) {
  RunResult r = tools.Run("Linkora", {});
  EXPECT_EQ(r.code, 0);
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // text is left open.
  EXPECT_EQ(r.out.rfind("General usage :\n    LINKORA.EXE [gcc-options]", 0), 0u) << r.out;
  EXPECT_TRUE(tools.Calls().empty());
}

TEST_F(LinkProgram, ScriptFromTheCurrentFolder) {
  // This chip has no script in KiwanLib, so the one in the project folder is used and the -T item
  // carries its bare name, without a folder.
  tools.WriteProject("TQ730000.ldr", "/* */\n");
  RunResult r = tools.Run("Linkora", {"--target-chip=TQ730000", "start.o"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(tools.Calls().back(),
            (Args{"-L" + Lib(), "-nostartfiles", "start.o", "-TTQ730000.ldr", "-ostart.elf"}));
}

// A name holding a path is refused even though the file it leads to exists:
// KiwanLib/../KiwanLib/TQ710000.ldr is a real script here. The message shows chip and type joined,
// so TQ710000 with type X is reported as TQ710000X.
TEST_F(LinkProgram, RefusalsExitWithNine) {
  struct Case {
    Args args;
    std::string err;
  } cases[] = {
      {{"start.o"}, "ERROR : Illegal target Chip(Not specified)\n"},
      {{"--target-chip=TQ799999", "start.o"}, "ERROR : Illegal target Chip(TQ799999)\n"},
      {{"--target-chip=TQ710000", "--target-type=X", "start.o"},
       "ERROR : Illegal target Chip(TQ710000X)\n"},
      {{"--target-chip=../KiwanLib/TQ710000", "start.o"},
       "ERROR : Illegal target Chip(../KiwanLib/TQ710000)\n"},
      {{"--target-chip=TQ710000", "--target-package=BGA", "start.o"},
       "ERROR : Illegal target package(BGA)\n"},
      {{"--target-chip=TQ710000", "--target-package=../KiwanLib/QFP64", "start.o"},
       "ERROR : Illegal target package(../KiwanLib/QFP64)\n"},
  };
  for (const Case& c : cases) {
    RunResult r = tools.Run("Linkora", c.args);
    EXPECT_EQ(r.code, 9) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  // Checked before the unlink below: every refusal above came before the tool chain was started.
  EXPECT_TRUE(tools.Calls().empty());
  // The C++ driver is missing: its path is named.
  ::unlink((tools.Own() + "H-x86_64-pc-linux-gnu/bin/qentra-elf-g++").c_str());
  // The chip is valid and cxx.o calls for the C++ driver, so the missing executable is the one
  // thing left to refuse.
  RunResult r = tools.Run("Linkora", {"cxx.o", "--target-chip=TQ710000"});
  EXPECT_EQ(r.code, 9);
  EXPECT_EQ(r.err, "ERROR : Executable file(" + tools.Own() +
                       "H-x86_64-pc-linux-gnu/bin/qentra-elf-g++) not found\n");
}

// The same missing package that ends a normal run with 9 is only reported here. The run goes on
// with the path the package would have had, so Lib("/BGA.pkg") appears among the tool's arguments
// although no such file exists, and the exit code is the tool's 0.
TEST_F(LinkProgram, VerboseReportsAndGoesOn) {
  RunResult r = tools.Run("Linkora", {"main.o", "Chip.opt", "--target-package=BGA"},
                          {"KIWAN_GCC_STUB_DEBUG=1"});
  EXPECT_EQ(r.code, 0) << r.err;
  for (const std::string& line : Args{
           "Own Directory : " + tools.Own() + "\n", "Get chip-name from .OPT file (TQ720000)\n",
        std::string("[main.o] C\n"), std::string("Target language : C\n"),
        std::string("Linking no_exit.o\n"), "Package file : " + Lib("/BGA.pkg") + "\n",
        "Linker Script : " + Lib("/TQ720000.ldr") + "\n"}) {
    // Each line is searched for separately, so their order is not checked.
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
  }
  EXPECT_EQ(r.err, "ERROR : Illegal target package(BGA)\n");
  EXPECT_EQ(tools.Calls().back(),
            (Args{"-L" + Lib(), "main.o", "Chip.opt", Lib("/no_exit.o"), Lib("/BGA.pkg"),
                  "-T" + Lib("/TQ720000.ldr"), "-omain.elf"}));
}

TEST_F(LinkProgram, HostileObjectsLinkAsAssembler) {
  std::string c = DwarfObject(1);
  tools.WriteProject("cut.o", c.substr(0, c.size() / 2));
  // The abbreviation describes a compile unit with a one-byte language, but the unit header claims
  // 0x7fffffff bytes in a six-byte section. The explicit lengths 8 and 6 are needed because the
  // bytes contain zeros, at which a string built from the bare literal would end.
  std::string bad = ObjectWithDebug(std::string("\x01\x11\x00\x13\x0b\x00\x00\x00", 8),
                                    std::string("\xff\xff\xff\x7f\x02\x00", 6));
  tools.WriteProject("bad.o", bad);
  tools.WriteProject("empty.o", "");
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x7f escape.
  tools.WriteProject("tiny.o", "\x7f" "ELF");
  RunResult r = tools.Run("Linkora", {"cut.o", "bad.o", "empty.o", "tiny.o", "--target-chip=TQ710000"},
                          {"KIWAN_GCC_STUB_DEBUG="});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("[cut.o] Assembler\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[bad.o] Assembler\n[bad.o] no language: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Target language : Assembler\n"), std::string::npos);
  // All four inputs still reach the tool unchanged; cut.o comes first and counts as an object, so
  // it names the output.
  EXPECT_EQ(tools.Calls().back(),
            (Args{"-L" + Lib(), "-nostartfiles", "cut.o", "bad.o", "empty.o", "tiny.o",
                  "-T" + Lib("/TQ710000.ldr"), "-ocut.elf"}));
}

TEST_F(LinkProgram, ObjectsOfAHostCompiler) {
#ifndef QENTRA_HOST_OBJECTS
  GTEST_SKIP() << "no 32-bit host compiler";
#else
  const std::string dir = QENTRA_HOST_OBJECTS;
  // cxx expects --g++ as the first item and assembler expects -nostartfiles. Both are false for
  // plain C; C99 and DWARF 3 objects count as assembler even from a real compiler.
  struct Case {
    const char* object;
    bool cxx;
    bool assembler;
  } cases[] = {
      {"c89.o", false, false}, {"cxx.o", true, false}, {"c99.o", false, true}, {"dwarf3.o", false, true}};
  for (const Case& c : cases) {
    RunResult r = tools.Run("Linkora", {dir + "/" + c.object, "--target-chip=TQ710000", "-oa.elf"});
    // Stops here on failure, because the call log could then be empty or end with the previous
    // object's call, and back() below would be invalid or misleading.
    ASSERT_EQ(r.code, 0) << c.object << r.err;
    Args call = tools.Calls().back();
    EXPECT_EQ(call.front() == "--g++", c.cxx) << c.object;
    bool nostart = std::find(call.begin(), call.end(), "-nostartfiles") != call.end();
    EXPECT_EQ(nostart, c.assembler) << c.object;
  }
#endif
}

}  // namespace
