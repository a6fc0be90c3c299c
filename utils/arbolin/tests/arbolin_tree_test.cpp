// The map reader, the unfolded tree, its pruning and the report, on small
// hand-written maps.
#include <gtest/gtest.h>

#include <string>

#include "utils/arbolin/arbolin.h"
#include "utils/arbolin/link_graph.h"

namespace arbolin {
namespace {

// The legend of the pruned report. It has no <@> line, because pruning removes the branches that
// end in a recursion.
const char kLegend[] =
    "<<<<< Library Dependency Tree >>>>>\n"
    "    <!> = The origin of library dependency.\n";
const char kFullLegend[] =
    "<<<<< Library Dependency Tree >>>>>\n"
    "    <!> = The origin of library dependency.\n"
    "    <@> = Eliminate the tree because of the recurence.\n";

// A map with its cross reference table; `rows` are the table's lines.
std::string Map(const std::string& rows) {
  // The sections before the title must be passed over. The title and heading end in \r\n and the
  // other lines in \n, so both line ends are tried in one map.
  return "Archive member included to satisfy reference by file (symbol)\n\n"
         "Memory Configuration\n\n"
         "Cross Reference Table\r\n\r\n"
         "Symbol                                            File\r\n" +
         rows;
}

// Member sizes are read from the archives, which these maps do not name.
std::string Report(const std::string& map, bool full = false) {
  // "/w" is the folder that relative library paths are joined to, so lib/libx.a is reported as
  // /w/lib/libx.a.
  return ArbolinReport(map, full, "/w");
}

// The size text between braces when the archive cannot be opened. The failure stays inside the
// member's entry, and its tree is still written.
const char kNoLibrary[] = "{-- ERROR : Fail to open library file --}";

TEST(ArbolinReport, LegendOnlyWithoutATable) {
  // A row that looks like a definition counts for nothing before the title of the table.
  EXPECT_EQ(Report("Memory Configuration\n_start main.o\n"), kLegend);
  EXPECT_EQ(Report("", true), kFullLegend);
  // The heading must follow the title: a table without one is not read.
  EXPECT_EQ(Report("Cross Reference Table\nlib_a   lib/libc.a(a.o)\n   main.o\n"), kLegend);
}

TEST(ArbolinReport, ChainsFromMembersToTheProgramsObjects) {
  // _start is defined by an object and not by a library member, so the reference below it is
  // ignored. The blank line ends the table, which is why late.o must not appear in the report.
  const std::string map = Map(
      "_start                                            obj/main.o\n"
      "   ignored_ref.o\n"
      "puts                                              /cygdrive/d/lib/libc.a(puts.o)\n"
      "                                                  obj/main.o\n"
      "                                                  /cygdrive/d/lib/libc.a(printf.o)\n"
      "printf                                            /cygdrive/d/lib/libc.a(printf.o)\n"
      "                                                  obj/util.o\n"
      "unused                                            lib/libx.a(lonely.o)\n"
      "\n"
      "after_the_table                                   lib/libx.a(late.o)\n"
      "                                                  main.o\n");
  // Members come sorted by name, not in map order: puts is the first library symbol in the map and
  // the last entry here. lonely.o keeps its heading, but [unused] has no references and is pruned.
  // Objects lose their folder, so obj/main.o is shown as main.o.
  EXPECT_EQ(Report(map), std::string(kLegend) +
                             "\n"
                             "* lonely.o(libx.a)  /w/lib/libx.a\n"
                             "  " + kNoLibrary + "\n"
                             "\n"
                             "* printf.o(libc.a)  D:\\lib\\libc.a\n"
                             "  " + kNoLibrary + "\n"
                             "    |\n"
                             "    +-[printf]\n"
                             "        |\n"
                             "        +-util.o <!>\n"
                             "\n"
                             "* puts.o(libc.a)  D:\\lib\\libc.a\n"
                             "  " + kNoLibrary + "\n"
                             "    |\n"
                             "    +-[puts]\n"
                             "        |\n"
                             "        +-main.o <!>\n"
                             "        |\n"
                             "        +-printf.o(libc.a)\n"
                             "            |\n"
                             "            +-[printf]\n"
                             "                |\n"
                             "                +-util.o <!>\n");
}

TEST(ArbolinReport, RecursionsStopAndFullShowsThem) {
  // a.o and b.o refer to each other; only main.o is an origin.
  const std::string map = Map(
      "fa   lib/libm.a(a.o)\n"
      "     main.o\n"
      "     lib/libm.a(b.o)\n"
      "fb   lib/libm.a(b.o)\n"
      "     lib/libm.a(a.o)\n");
  const std::string pruned = Report(map);
  // Under a.o the branch [fa], b.o, [fb] leads back to a.o and reaches no origin, so it goes.
  // Under b.o the same members are kept, because there the chain [fb], a.o, [fa] ends at main.o.
  EXPECT_EQ(pruned, std::string(kLegend) +
                        "\n* a.o(libm.a)  /w/lib/libm.a\n  " + kNoLibrary +
                        "\n    |\n    +-[fa]\n        |\n        +-main.o <!>\n"
                        "\n* b.o(libm.a)  /w/lib/libm.a\n  " + kNoLibrary +
                        "\n    |\n    +-[fb]\n        |\n        +-a.o(libm.a)\n"
                        "            |\n            +-[fa]\n                |\n"
                        "                +-main.o <!>\n");
  // A member met again on its own chain is written once more with <@> and not followed, which ends
  // the unfolding: a.o, [fa], b.o, [fb], a.o <@>. The bar below b.o runs on past its subtree
  // because main.o still follows under [fa].
  EXPECT_EQ(Report(map, true),
            std::string(kFullLegend) + "\n* a.o(libm.a)  /w/lib/libm.a\n  " + kNoLibrary +
                "\n    |\n    +-[fa]\n        |\n        +-b.o(libm.a)\n        |   |\n"
                "        |   +-[fb]\n        |       |\n        |       +-a.o(libm.a) <@>\n"
                "        |\n        +-main.o <!>\n"
                "\n* b.o(libm.a)  /w/lib/libm.a\n  " + kNoLibrary +
                "\n    |\n    +-[fb]\n        |\n        +-a.o(libm.a)\n            |\n"
                "            +-[fa]\n                |\n                +-b.o(libm.a) <@>\n"
                "                |\n                +-main.o <!>\n");
}

TEST(ArbolinReport, RepeatedOriginsUnderOneSymbolAreShownOnce) {
  // Both members define s (symbols are shared by name), so below x.o the
  // chain [s] - y.o - [s] reaches main.o again at level 5.
  const std::string map = Map(
      "s    lib/l.a(x.o)\n"
      "     main.o\n"
      "     lib/l.a(y.o)\n"
      "s    lib/l.a(y.o)\n"
      "     main.o\n");
  const std::string pruned = Report(map);
  // The comparison stops before the entry of y.o. main.o stays directly under [s] at level 3; its
  // repeat at level 5 is dropped, and y.o goes with it since no other origin is left below.
  EXPECT_EQ(pruned.substr(0, pruned.find("* y.o")),
            std::string(kLegend) + "\n* x.o(l.a)  /w/lib/l.a\n  " + kNoLibrary +
                "\n    |\n    +-[s]\n        |\n        +-main.o <!>\n\n");
  // With /FULL nothing is pruned: the level 5 origin is there.
  EXPECT_NE(Report(map, true).find("            +-[s]\n"
                                   "                |\n"
                                   "                +-main.o <!>\n"),
            std::string::npos)
      << Report(map, true);
}

TEST(ArbolinReport, OddSymbolsArePassedOverWithTheirReferences) {
  // The first two symbols have dots in their names. Their rows make no node for eh.o or thunk.o,
  // and the reference lines below them are skipped too, so no chain through them shows up under
  // q.o.
  const std::string map = Map(
      "DW.ref.__gcc_personality_v0                       lib/libgcc.a(eh.o)\n"
      "                                                  main.o\n"
      "__x86.get_pc_thunk.bx                             lib/libc.a(thunk.o)\n"
      "                                                  lib/libc.a(q.o)\n"
      "q                                                 lib/libc.a(q.o)\n"
      "                                                  main.o\n");
  EXPECT_EQ(Report(map), std::string(kLegend) + "\n* q.o(libc.a)  /w/lib/libc.a\n  " +
                             kNoLibrary + "\n    |\n    +-[q]\n        |\n        +-main.o <!>\n");
}

TEST(ArbolinGraph, NodesAreSharedAndChildrenSorted) {
  LinkGraph g;
  LinkGraphNode& m = g.FindOrCreateChild(g.Root(), "m.o(l.a)", 1, "/l.a");
  // A second request for a name returns the existing node and leaves its fields alone: the 0 and
  // "/other" given here are dropped, as the next checks show.
  LinkGraphNode& again = g.FindOrCreateChild(g.Root(), "m.o(l.a)", 0, "/other");
  EXPECT_EQ(&m, &again);
  EXPECT_EQ(m.library_member, 1);
  EXPECT_EQ(m.library_path, "/l.a");
  // The reference is used again after two siblings are added, so adding children must not move
  // existing nodes.
  LinkGraphNode& zeta = g.FindOrCreateChild(m, "zeta");
  g.FindOrCreateChild(m, "Alpha");
  g.FindOrCreateChild(m, "beta");
  ASSERT_EQ(m.children.size(), 3u);
  EXPECT_EQ(m.children[0]->name, "Alpha");  // byte order: upper case first
  // zeta was added first, so its last place comes from sorting and not from the order of
  // insertion.
  EXPECT_EQ(m.children[2]->name, "zeta");
  EXPECT_EQ(zeta.kind, kSymbolNode);
  // The same module under a symbol is the node the root holds.
  EXPECT_EQ(&g.FindOrCreateChild(zeta, "m.o(l.a)"), &m);
}

TEST(ArbolinGraph, MapPathsAreMadeAbsolute) {
  // No folder is given because a /cygdrive path names its drive and needs none.
  EXPECT_EQ(ConvertMapPath("/cygdrive/d/lib/libc.a"), "D:\\lib\\libc.a");
  EXPECT_EQ(ConvertMapPath("/cygdrive/q/x", "/w"), "Q:\\x");
  // A drive is a single letter; with "dd" the path is left as it is.
  EXPECT_EQ(ConvertMapPath("/cygdrive/dd/x", "/w"), "/cygdrive/dd/x");
  // Joined first, then reduced: /w/obj/../lib/./libc.a loses obj to the ".." and the "." drops
  // out, which leaves /w/lib/libc.a.
  EXPECT_EQ(ConvertMapPath("../lib/./libc.a", "/w/obj"), "/w/lib/libc.a");
  EXPECT_EQ(ConvertMapPath("/usr/lib/libc.a", "/w"), "/usr/lib/libc.a");
}

// Options are matched in any case and with '/' or '-'. An option alone leaves no map file and
// gives the usage text, and a third file name is refused. "/abs/a.map" starts like an option but
// has to be taken as a path.
TEST(ArbolinArguments, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* message_start;
  } cases[] = {
      {{}, false, "Usage : Arbolin.exe map-file"},
      {{"-full"}, false, "Usage : Arbolin.exe map-file"},
      {{"a.map", "-x"}, false, "ERROR : Unknown option(-x)\n"},
      {{"a.map", "b.txt", "c.txt"}, false, "ERROR : Unknown parameter(c.txt)\nUsage : "},
      {{"a.map", "/FuLL"}, true, ""},
      {{"/abs/a.map", "out.txt"}, true, ""},
  };
  for (const auto& c : cases) {
    ArbolinOptions o;
    std::string message;
    EXPECT_EQ(ParseArbolinArguments(c.args, o, message), c.ok) << message;
    // rfind from position 0 can match at the start alone, so this is a prefix test; the usage text
    // that follows need not be repeated in the cases.
    EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
  }
  ArbolinOptions o;
  std::string message;
  ASSERT_TRUE(ParseArbolinArguments({"/abs/a.map", "-FULL"}, o, message));
  EXPECT_EQ(o.map_path, "/abs/a.map");
  // With no second file name the output is "con", the console.
  EXPECT_EQ(o.output_path, "con");
  EXPECT_TRUE(o.full);
}

}  // namespace
}  // namespace arbolin
