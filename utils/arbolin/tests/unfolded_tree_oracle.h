// The first form of the dependency tree, kept for the tests only: it unfolds
// every path of the link graph into a tree of its own, then prunes it. Its
// cost grows with the number of paths, so it is the oracle the report is
// checked against on small maps, never the program's way.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "utils/arbolin/dependency_tree.h"
#include "utils/arbolin/link_graph.h"

namespace arbolin::oracle {

struct LinkTreeNode {
  LinkTreeNode* parent = nullptr;
  const LinkGraphNode* graph = nullptr;
  int level = 0;  // the root is 0, top-level library members 1
  bool duplicate = false;
  std::vector<LinkTreeNode*> children;
};


class UnfoldedTree {
 public:
  explicit UnfoldedTree(const LinkGraph& graph);
  UnfoldedTree(const UnfoldedTree&) = delete;
  UnfoldedTree& operator=(const UnfoldedTree&) = delete;

  const LinkTreeNode& Root() const { return *root_; }

  // Unfolds the graph from the root; a library member already on the path
  // from the root is not unfolded again.
  void BuildDependencyTree();
  // Marks each origin that repeats an earlier one of the same top-level
  // member under a symbol of the same name at the same or a deeper level.
  void MarkDuplicateOrigins();
  // Removes marked nodes and then symbols and members left without children;
  // the top-level members stay.
  void RemovePrunedBranches();
  // The report text, lines ending in "\n".
  std::string WriteDependencyTree(bool full, const MemberSizes& sizes) const;

 private:
  LinkTreeNode* NewNode(LinkTreeNode* parent, const LinkGraphNode* graph);
  void Build(LinkTreeNode& node);
  void Prune(LinkTreeNode& node);
  void Write(const LinkTreeNode& node, const std::string& connector, const std::string& item,
             const std::string& last, bool full, const MemberSizes& sizes,
             std::string& out) const;

  std::vector<std::unique_ptr<LinkTreeNode>> nodes_;  // owns every tree node
  LinkTreeNode* root_ = nullptr;
};

}  // namespace arbolin::oracle
