// Runs of the built compiler drivers with the tool chain's test double in a
// temporary tool folder: the argument vectors the tool sees, the tool and
// usage checks, the abort atom, exit codes and pipe mode.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "wrappers/tests/tool_folder.h"

namespace {

using wrappers_test::RunResult;
using wrappers_test::ToolFolder;
using Args = std::vector<std::string>;

class CompilerProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"Prepra", "Compra", "Mnemra", "Linkora"}) tools.Install(p);
  }
  Args Defaults(const std::string& language) const {
    return {"-c", "-g", "-I.", "-I" + tools.Own() + "KiwanInc",
            "-I" + tools.Own() + "KiwanInc/itron", language};
  }
  static Args Cat(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  ToolFolder tools;
};

TEST_F(CompilerProgram, ArgumentVectorsTheToolSees) {
  tools.InstallDouble();
  const std::string sjis = "LC_ALL=ja_JP.SJIS", latin = "LC_ALL=C";
  const Args cp932 = {"-finput-charset=CP932", "-fexec-charset=CP932"};
  struct Case {
    const char* program;
    std::string locale;
    Args args;
    Args expected;
  } cases[] = {
      {"Compra", sjis, {"-DX=1", "main.c"}, Cat(Cat(Defaults("-xc"), cp932), {"-DX=1", "main.c"})},
      {"Compra", latin, {"-DX=1", "main.c"}, Cat(Defaults("-xc"), {"-DX=1", "main.c"})},
      {"Compra", "LC_ALL=zh_CN.GBK", {"m.c"},
       Cat(Defaults("-xc"), {"-finput-charset=CP936", "-fexec-charset=CP936", "m.c"})},
      {"Compra", "LC_ALL=en_US.UTF-8", {"m.c"}, Cat(Defaults("-xc"), {"m.c"})},
      {"Compra", sjis, {"-finput-charset=UTF-8", "main.c"},
       Cat(Defaults("-xc"), {"-finput-charset=UTF-8", "main.c"})},
      {"Compra", sjis, {"main.c", "-fexec-charset=UTF-8"},
       Cat(Defaults("-xc"), {"main.c", "-fexec-charset=UTF-8"})},
      {"Compra", sjis, {"--no-auto-charset", "main.c"}, Cat(Defaults("-xc"), {"main.c"})},
      {"Compra", sjis, {"-DX=1", "--no-options", "main.c"}, {"-DX=1", "main.c"}},
      {"Mnemra", latin, {"--fullpath", "start.S"},
       Cat(Defaults("-xassembler-with-cpp"), {tools.Project() + "/start.S"})},
      {"Compra", latin, {"--fullpath", "main.cpp", "sub/x.C"},
       Cat(Defaults("-xc"), {"main.cpp", tools.Project() + "/sub/x.C"})},
      {"Prepra", latin, {"--fullpath", "a.cpp"},
       Cat(Cat({"--g++"}, Defaults("-xc++")), {tools.Project() + "/a.cpp"})},
      // Options match exactly; an item with a blank stays one argument.
      {"Compra", latin, {"--No-Options", "-I/no such dir", "a b.c"},
       Cat(Defaults("-xc"), {"--No-Options", "-I/no such dir", "a b.c"})},
  };
  size_t calls = 0;
  for (const Case& c : cases) {
    RunResult r = tools.Run(c.program, c.args, {c.locale});
    EXPECT_EQ(r.code, 0) << c.program << " " << r.err;
    auto log = tools.Calls();
    ASSERT_EQ(log.size(), ++calls);
    EXPECT_EQ(log.back(), c.expected) << c.program << " " << c.locale;
  }
}

TEST_F(CompilerProgram, MissingToolComesBeforeTheUsageText) {
  for (const char* program : {"Compra", "Mnemra", "Prepra"}) {
    RunResult r = tools.Run(program, {});
    std::string tool = std::string(program) == "Prepra" ? "qentra-elf-g++" : "qentra-elf-gcc";
    EXPECT_EQ(r.code, 9) << program;
    EXPECT_EQ(r.out, "") << program;
    EXPECT_EQ(r.err, "ERROR : Executable file(" + tools.Own() + "H-x86_64-pc-linux-gnu/bin/" +
                         tool + ") not found\n");
  }
  // Verbose: reported, the run is tried and fails to start.
  RunResult r = tools.Run("Compra", {"main.c"}, {"KIWAN_GCC_STUB_DEBUG="});
  EXPECT_EQ(r.code, 255);
  EXPECT_NE(r.out.find("Own Directory : " + tools.Own() + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("not found\n"), std::string::npos);
  EXPECT_NE(r.err.find("ERROR : Fail to execute " + tools.Own()), std::string::npos) << r.err;
}

TEST_F(CompilerProgram, UsageText) {
  tools.InstallDouble();
  RunResult r = tools.Run("Mnemra", {});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "General usage :\n    MNEMRA.EXE [gcc-options] source-file-name\n"
            "      Type \"MNEMRA.EXE --help\" about gcc-options\n");
  EXPECT_TRUE(tools.Calls().empty());
}

