// The frame's project and its tree: the title, the recent projects, the tree
// rebuilt from the project with its expanded folders kept, the selected item,
// the tree's context menu, and the items dragged and the files dropped onto
// it. The File menu lists the last four projects ("Recent File List",
// File1..File4 in the INI file); one that is gone is taken off the list when
// chosen.
#include <wx/menu.h>
#include <wx/treectrl.h>

#include <functional>
#include <set>

#include "gui/menu_builder.h"
#include "ide/app/ide_frame.h"
#include "ide/app/search_results.h"
#include "ide/app/wx_utf8.h"
#include "ide/core/ide_models.h"
#include "ide/core/ide_paths.h"
#include "ide/core/ide_resources.h"

namespace ideapp {

using enum ide::CommandId;
using enum ide::StringId;
using ide::Text;

namespace {

// Carries the packed item key on a tree row. The tree owns the object and deletes it with its
// item, so nothing here frees it. Item data is read back with a plain static_cast to KeyData, so a
// row must carry this type or none.
class KeyData : public wxTreeItemData {
 public:
  explicit KeyData(uint32_t key) : key(key) {}
  uint32_t key;
};

}  // namespace

void IdeFrame::UpdateTitle() {
  // title_ is also the text of the root row, which is why OnHint calls this before RebuildTree.
  title_ = doc_ && doc_->m_bOpen ? doc_->m_strProjectName : Text(kStrUntitled);
  SetTitle(gui::ToWx(title_ + " - " + Text(kStrAppTitle)));
  if (endpoint_) endpoint_->SetTitle(Utf8(GetTitle()));
}

void IdeFrame::RememberProject(const std::string& path) {
  recent_.Add(path);
  platform::UserStore store = platform::UserStore::AtFile(settings_.ini_path);
  recent_.WriteList(store);
  ShowRecentProjects();
}

void IdeFrame::ShowRecentProjects() {
  wxMenu* file = GetMenuBar() ? GetMenuBar()->GetMenu(0) : nullptr;
  if (!file) return;
  if (recent_separator_) {
    // Destroy frees the menu item, so the pointer is cleared at once; a later call would otherwise
    // destroy it twice.
    file->Destroy(recent_separator_);
    recent_separator_ = nullptr;
  }
  // Between the project commands and Exit, with a line of their own.
  gui::ShowRecentFiles(file, kCmdRecentFile1, recent_.Size(), recent_.Entries(), 1);
  // Count minus one is the index of the last item, so the line goes just above it. An empty list
  // gets no line.
  if (!recent_.Entries().empty())
    recent_separator_ = file->InsertSeparator(file->GetMenuItemCount() - 1);
}

void IdeFrame::OpenRecentProject(size_t index) {
  if (index >= recent_.Entries().size()) return;
  // A copy, because Remove below erases the entry and opening a project may reorder the list.
  const std::string path = recent_.Entries()[index];
  if (!ide::IsExistingFile(path)) {
    // A project that is gone leaves the list, as one that cannot be read.
    Message(Text(kStrRecentGone) + "\n" + path);
    recent_.Remove(index);
    platform::UserStore store = platform::UserStore::AtFile(settings_.ini_path);
    recent_.WriteList(store);
    ShowRecentProjects();
    return;
  }
  OpenProjectFile(path);
}

// The hint is either one of the kHint values or the key of an item that was edited. A replaced
// project also empties the views and results, and passes 0 on so that no row is selected.
void IdeFrame::OnHint(uint32_t hint) {
  if (hint == ide::kHintReplaced) {
    if (view_) view_->Clear();
    if (console_) console_->Clear();
    results_->Clear();
    shown_results_ = 0;
  }
  UpdateTitle();
  RebuildTree(hint == ide::kHintReplaced ? 0 : hint);
}

// Notes the expanded sources, deletes the tree, fills it again from the document and restores the
// expansion and, for a hint that matches a row's key, the selection. Item ids from before the call
// are invalid afterwards.
void IdeFrame::RebuildTree(uint32_t hint) {
  std::set<std::string> expanded;
  std::vector<wxTreeItemId> stack;
  if (tree_->GetRootItem().IsOk()) stack.push_back(tree_->GetRootItem());
  while (!stack.empty()) {
    const wxTreeItemId id = stack.back();
    stack.pop_back();
    auto* data = static_cast<KeyData*>(tree_->GetItemData(id));
    const int type = data ? ide::ItemKeyType(data->key) : 0;
    // Expansion is remembered by row text, not by key, since positions shift when sources are
    // added, removed or moved. Two sources with the same file name therefore share one state.
    if (ide::ItemIs(type, ide::kInLinkOrder) && tree_->ItemHasChildren(id) && tree_->IsExpanded(id))
      expanded.insert(Utf8(tree_->GetItemText(id)));
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree_->GetFirstChild(id, cookie); c.IsOk();
         c = tree_->GetNextChild(id, cookie))
      stack.push_back(c);
  }
  tree_->DeleteAllItems();
  const std::vector<ide::TreeRow> rows = ide::BuildTreeRows(*doc_, title_);
  std::vector<wxTreeItemId> ids;
  wxTreeItemId select;
  for (const ide::TreeRow& r : rows) {
    // BuildTreeRows puts a parent ahead of its children, so ids[r.parent] is already filled here;
    // a negative parent marks the root.
    wxTreeItemId id = r.parent < 0
                          ? tree_->AddRoot(gui::ToWx(r.text), r.image, r.image, new KeyData(r.key))
                          : tree_->AppendItem(ids[r.parent], gui::ToWx(r.text), r.image, r.image,
                                              new KeyData(r.key));
    ids.push_back(id);
    if (hint != 0 && r.key == hint) select = id;
  }
  // Expanding waits until the rows are all in place, because an item has to have children before
  // it can be opened. The walk goes from the last row back to the root.
  for (size_t i = ids.size(); i-- > 0;) {
    // A row's image number is also its item type.
    const int type = rows[i].image;
    if ((type == ide::kItemSourceFolder || type == ide::kItemCfgFolder || type == ide::kItemRoot) ||
        (ide::ItemIs(type, ide::kInLinkOrder) && expanded.count(rows[i].text)))
      if (tree_->ItemHasChildren(ids[i])) tree_->Expand(ids[i]);
  }
  if (select.IsOk()) tree_->SelectItem(select);
}

