/*
 * Builds the graph of library members, symbols and referring modules from the text of a linker
 * map. The reader takes one line at a time and moves through three states: it waits for the
 * section title, then for the table heading, then takes rows until one does not belong to the
 * table. A definition row sets the current symbol, and the reference rows after it hang their
 * modules below that symbol. Nodes are pooled by kind and name, so a member that refers to one
 * symbol and defines another is one node in both places; this joins the chains and can also close
 * cycles.
 */
#include "utils/arbolin/link_graph.h"

#include <cctype>

#include "platform/path.h"
#include "platform/strformat.h"
#include "utils/arbolin/map_lines.h"

namespace arbolin {
namespace {

// Longest line the reader takes; longer lines go on as the next line.
constexpr size_t kMaxLine = 8191;

}  // namespace

LinkGraph::LinkGraph() {
  root_.name.assign(1, '\\');
  // A symbol, so that FindOrCreateChild makes the root's children modules.
  root_.kind = kSymbolNode;
}

LinkGraphNode& LinkGraph::FindOrCreateChild(LinkGraphNode& parent, const std::string& name,
                                            int library_member, const std::string& path) {
  auto& children = parent.children;
  auto at = children.begin();
  // Stops at the first greater name, which is where a new child keeps the order: "b" among "a" and
  // "c" goes in before "c".
  for (; at != children.end(); ++at) {
    if ((*at)->name == name) return **at;
    if ((*at)->name > name) break;
  }
  const int kind = parent.kind == kModuleNode ? kSymbolNode : kModuleNode;
  // A filled slot is a node some parent already has, linked here with the children it has. The
  // pool owns the nodes through pointers, so those in the child lists stay valid as the map grows.
  auto& slot = pools_[kind][name];
  if (!slot) {
    slot = std::make_unique<LinkGraphNode>();
    slot->name = name;
    slot->kind = kind;
    slot->library_member = library_member;
    slot->library_path = path;
  }
  children.insert(at, slot.get());
  return *slot;
}

std::string ConvertMapPath(const std::string& path, const std::string& folder) {
  constexpr std::string_view kCygdrive = "/cygdrive/";
  // The length check lets the drive letter and the slash after it be read: "/cygdrive/c/lib/x.a"
  // becomes "C:\lib\x.a".
  if (path.size() >= kCygdrive.size() + 2 && path.compare(0, kCygdrive.size(), kCygdrive) == 0 &&
      std::isalpha(static_cast<unsigned char>(path[kCygdrive.size()])) &&
      path[kCygdrive.size() + 1] == '/') {
    // A drive path is absolute already; it keeps the drive's separators.
    std::string rest = path.substr(kCygdrive.size() + 2);
    for (char& c : rest)
      if (c == '/') c = '\\';
    return platform::StrPrintf(
        "%c:\\%s", std::toupper(static_cast<unsigned char>(path[kCygdrive.size()])),
        rest.c_str());
  }
  return platform::AbsolutePath(path, folder);
}

void ReadCrossReferenceTable(std::string_view map_text, LinkGraph& graph,
                             const std::string& folder) {
  MapLines lines;
  enum { kBefore, kInSection, kInTable } state = kBefore;
  LinkGraphNode* symbol = nullptr;
  size_t pos = 0;
  while (pos < map_text.size()) {
    size_t eol = map_text.find('\n', pos);
    size_t end = eol == std::string_view::npos ? map_text.size() : eol;
    size_t next = eol == std::string_view::npos ? end : eol + 1;
    // No newline stands at the cut, so both positions are the same and no character is lost: a
    // line of 10000 is read as 8191 and 1809.
    if (end - pos > kMaxLine) end = next = pos + kMaxLine;
    std::string_view line = map_text.substr(pos, end - pos);
    pos = next;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const int kind = lines.Kind(line);
    if (state == kBefore) {
      if (kind == kSectionTitle) state = kInSection;
      continue;
    }
    if (state == kInSection) {
      if (kind == kTableHeading) state = kInTable;
      continue;
    }
    auto group = [&](int g) { return lines.Group(g); };
    switch (kind) {
      case kMemberDefinition: {
        // For "foo /lib/libc.a(bar.o)" group 1 is "foo", 2 the path, 3 "libc.a" and 4 "bar.o", so
        // the node is "bar.o(libc.a)". References build the same form, which lets both rows meet
        // in one node.
        LinkGraphNode& member = graph.FindOrCreateChild(
            graph.Root(), platform::StrPrintf("%s(%s)", group(4).c_str(), group(3).c_str()), 1,
            ConvertMapPath(group(2), folder));
        symbol = &graph.FindOrCreateChild(member, group(1));
        break;
      }
      case kObjectDefinition:
        symbol = nullptr;  // defined in the program's own objects
        break;
      case kMemberReference:
        if (symbol != nullptr)
          graph.FindOrCreateChild(
              *symbol, platform::StrPrintf("%s(%s)", group(3).c_str(), group(2).c_str()), 1,
              ConvertMapPath(group(1), folder));
        break;
      case kObjectReference:
        // The flag 0 makes the node an origin, where the report ends a chain.
        if (symbol != nullptr)
          graph.FindOrCreateChild(*symbol, group(2), 0, ConvertMapPath(group(1), folder));
        break;
      default:
        // A definition with an unusual symbol name is still a table row. Clearing the symbol keeps
        // the references below it from being added to the symbol before; an empty line fails this
        // test and ends the table.
        if (kind == kOther && lines.OddDefinition(line)) {
          symbol = nullptr;
          break;
        }
        return;  // the end of the table
    }
  }
}

}  // namespace arbolin
