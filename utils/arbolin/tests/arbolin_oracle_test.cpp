// The report against the first form of the tree, which unfolded every chain
// and pruned afterwards, on random maps whose members refer to each other in
// cycles: both reports must be the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "utils/arbolin/dependency_tree.h"
#include "utils/arbolin/link_graph.h"
#include "utils/arbolin/tests/unfolded_tree_oracle.h"

namespace arbolin {
namespace {

// Member and object names in an order that byte order and case matter for.
const char* const kMembers[] = {"a.o", "B.o", "_c.o", "a2.o", "zz.o", "Q.o", "m.obj"};
const char* const kLibraries[] = {"lib/libq.a", "/cygdrive/d/x/libz.a"};
const char* const kObjects[] = {"main.o", "crt0.o", "Util.o"};
const char* const kSymbols[] = {"f", "g", "_h", "F", "k9", "z_z", "g2", "x"};

std::string MemberName(int i, std::mt19937& rng) {
  return kLibraries[i % 2 == 0 ? 0 : rng() % 2 == 0 ? 0 : 1] + std::string("(") + kMembers[i] + ")";
}

// A cross reference table of up to `max_members` members, each defining a
// few symbols (names may repeat across members, so chains can pass through a
// symbol twice), each symbol referred to by random members and objects.
std::string RandomMap(std::mt19937& rng, int max_members, int reference_percent) {
  const int members = 1 + static_cast<int>(rng() % static_cast<unsigned>(max_members));
  std::vector<std::string> member_paths;
  for (int i = 0; i < members; ++i) member_paths.push_back(MemberName(i, rng));
  std::string rows;
  auto references = [&] {
    for (int i = 0; i < members; ++i)
      if (static_cast<int>(rng() % 100) < reference_percent)
        rows += "                                   " + member_paths[static_cast<size_t>(i)] + "\n";
    for (const char* object : kObjects)
      if (rng() % 100 < 15) rows += std::string("                                   obj/") + object + "\n";
  };
  for (int i = 0; i < members; ++i) {
    const int symbols = 1 + static_cast<int>(rng() % 2);
    for (int s = 0; s < symbols; ++s) {
      rows += std::string(kSymbols[rng() % std::size(kSymbols)]) + "     " +
              member_paths[static_cast<size_t>(i)] + "\n";
      references();
    }
  }
  // A symbol of the program's own objects: its references are not read.
  if (rng() % 3 == 0) {
    rows += "own_symbol                         obj/main.o\n";
    references();
  }
  return "Cross Reference Table\n\nSymbol                             File\n" + rows;
}

std::string Sizes(const std::string& name, const std::string& path) {
  return " " + name + "@" + path + " ";
}

std::string Report(const LinkGraph& graph, bool full) {
  std::string out;
  WriteDependencyTree(graph, full, Sizes, [&](std::string_view piece) { out += piece; });
  return out;
}

std::string OracleReport(const LinkGraph& graph, bool full) {
  oracle::UnfoldedTree tree(graph);
  tree.BuildDependencyTree();
  if (!full) {
    tree.MarkDuplicateOrigins();
    tree.RemovePrunedBranches();
  }
  return tree.WriteDependencyTree(full, Sizes);
}

TEST(ArbolinOracle, RandomMapsWithCyclesGiveTheUnfoldedTreesReport) {
  struct Case {
    int maps;
    int max_members;
    int reference_percent;
    bool full;
  } cases[] = {
      {1500, 6, 30, false},  // sparse chains
      {800, 6, 60, false},   // dense cycles
      {1000, 5, 35, true},   // the whole unfolding, kept small
  };
  std::mt19937 rng(20261215);
  for (const Case& c : cases) {
    for (int i = 0; i < c.maps; ++i) {
      const std::string map = RandomMap(rng, c.max_members, c.reference_percent);
      LinkGraph graph;
      ReadCrossReferenceTable(map, graph, "/w");
      const std::string expected = OracleReport(graph, c.full);
        ASSERT_EQ(Report(graph, c.full), expected) << (c.full ? "/FULL" : "pruned") << "\n" << map;
    }
  }
}

// A report larger than one piece arrives in several, each ending a line.
TEST(ArbolinOracle, LongReportsArriveInWholeLines) {
  std::string map = "Cross Reference Table\nSymbol    File\n";
  for (int i = 0; i < 60; ++i) {
    map += "s" + std::to_string(i) + "    lib/l.a(m" + std::to_string(i) + ".o)\n";
    map += i == 0 ? std::string("    main.o\n") : "    lib/l.a(m" + std::to_string(i - 1) + ".o)\n";
  }
  LinkGraph graph;
  ReadCrossReferenceTable(map, graph, "/w");
  std::vector<std::string> pieces;
  WriteDependencyTree(graph, false, Sizes, [&](std::string_view p) { pieces.emplace_back(p); });
  ASSERT_GT(pieces.size(), 1u);
  std::string whole;
  for (const std::string& p : pieces) {
    EXPECT_EQ(p.back(), '\n');
    whole += p;
  }
  EXPECT_EQ(whole, OracleReport(graph, false));
}

}  // namespace
}  // namespace arbolin
