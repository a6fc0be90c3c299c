// The dependency tree of the link graph and its report: for each library
// member that defines symbols, the chains of symbols and referring modules
// that lead to the program's own objects (the origins).
//
// The tree is never built. The pruned report holds, for each origin under
// each symbol, the shortest chain from the member to it, the first in name
// order where several are as short: one breadth-first search per member
// finds all of them. The full report unfolds every chain on which no library
// member repeats, which grows exponentially with the members that refer to
// each other; it is written as the depth-first walk goes, so memory stays at
// the depth of one chain.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "utils/arbolin/link_graph.h"

namespace arbolin {

// The sizes text of a top-level member (between the braces of its line),
// from the member's name and its library's path.
using MemberSizes = std::function<std::string(const std::string& name, const std::string& path)>;

// Takes the report piece by piece, lines ending in "\n".
using ReportSink = std::function<void(std::string_view)>;

// Writes the report: with `full` every chain, a member met again on its own
// chain marked "<@>"; without it the shortest chain to each origin.
void WriteDependencyTree(const LinkGraph& graph, bool full, const MemberSizes& sizes,
                         const ReportSink& sink);

}  // namespace arbolin
