#include "utils/arbolin/dependency_tree.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace arbolin {
namespace {

// The report is handed on in pieces of about this size.
constexpr size_t kSinkChunk = 64 * 1024;

// The graph below the root with dense numbers: node 0 is the root, and each
// node's children keep their name order.
struct IndexedGraph {
  std::vector<const LinkGraphNode*> nodes;
  std::vector<std::vector<int>> children;

  explicit IndexedGraph(const LinkGraph& graph) {
    std::unordered_map<const LinkGraphNode*, int> ids;
    auto id_of = [&](const LinkGraphNode* n) {
      auto [it, added] = ids.emplace(n, static_cast<int>(nodes.size()));
      if (added) {
        nodes.push_back(n);
        children.emplace_back();
      }
      return std::pair{it->second, added};
    };
    std::vector<const LinkGraphNode*> todo{&graph.Root()};
    id_of(&graph.Root());
    while (!todo.empty()) {
      const LinkGraphNode* n = todo.back();
      todo.pop_back();
      const int id = ids.at(n);
      std::vector<int> kids;
      kids.reserve(n->children.size());
      for (const LinkGraphNode* c : n->children) {
        auto [cid, added] = id_of(c);
        kids.push_back(cid);
        if (added) todo.push_back(c);
      }
      children[static_cast<size_t>(id)] = std::move(kids);
    }
  }
  const LinkGraphNode& Node(int id) const { return *nodes[static_cast<size_t>(id)]; }
  const std::vector<int>& Children(int id) const { return children[static_cast<size_t>(id)]; }
  size_t Size() const { return nodes.size(); }
};

// Writes the tree's lines as a depth-first walk enters its nodes. Each node
// carries a prefix; a child's is its parent's with "  | " added, or with
// "    " for the last child, and a top-level member's is "  ".
class TreeWriter {
 public:
  TreeWriter(bool full, const MemberSizes& sizes, const ReportSink& sink)
      : full_(full), sizes_(sizes), sink_(sink) {
    out_ = "<<<<< Library Dependency Tree >>>>>\n"
           "    <!> = The origin of library dependency.\n";
    if (full) out_ += "    <@> = Eliminate the tree because of the recurence.\n";
  }
  TreeWriter(const TreeWriter&) = delete;
  TreeWriter& operator=(const TreeWriter&) = delete;

  // Writes `node` at `level` (1 for a top-level member), a child of the
  // node entered last; `leaf` when it shows no children. Returns the length
  // of the prefix to restore with Leave.
  size_t Enter(const LinkGraphNode& node, int level, bool last, bool leaf) {
    const size_t restore = prefix_.size();
    const char* name = node.name.c_str();
    if (level == 1) {
      out_ += "\n* ";
    } else {
      out_.append(prefix_).append("  |\n").append(prefix_).append("  +-");
    }
    if (node.kind == kSymbolNode) {
      out_.append("[").append(name).append("]\n");
    } else if (node.IsOrigin()) {
      out_.append(name).append(" <!>\n");
    } else if (full_ && leaf) {
      out_.append(name).append(" <@>\n");
    } else if (level > 1) {
      out_.append(name).append("\n");
    } else {
      out_.append(name).append("  ").append(node.library_path).append("\n  {");
      if (sizes_) out_ += sizes_(node.name, node.library_path);
      out_ += "}\n";
    }
    if (level == 1)
      prefix_ = "  ";
    else
      prefix_ += last ? "    " : "  | ";
    if (out_.size() >= kSinkChunk) Flush();
    return restore;
  }
  void Leave(size_t restore) { prefix_.resize(restore); }
  void Flush() {
    if (!out_.empty()) sink_(out_);
    out_.clear();
  }

