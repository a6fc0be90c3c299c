/*
 * Turns a link graph into a tree with one node per path, drops repeated origins and prints the
 * rest as text. The steps share the same nodes and run in order: unfold once, mark, prune, then
 * write, since pruning acts on the marks and a second unfolding would append the children again.
 * Nodes point into the graph, which must outlive the tree.
 */
#include "utils/arbolin/tests/unfolded_tree_oracle.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/strformat.h"

namespace arbolin::oracle {

using platform::StrAppendf;

UnfoldedTree::UnfoldedTree(const LinkGraph& graph) {
  root_ = NewNode(nullptr, &graph.Root());
}

LinkTreeNode* UnfoldedTree::NewNode(LinkTreeNode* parent, const LinkGraphNode* graph) {
  nodes_.push_back(std::make_unique<LinkTreeNode>());
  LinkTreeNode* n = nodes_.back().get();
  n->parent = parent;
  n->graph = graph;
  n->level = parent ? parent->level + 1 : 0;
  if (parent) parent->children.push_back(n);
  return n;
}

void UnfoldedTree::BuildDependencyTree() { Build(*root_); }

void UnfoldedTree::Build(LinkTreeNode& node) {
  const LinkGraphNode& g = *node.graph;
  if (g.IsOrigin()) return;
  // Names are compared, not nodes. On a path A, s, B, t, A the second A stays as a leaf, which the
  // full report shows as <@> if it is written before pruning.
  if (g.kind == kModuleNode) {
    for (const LinkTreeNode* up = node.parent; up != nullptr; up = up->parent)
      if (up->graph->kind == kModuleNode && up->graph->name == g.name) return;  // a recursion
  }
  for (const LinkGraphNode* child : g.children) Build(*NewNode(&node, child));
}

void UnfoldedTree::MarkDuplicateOrigins() {
  for (LinkTreeNode* member : root_->children) {
    // The member's origins in depth-first order, grouped by their own name
    // and the name of the symbol above them.
    std::map<std::pair<std::string, std::string>, std::vector<LinkTreeNode*>> groups;
    std::vector<LinkTreeNode*> stack{member};
    while (!stack.empty()) {
      LinkTreeNode* n = stack.back();
      stack.pop_back();
      if (n->graph->IsOrigin() && n->parent != nullptr)
        groups[{n->graph->name, n->parent->graph->name}].push_back(n);
      // Pushed in reverse so that the first child is popped first.
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
    }
    // One origin per group survives: the shallowest, and the first of those at equal level. With
    // levels 3, 5, 2 the 3 marks the 5, then the 2 marks the 3.
    for (auto& [key, origins] : groups) {
      for (LinkTreeNode* x : origins) {
        if (x->duplicate) continue;
        for (LinkTreeNode* y : origins)
          if (y != x && y->level >= x->level) y->duplicate = true;
      }
    }
  }
}

void UnfoldedTree::RemovePrunedBranches() {
  for (LinkTreeNode* member : root_->children) Prune(*member);
}

void UnfoldedTree::Prune(LinkTreeNode& node) {
  for (size_t i = node.children.size(); i-- > 0;) {
    LinkTreeNode& child = *node.children[i];
    // Children go first, so a symbol that loses its last origin here is already empty when its own
    // parent judges it.
    Prune(child);
    const bool remove = child.duplicate || (!child.graph->IsOrigin() && child.children.empty());
    // Going from the last index down keeps the erase from shifting children still to be visited.
    // The node is only unlinked; nodes_ still owns it.
    if (remove) node.children.erase(node.children.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

std::string UnfoldedTree::WriteDependencyTree(bool full, const MemberSizes& sizes) const {
  std::string out = "<<<<< Library Dependency Tree >>>>>\n"
                    "    <!> = The origin of library dependency.\n";
  if (full) out += "    <@> = Eliminate the tree because of the recurence.\n";
  Write(*root_, "  ", "* ", "  ", full, sizes, out);
  return out;
}

void UnfoldedTree::Write(const LinkTreeNode& node, const std::string& connector,
                           const std::string& item, const std::string& last, bool full,
                           const MemberSizes& sizes, std::string& out) const {
  std::string trimmed = connector;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  for (size_t i = 0; i < node.children.size(); ++i) {
    const LinkTreeNode& child = *node.children[i];
    const LinkGraphNode& g = *child.graph;
    const char* name = g.name.c_str();
    out += trimmed + "\n";
    if (g.kind == kSymbolNode) {
      StrAppendf(out, "%s[%s]\n", item.c_str(), name);
    } else if (g.IsOrigin()) {
      StrAppendf(out, "%s%s <!>\n", item.c_str(), name);
    } else if (full && child.children.empty()) {
      StrAppendf(out, "%s%s <@>\n", item.c_str(), name);
    } else if (child.level > 1) {
      StrAppendf(out, "%s%s\n", item.c_str(), name);
    } else {
      StrAppendf(out, "%s%s  %s\n", item.c_str(), name, g.library_path.c_str());
      StrAppendf(out, "%s{%s}\n", connector.c_str(),
                 sizes ? sizes(g.name, g.library_path).c_str() : "");
    }
    // The last child passes blanks down instead of a bar, so no vertical line runs on below it.
    const std::string& p = i + 1 == node.children.size() ? last : connector;
    Write(child, p + "  | ", p + "  +-", p + "    ", full, sizes, out);
  }
}

}  // namespace arbolin::oracle