TEST_F(CompilerProgram, AbortAtomStopsEveryDriver) {
  tools.InstallDouble();
  tools.AddAbortAtom();
  for (const char* program : {"Prepra", "Compra", "Mnemra", "Linkora"}) {
    RunResult r = tools.Run(program, {"main.c"});
    EXPECT_EQ(r.code, 128) << program;
    EXPECT_EQ(r.out, "** Program Aborted!\n") << program;
  }
  EXPECT_TRUE(tools.Calls().empty());
}

// The abort atom of one session stops the tools of that session only: the
// same X display however spelled, not another display, a forwarded one of
// the same number, or a run without a display.
TEST_F(CompilerProgram, AnAbortAtomStopsOnlyTheDriversOfItsSession) {
  tools.InstallDouble();
  tools.AddAbortAtom(":41");
  struct Case {
    const char* display;  // null: none
    bool aborted;
  };
  const Case cases[] = {
      {":41", true}, {":41.0", true}, {"unix:41.1", true},
      {":42", false}, {"localhost:41.0", false}, {nullptr, false},
  };
  size_t calls = 0;
  for (const Case& c : cases) {
    const std::string display = c.display ? std::string("DISPLAY=") + c.display : "DISPLAY";
    RunResult r = tools.Run("Compra", {"main.c"}, {display});
    if (c.aborted) {
      EXPECT_EQ(r.code, 128) << display;
      EXPECT_EQ(r.out, "** Program Aborted!\n") << display;
    } else {
      EXPECT_EQ(r.code, 0) << display << ": " << r.out;
      EXPECT_EQ(r.out.find("Aborted"), std::string::npos) << display;
      ++calls;
    }
  }
  EXPECT_EQ(tools.Calls().size(), calls);
}

TEST_F(CompilerProgram, ExitCodesAndOutputPassThrough) {
  tools.InstallDouble();
  for (int code : {0, 1, 77, 254}) {
    RunResult r = tools.Run("Compra", {"main.c"},
                            {"QENTRA_FAKE_EXIT=" + std::to_string(code),
                             "QENTRA_FAKE_STDOUT=out\r\n", "QENTRA_FAKE_STDERR=main.c:3: error: x\n"});
    EXPECT_EQ(r.code, code);
    // Without pipe mode the tool writes to our own streams, unchanged.
    EXPECT_EQ(r.out, "out\r\n");
    EXPECT_EQ(r.err, "main.c:3: error: x\n");
  }
}

TEST_F(CompilerProgram, PipeModeMergesErrorsIntoOutput) {
  tools.InstallDouble();
  RunResult r = tools.Run("Compra", {"--pipora", "main.c"},
                          {"QENTRA_FAKE_EXIT=2", "QENTRA_FAKE_STDOUT=a\r\nb\n",
                           "QENTRA_FAKE_STDERR=main.c:1: error: y\r\n"});
  EXPECT_EQ(r.code, 2);
  // The double buffers its standard output and not its error output, so
  // only the content is fixed here; Pipora's test checks the order.
  EXPECT_NE(r.out.find("a\nb\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("main.c:1: error: y\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.size(), 23u);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(tools.Calls().back(), Cat(Defaults("-xc"), {"main.c"}));
}

TEST_F(CompilerProgram, ToolThatCannotStart) {
  tools.InstallDouble();
  ::chmod((tools.Own() + "H-x86_64-pc-linux-gnu/bin/qentra-elf-gcc").c_str(), 0644);
  RunResult r = tools.Run("Compra", {"main.c"});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.err, "ERROR : Fail to execute " + tools.Own() +
                       "H-x86_64-pc-linux-gnu/bin/qentra-elf-gcc\n");
}

}  // namespace

namespace {

TEST_F(CompilerProgram, TooManyItemsIsAnErrorNotATruncatedRun) {
  tools.InstallDouble();
  // The tool's path and six default options leave room for 992 arguments.
  Args args(992, "-DX");
  EXPECT_EQ(tools.Run("Compra", args).code, 0);
  args.push_back("-DY");
  RunResult r = tools.Run("Compra", args);
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.err, "ERROR : Too many arguments (999 items at most)\n");
  EXPECT_EQ(tools.Calls().size(), 1u);
}

}  // namespace
