// The dependency tree unfolded from the link graph: for each library member
// that defines symbols, the chains of symbols and referring modules that
// lead to the program's own objects (the origins), and its report.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "utils/arbolin/link_graph.h"

namespace arbolin {

struct LinkTreeNode {
  LinkTreeNode* parent = nullptr;
  const LinkGraphNode* graph = nullptr;
  int level = 0;  // the root is 0, top-level library members 1
  bool duplicate = false;
  std::vector<LinkTreeNode*> children;
};

// The sizes text of a top-level member (between the braces of its line),
// from the member's name and its library's path.
using MemberSizes = std::function<std::string(const std::string& name, const std::string& path)>;

class DependencyTree {
 public:
  explicit DependencyTree(const LinkGraph& graph);
  DependencyTree(const DependencyTree&) = delete;
  DependencyTree& operator=(const DependencyTree&) = delete;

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

}  // namespace arbolin
