// Runs of the built program on the map of a link by the tool chain
// stand-in, with library members that refer to each other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "testing/temp_folder.h"
#include "testing/child_run.h"

namespace {

using testing_support::ChildRun;

// Each test gets its own temporary folder, and both the tools and the program run inside it, so
// names such as out.map or libdemo.a in arguments are relative to that folder. A test that reads
// out.map must call Link() first.
class ArbolinProgram : public ::testing::Test {
 protected:
  // argv[0] is the program and the rest its arguments. A failed ASSERT returns from this function
  // alone, so a caller that must stop has to check with ASSERT_NO_FATAL_FAILURE.
  void Tool(const std::vector<std::string>& argv) {
    ChildRun r =
        testing_support::RunChild(argv[0], {argv.begin() + 1, argv.end()}, temp_.Path());
    ASSERT_EQ(r.code, 0) << argv[0] << ": " << r.err;
  }
  // main.o calls lib_a of a.o, which calls lib_b of b.o, which calls lib_a;
  // c.o of the same library is not linked.
  void Link() {
    temp_.Write("main.S", "        .text\n        .global _start\n_start:\n"
                          "        callf   lib_a\n        brk\n");
    temp_.Write("a.S", "        .text\n        .global lib_a\nlib_a:\n"
                       "        callf   lib_b\n        ret\n");
    // Nothing refers to b_only, so its symbol has no chain to an origin: the pruned report drops
    // it and -FULL shows it.
    temp_.Write("b.S", "        .text\n        .global lib_b\nlib_b:\n"
                       "        callf   lib_a\n        ret\n"
                       "        .global b_only\nb_only:\n        ret\n");
    temp_.Write("c.S", "        .text\n        .global lib_c\nlib_c:\n        ret\n");
    for (const char* unit : {"main", "a", "b", "c"})
      Tool({QENTRA_STANDIN_GCC, "-c", "-xassembler-with-cpp", std::string(unit) + ".S", "-o",
            std::string(unit) + ".o"});
    Tool({"ar", "rcs", "libdemo.a", "a.o", "b.o", "c.o"});
    // --cref puts the cross reference table into the map, without which the report would be just
    // its legend. The archive comes after main.o because the linker takes members for symbols
    // still undefined at that point.
    Tool({QENTRA_STANDIN_GCC, "-nostartfiles", "main.o", "libdemo.a",
          "-T" QENTRA_PROGRAMS_DIR "/program.ld", "-Wl,-Map=out.map,--cref", "-o", "out.elf"});
  }
  ChildRun Run(const std::vector<std::string>& args) {
    return testing_support::RunChild(QENTRA_ARBOLIN, args, temp_.Path());
  }
  testing_support::TempFolder temp_;
};

TEST_F(ArbolinProgram, ReportsTheMembersOfALink) {
  ASSERT_NO_FATAL_FAILURE(Link());
  const std::string lib = temp_.Path() + "/libdemo.a";
  // b.o also refers to lib_a, but that branch under a.o leads back to a.o and to no further
  // origin, so it is pruned. The program ends lines with \r\n, where ArbolinReport gives \n.
  const std::string expected =
      "<<<<< Library Dependency Tree >>>>>\r\n"
      "    <!> = The origin of library dependency.\r\n"
      "\r\n"
      "* a.o(libdemo.a)  " + lib + "\r\n"
      "  {}\r\n"
      "    |\r\n"
      "    +-[lib_a]\r\n"
      "        |\r\n"
      "        +-main.o <!>\r\n"
      "\r\n"
      "* b.o(libdemo.a)  " + lib + "\r\n"
      "  {}\r\n"
      "    |\r\n"
      "    +-[lib_b]\r\n"
      "        |\r\n"
      "        +-a.o(libdemo.a)\r\n"
      "            |\r\n"
      "            +-[lib_a]\r\n"
      "                |\r\n"
      "                +-main.o <!>\r\n";
  ChildRun r = Run({"out.map", "report.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(temp_.Read("report.txt"), expected);
  // "con" in any case is the console.
  r = Run({"out.map", "CON"});
  EXPECT_EQ(r.out, expected);

  r = Run({"-FULL", "out.map"});
  EXPECT_EQ(r.code, 0);
  // The chain a.o, [lib_a], b.o, [lib_b] comes back to a.o, which is marked <@> and not unfolded
  // again.
  EXPECT_NE(r.out.find("        |   +-[lib_b]\r\n"
                       "        |       |\r\n"
                       "        |       +-a.o(libdemo.a) <@>\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("    |\r\n    +-[b_only]\r\n"), std::string::npos) << r.out;
}

TEST_F(ArbolinProgram, ExitCodesAndMessages) {
  temp_.Write("empty.map", "no table here\n");
  struct Case {
    std::vector<std::string> args;
    // 255 is a mistake in the arguments, 1 a map that cannot be opened, 2 an output file that
    // cannot be opened. A map without a table is no error and gives 0.
    int code;
    const char* err;
  } cases[] = {
      {{}, 255,
       "Usage : Arbolin.exe map-file [output-file] [options]\n"
       "    [Options]  /FULL : Output full dependency tree\n"},
      {{"/full"}, 255,
       "Usage : Arbolin.exe map-file [output-file] [options]\n"
       "    [Options]  /FULL : Output full dependency tree\n"},
      {{"empty.map", "-tree"}, 255, "ERROR : Unknown option(-tree)\n"},
      {{"missing.map"}, 1, "ERROR : Fail to open missing.map\n"},
      {{"empty.map", "nofolder/report.txt"}, 2,
       "ERROR : Fail to open nofolder/report.txt\n        (No such file or directory)\n"},
      {{"empty.map", "plain.txt", "/Full"}, 0, ""},
  };
  for (const auto& c : cases) {
    ChildRun r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(r.err, c.err) << (c.args.empty() ? "" : c.args[0]);
  }
  // Written by the last case above.
  EXPECT_EQ(temp_.Read("plain.txt"),
            "<<<<< Library Dependency Tree >>>>>\r\n"
            "    <!> = The origin of library dependency.\r\n"
            "    <@> = Eliminate the tree because of the recurence.\r\n");
}

}  // namespace