uint32_t IdeFrame::SelectedKey() const {
  const wxTreeItemId id = tree_->GetSelection();
  if (!id.IsOk()) return ide::ItemKey(ide::kItemNone, 0, 0);
  auto* data = static_cast<KeyData*>(tree_->GetItemData(id));
  return data ? data->key : ide::ItemKey(ide::kItemNone, 0, 0);
}

// Depth-first search for the exact row text. The stack hands out the last child first, so of two
// siblings with equal text the lower one is selected.
bool IdeFrame::SelectTreeText(const std::string& text) {
  std::vector<wxTreeItemId> stack;
  if (tree_->GetRootItem().IsOk()) stack.push_back(tree_->GetRootItem());
  while (!stack.empty()) {
    const wxTreeItemId id = stack.back();
    stack.pop_back();
    if (Utf8(tree_->GetItemText(id)) == text) {
      tree_->SelectItem(id);
      return true;
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree_->GetFirstChild(id, cookie); c.IsOk();
         c = tree_->GetNextChild(id, cookie))
      stack.push_back(c);
  }
  return false;
}

// Lists the tree from top to bottom with two spaces per level and a "+" before an expanded item:
// an open item at depth 1 becomes two spaces, "+" and its text. The walk is a std::function
// because the lambda calls itself.
std::vector<std::string> IdeFrame::TreeTexts() const {
  std::vector<std::string> out;
  std::function<void(wxTreeItemId, int)> walk = [&](wxTreeItemId id, int depth) {
    out.push_back(std::string(depth * 2, ' ') + (tree_->IsExpanded(id) ? "+" : "") +
                  Utf8(tree_->GetItemText(id)));
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree_->GetFirstChild(id, cookie); c.IsOk();
         c = tree_->GetNextChild(id, cookie))
      walk(c, depth + 1);
  };
  if (tree_->GetRootItem().IsOk()) walk(tree_->GetRootItem(), 0);
  return out;
}

void IdeFrame::OnTreeMenu(wxTreeEvent& event) {
  // Menu commands work on the selection, so the clicked row has to become the selected one before
  // the menu opens.
  if (event.GetItem().IsOk()) tree_->SelectItem(event.GetItem());
  const ide::ContextMenu which = ide::ContextMenuFor(ide::ItemKeyType(SelectedKey()));
  if (which == ide::ContextMenu::kNone) return;
  // PopupMenu does not take ownership and returns once the menu is closed, so the unique_ptr keeps
  // the menu alive just long enough.
  std::unique_ptr<wxMenu> menu(gui::BuildMenu(ide::ContextMenuRows(which), gui::CurrentLanguage()));
  tree_->PopupMenu(menu.get(), event.GetPoint());
}

void IdeFrame::OnTreeBeginDrag(wxTreeEvent& event) {
  auto* data = static_cast<KeyData*>(tree_->GetItemData(event.GetItem()));
  if (!data || !ide::ItemIs(ide::ItemKeyType(data->key), ide::kInLinkOrder)) return;
  drag_key_ = data->key;
  dragging_ = true;
  // wxWidgets refuses a tree drag unless the handler allows it, so returning early above is enough
  // to forbid one.
  event.Allow();
}

void IdeFrame::OnTreeEndDrag(wxTreeEvent& event) {
  if (!dragging_) return;
  // Cleared before the early returns below, so a drop that hits nothing still ends the drag.
  dragging_ = false;
  // Half a row up, so that a drop between two rows lands after the upper one.
  wxPoint at = event.GetPoint();
  wxRect row;
  // With rows 20 pixels high, a drop at y 100 is tested at y 90. The root row supplies the height.
  if (tree_->GetRootItem().IsOk() && tree_->GetBoundingRect(tree_->GetRootItem(), row))
    at.y -= row.height / 2;
  int flags = 0;
  const wxTreeItemId target = tree_->HitTest(at, flags);
  if (!target.IsOk()) return;
  auto* data = static_cast<KeyData*>(tree_->GetItemData(target));
  if (!data) return;
  // DragMove answers with the target position first and the dragged source's position second, the
  // order MoveSource takes them in.
  if (std::optional<std::pair<int, int>> move = ide::DragMove(drag_key_, data->key))
    doc_->MoveSource(move->first, move->second);
}

void IdeFrame::DropFiles(int x, int y, const std::vector<std::string>& files) {
  if (!doc_ || !doc_->m_bOpen) return;
  int flags = 0;
  const wxTreeItemId target = tree_->HitTest(wxPoint(x, y), flags);
  uint32_t key = ide::ItemKey(ide::kItemNone, 0, 0);
  if (target.IsOk())
    if (auto* data = static_cast<KeyData*>(tree_->GetItemData(target))) key = data->key;
  // Worked out once from the row under the mouse, so the files of one drop share the same
  // position.
  const int position = ide::DropPosition(key);
  for (const std::string& f : files) doc_->AddProjectFile(ide::NormalisePath(f), position);
}

}  // namespace ideapp