 private:
  bool full_;
  const MemberSizes& sizes_;
  const ReportSink& sink_;
  std::string out_;
  std::string prefix_;
};

struct Frame {
  int node;
  const std::vector<int>* children;  // those the report shows
  size_t next;
  size_t restore;  // the writer's prefix length before this node
};

// The whole unfolding: every chain from each top-level member on which no
// library member repeats; a member met again is a leaf, as is an origin.
void WriteFull(const IndexedGraph& g, TreeWriter& writer) {
  static const std::vector<int> kNone;
  std::vector<uint8_t> on_chain(g.Size(), 0);
  std::vector<Frame> stack{{0, &g.Children(0), 0, 0}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.children->size()) {
      writer.Leave(top.restore);
      on_chain[static_cast<size_t>(top.node)] = 0;
      stack.pop_back();
      continue;
    }
    const int child = (*top.children)[top.next++];
    const bool last = top.next == top.children->size();
    const LinkGraphNode& n = g.Node(child);
    const bool unfold = !n.IsOrigin() && !(n.kind == kModuleNode && on_chain[static_cast<size_t>(child)]);
    const std::vector<int>& shown = unfold ? g.Children(child) : kNone;
    const int level = static_cast<int>(stack.size());
    const size_t restore = writer.Enter(n, level, last, shown.empty());
    if (!unfold) {
      writer.Leave(restore);
      continue;
    }
    if (n.kind == kModuleNode) on_chain[static_cast<size_t>(child)] = 1;
    stack.push_back({child, &shown, 0, restore});
  }
}

// Per top-level member: a breadth-first search with children in name order
// and the first discoverer kept as parent gives every node its shortest
// chain, the first in name order among the shortest. Each origin below a
// reached node is shown there, and the nodes on the way to one.
void WritePruned(const IndexedGraph& g, TreeWriter& writer) {
  const size_t size = g.Size();
  std::vector<uint32_t> seen(size, 0);    // the member's round that reached the node
  std::vector<uint32_t> useful(size, 0);  // the round in which it leads to an origin
  std::vector<int> parent(size, -1);
  std::vector<std::vector<int>> shown(size);
  std::vector<int> order;
  std::vector<Frame> stack;
  uint32_t round = 0;
  const std::vector<int>& members = g.Children(0);
  for (size_t m = 0; m < members.size(); ++m) {
    const int member = members[m];
    ++round;
    order.assign(1, member);
    seen[static_cast<size_t>(member)] = round;
    parent[static_cast<size_t>(member)] = -1;
    for (size_t i = 0; i < order.size(); ++i) {
      const int v = order[i];
      if (g.Node(v).IsOrigin()) continue;
      for (int c : g.Children(v)) {
        const size_t ci = static_cast<size_t>(c);
        if (g.Node(c).IsOrigin()) {
          useful[static_cast<size_t>(v)] = round;
        } else if (seen[ci] != round) {
          seen[ci] = round;
          parent[ci] = v;
          order.push_back(c);
        }
      }
    }
    for (size_t i = order.size(); i-- > 1;) {
      const int v = order[i];
      if (useful[static_cast<size_t>(v)] == round) useful[static_cast<size_t>(parent[static_cast<size_t>(v)])] = round;
    }
    for (int v : order) {
      std::vector<int>& list = shown[static_cast<size_t>(v)];
      list.clear();
      if (useful[static_cast<size_t>(v)] != round || g.Node(v).IsOrigin()) continue;
      for (int c : g.Children(v)) {
        const size_t ci = static_cast<size_t>(c);
        if (g.Node(c).IsOrigin() ||
            (seen[ci] == round && parent[ci] == v && useful[ci] == round))
          list.push_back(c);
      }
    }
    // The member's lines, then the kept chains depth first.
    const size_t restore =
        writer.Enter(g.Node(member), 1, m + 1 == members.size(), shown[static_cast<size_t>(member)].empty());
    stack.assign(1, {member, &shown[static_cast<size_t>(member)], 0, restore});
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next == top.children->size()) {
        writer.Leave(top.restore);
        stack.pop_back();
        continue;
      }
      const int child = (*top.children)[top.next++];
      const bool last = top.next == top.children->size();
      const bool leaf = g.Node(child).IsOrigin();
      const size_t r = writer.Enter(g.Node(child), static_cast<int>(stack.size()) + 1, last, leaf);
      if (leaf) {
        writer.Leave(r);
        continue;
      }
      stack.push_back({child, &shown[static_cast<size_t>(child)], 0, r});
    }
  }
}

}  // namespace

void WriteDependencyTree(const LinkGraph& graph, bool full, const MemberSizes& sizes,
                         const ReportSink& sink) {
  const IndexedGraph g(graph);
  TreeWriter writer(full, sizes, sink);
  if (full)
    WriteFull(g, writer);
  else
    WritePruned(g, writer);
  writer.Flush();
}

}  // namespace arbolin
