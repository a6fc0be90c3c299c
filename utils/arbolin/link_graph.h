// The link graph of a program's map file: which library member defines
// which symbol, and which modules refer to that symbol. Nodes are shared by
// name: one pool per kind holds every node once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace arbolin {

enum NodeKind : int { kSymbolNode = 0, kModuleNode = 1 };

struct LinkGraphNode {
  std::string name;
  int kind = kSymbolNode;
  int library_member = 0;    // 1 for a member of a .a library, 0 for a plain object
  std::string library_path;  // full path of the library or object; empty for symbols
  std::vector<LinkGraphNode*> children;  // sorted by name in byte order, no duplicates

  bool IsOrigin() const { return kind == kModuleNode && library_member == 0; }
  bool IsLibraryMember() const { return kind == kModuleNode && library_member == 1; }
};

class LinkGraph {
 public:
  LinkGraph();
  LinkGraph(const LinkGraph&) = delete;
  LinkGraph& operator=(const LinkGraph&) = delete;

  // Named "\", a symbol; its children are the library members that define symbols.
  LinkGraphNode& Root() { return root_; }
  const LinkGraphNode& Root() const { return root_; }

  // The child of `parent` named `name`, taken from the pool of its kind (a
  // child of a module is a symbol, of a symbol or the root a module) and
  // created there when new; the flag and path count only at creation.
  LinkGraphNode& FindOrCreateChild(LinkGraphNode& parent, const std::string& name,
                                   int library_member = 0, const std::string& path = {});

 private:
  LinkGraphNode root_;
  std::map<std::string, std::unique_ptr<LinkGraphNode>> pools_[2];
};

// Reads the "Cross Reference Table" section of a GNU linker map into the
// graph. Paths are made absolute against `folder` (the working folder when
// empty); "/cygdrive/x/..." becomes "X:\...".
void ReadCrossReferenceTable(std::string_view map_text, LinkGraph& graph,
                             const std::string& folder = {});

// The path rewrite of the map reader.
std::string ConvertMapPath(const std::string& path, const std::string& folder = {});

}  // namespace arbolin
