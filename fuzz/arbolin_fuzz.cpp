// Arbolin's readers of outside files on arbitrary bytes: the map's cross
// reference table with the tree and report built from it, and the member
// lookup in a library archive.
#include <cstdint>
#include <string>

#include "utils/arbolin/dependency_tree.h"
#include "utils/arbolin/link_graph.h"
#include "utils/arbolin/member_sizes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  arbolin::LinkGraph graph;
  arbolin::ReadCrossReferenceTable("Cross Reference Table\nSymbol File\n" + text, graph, "/w");
  // The pruned report only: the full one is exponential by design.
  arbolin::WriteDependencyTree(graph, false, nullptr, [](std::string_view) {});
  arbolin::MemberSizesFromArchive("x.o", {data, size});
  const std::string archive = "!<arch>\n" + text;
  arbolin::MemberSizesFromArchive(
      "x.o", {reinterpret_cast<const uint8_t*>(archive.data()), archive.size()});
  return 0;
}
