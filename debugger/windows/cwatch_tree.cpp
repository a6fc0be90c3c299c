/*
 * Keeps a list of watched C variables and shows it as a tree with a name and a value column, next
 * to optional groups for static and automatic variables. The view holds the list as two parallel
 * arrays, variable ids and aliases, and the tree is rebuilt from them; each item's text is the key
 * that leads back to its variable. A change to the list, by CWP command or by drop, goes into the
 * arrays, then to the profile, then into a tree refill. Keys, Cut and the alias edit send command
 * lines that come back to the CWP handlers. Names and values are fetched while painting, and most
 * debugger notifications only set dirty bits that idle time works off.
 */
#include "debugger/windows/cwatch_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "debugger/command/command_text.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"
#include "debugger/command/string_table.h"
#include "debugger/core/settings/profile.h"
#include "debugger/windows/drop_data.h"
#include "debugger/windows/watch_pane.h"
#include "platform/file.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace dbgwin {

using platform::StrPrintf;

namespace {

constexpr CommandWord kWords[] = {
    {"CWP", "STATIC ON|OFF|AUTO ON|OFF|HEX|DECIMAL|WIDTH n|ADD [name [alias]]|CLEAR [ALL|n]|ALIAS [n text]|SAVE file",
     "sets the C-watch window's switches and its list of watched variables"},
};

// A C name the command line reads back as it stands (file.c:buf[3],
// *(main.c:p).next): nothing in it splits, escapes, quotes or ends a line.
bool IsPlainToken(std::string_view text) {
  // The empty test is needed because all_of answers true for an empty range.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           std::string_view("_.:[]()*-+/~").find(c) != std::string_view::npos;
  });
}

}  // namespace

// ---- the split-column tree ----

CSplitTree::CSplitTree(IWindowApp& app) : m_app(app) {
  // Painting and hit testing both place rows at multiples of this height, so they agree.
  m_nItemHeight = app.Metrics().cellHeight + 2;
}

// An item's id is its index in m_items. A deleted item keeps its slot with alive cleared, so a
// stale id is rejected here, as are -1 and ids past the end. After DeleteRoots the numbering
// starts again at 0.
bool CSplitTree::Alive(int item) const {
  return item >= 0 && static_cast<size_t>(item) < m_items.size() && m_items[static_cast<size_t>(item)].alive;
}

// The push_back may move m_items, so no reference to an item or its text may be held across this
// call.
int CSplitTree::NewItem(const std::string& text, int parent) {
  m_items.push_back({text, parent, {}, false, false, true});
  const int id = static_cast<int>(m_items.size() - 1);
  if (parent >= 0) m_items[static_cast<size_t>(parent)].children.push_back(id);
  return id;
}

// Loads the root's children at once, so its button is right from the start. Deeper levels load
// through Expand when the root's text is among the remembered expanded ones.
int CSplitTree::AddRoot(const std::string& text) {
  const int id = NewItem(text, -1);
  m_items[static_cast<size_t>(id)].filled = true;
  FillChildren(id);
  m_roots.push_back(id);
  if (IsExpanded(text)) Expand(id, true);
  return id;
}

// The child's text is its identifier followed by the parent's whole text: "ab" below "12+3"
// becomes "ab12+3". This makes the text a path that can find the item again after a refill.
int CSplitTree::AddChild(int parent, const std::string& identifier) {
  return NewItem(identifier + m_items[static_cast<size_t>(parent)].text, parent);
}

void CSplitTree::DeleteRoots() {
  m_items.clear();
  m_roots.clear();
  m_nSelected = -1;
  m_nFirstVisible = 0;
  Invalidate(true);
}

// Marks the whole subtree dead and drops the selection if it was inside; the item itself stays
// alive. The slots are not reclaimed before DeleteRoots.
void CSplitTree::DeleteChildren(int item) {
  std::vector<int> children = std::move(m_items[static_cast<size_t>(item)].children);
  m_items[static_cast<size_t>(item)].children.clear();
  for (int c : children) {
    DeleteChildren(c);
    m_items[static_cast<size_t>(c)].alive = false;
    if (m_nSelected == c) m_nSelected = -1;
  }
}

// Loads one level ahead: when an item opens, the children of each of its children are fetched, so
// painting knows which of them need a button. Children remembered as expanded open in turn, which
// recurses through Expand.
void CSplitTree::FillAhead(int item) {
  // Walks a copy of the list, since FillChildren adds items and may move the vector that owns it.
  // For the same reason `child` is not used after that call.
  for (int c : std::vector<int>(m_items[static_cast<size_t>(item)].children)) {
    Item& child = m_items[static_cast<size_t>(c)];
    if (child.filled) continue;
    child.filled = true;
    FillChildren(c);
    if (IsExpanded(m_items[static_cast<size_t>(c)].text)) Expand(c, true);
  }
}

void CSplitTree::Expand(int item, bool expand) {
  if (!Alive(item)) return;
  if (expand) {
    // Expansion is remembered by text and not by id, because a refill gives the items new ids.
    AddExpanded(m_items[static_cast<size_t>(item)].text);
    FillAhead(item);
    m_items[static_cast<size_t>(item)].expanded = true;
  } else {
    // Only this item is forgotten. Its children stay loaded with their own state, so opening it
    // again shows them as they were.
    RemoveExpanded(m_items[static_cast<size_t>(item)].text);
    m_items[static_cast<size_t>(item)].expanded = false;
  }
  Invalidate(true);
}

void CSplitTree::Toggle(int item) {
  if (Alive(item)) Expand(item, !m_items[static_cast<size_t>(item)].expanded);
}

// Enumerates an item's children anew, for instance when the automatic variables change. The new
// children have new ids, so the selection and the first visible row are noted as texts before the
// deletion and looked up again afterwards. A selected variable that no longer exists leaves
// nothing selected.
void CSplitTree::RefreshItem(int item) {
  if (!Alive(item) || !m_items[static_cast<size_t>(item)].filled) return;
  const int first = FirstVisible();
  const std::string firstText = Alive(first) ? Text(first) : std::string();
  const std::string selectedText = Alive(m_nSelected) ? Text(m_nSelected) : std::string();
  const bool wasExpanded = IsExpanded(Text(item));
  DeleteChildren(item);
  m_items[static_cast<size_t>(item)].expanded = false;
  FillChildren(item);
  if (wasExpanded) {
    FillAhead(item);
    m_items[static_cast<size_t>(item)].expanded = true;
  }
  if (!m_roots.empty()) {
    if (!selectedText.empty()) {
      const int found = FindItem(selectedText, m_roots.front());
      if (found >= 0) m_nSelected = found;
    }
    if (!firstText.empty()) {
      const int found = FindItem(firstText, m_roots.front());
      if (found >= 0) ScrollTo(found);
    }
  }
  Invalidate(false);
}

void CSplitTree::AddExpanded(const std::string& text) {
  if (!IsExpanded(text)) m_saExpanded.push_back(text);
}
void CSplitTree::RemoveExpanded(const std::string& text) {
  m_saExpanded.erase(std::remove(m_saExpanded.begin(), m_saExpanded.end(), text), m_saExpanded.end());
}
bool CSplitTree::IsExpanded(const std::string& text) const {
  return std::find(m_saExpanded.begin(), m_saExpanded.end(), text) != m_saExpanded.end();
}

// Searches depth first through `first`, its later siblings and everything loaded below them,
// collapsed items included. The first match wins; -1 when `first` is dead or nothing matches.
int CSplitTree::FindItem(const std::string& text, int first) const {
  // The siblings that follow `first`: the roots after it, or its parent's
  // children after it.
  std::vector<int> list;
  if (!Alive(first)) return -1;
  const int parent = Parent(first);
  const std::vector<int>& siblings = parent < 0 ? m_roots : Children(parent);
  auto at = std::find(siblings.begin(), siblings.end(), first);
  for (; at != siblings.end(); ++at) {
    if (Text(*at) == text) return *at;
    if (!Children(*at).empty()) {
      const int found = FindItem(text, Children(*at).front());
      if (found >= 0) return found;
    }
  }
  return -1;
}

// Lists the rows in display order, going down only into expanded items. m_nFirstVisible is an
// index into this list, so the same value can mean another item after an expand or collapse.
std::vector<int> CSplitTree::VisibleItems() const {
  std::vector<int> out;
  std::function<void(int)> walk = [&](int item) {
    out.push_back(item);
    if (m_items[static_cast<size_t>(item)].expanded)
      for (int c : Children(item)) walk(c);
  };
  for (int r : m_roots) walk(r);
  return out;
}

int32_t CSplitTree::Level(int item) const {
  int32_t level = 0;
  for (int p = Parent(item); p >= 0; p = Parent(p)) ++level;
  return level;
}

void CSplitTree::SetClientSize(int32_t width, int32_t height) {
  m_nClientWidth = width;
  m_nClientHeight = height;
}

// The stored scroll position may lie past the end after a collapse, so it is clamped for the
// answer but not changed; BuildPaint corrects the member.
int CSplitTree::FirstVisible() const {
  const std::vector<int> items = VisibleItems();
  if (items.empty()) return -1;
  return items[static_cast<size_t>(std::clamp(m_nFirstVisible, 0, static_cast<int>(items.size()) - 1))];
}

// An item below a collapsed parent is not in the list and leaves the scroll position alone.
void CSplitTree::ScrollTo(int item) {
  const std::vector<int> items = VisibleItems();
  auto it = std::find(items.begin(), items.end(), item);
  if (it != items.end()) m_nFirstVisible = static_cast<int>(it - items.begin());
}

// `row` counts from the first visible row, not from the top of the tree. With origin 0, indent 16
// and item height 18, a level 1 item on row 2 has left 32 and top 36. The right edge is measured
// from the key text, so EditAlias replaces it with the column's edge.
TreeRect CSplitTree::TextRect(int item, int row) const {
  TreeRect r;
  r.left = m_nOrigin + (Level(item) + 1) * m_nIndent;
  r.top = row * m_nItemHeight;
  r.bottom = r.top + m_nItemHeight;
  r.right = r.left + static_cast<int32_t>(Text(item).size()) * m_app.Metrics().cellWidth;
  return r;
}

// Tests only the left edge and the row's height, so a point in the value column hits the row too.
// The indent and the button area to the left give -1, which is how OnLButtonDown tells a button
// press from a text press.
int CSplitTree::ItemFromPoint(int32_t x, int32_t y, TreeRect* rect) {
  const std::vector<int> items = VisibleItems();
  for (size_t i = static_cast<size_t>(std::max(m_nFirstVisible, 0)); i < items.size(); ++i) {
    const int row = static_cast<int>(i) - m_nFirstVisible;
    TreeRect r = TextRect(items[i], row);
    if (r.top > m_nClientHeight) break;
    if (r.left < x && r.top <= y && y < r.bottom) {
      if (rect != nullptr) *rect = r;
      return items[i];
    }
  }
  return -1;
}

// Collects what the painter needs for the rows that fit the window. It is more than a query: it
// corrects m_nFirstVisible, so with 30 rows and a page of 10 a position of 25 becomes 20, and
// GetColumnText evaluates each row's variable and may close an open edit.
TreePaintPlan CSplitTree::BuildPaint() {
  TreePaintPlan plan;
  plan.origin = m_nOrigin;
  plan.splitX = m_nOrigin + m_nSplitPos;
  plan.valueLeft = plan.splitX + 4;
  const std::vector<int> items = VisibleItems();
  // A collapse or a smaller window leaves no room below the last row.
  m_nFirstVisible = std::clamp(m_nFirstVisible, 0, std::max(static_cast<int>(items.size()) - PageRows(), 0));
  const int32_t h = m_nItemHeight, n = m_nIndent;
  // Tells whether a later sibling follows, so that the connecting line has to run on below the
  // item.
  auto hasNext = [this](int item) {
    const int parent = Parent(item);
    const std::vector<int>& siblings = parent < 0 ? m_roots : Children(parent);
    return !siblings.empty() && siblings.back() != item;
  };
  for (size_t i = static_cast<size_t>(std::max(m_nFirstVisible, 0)); i < items.size(); ++i) {
    const int row = static_cast<int>(i) - m_nFirstVisible;
    if (row * h > m_nClientHeight) break;
    const int item = items[i];
    TreePaintRow r;
    r.item = item;
    r.level = Level(item);
    r.text = TextRect(item, row);
    r.hasChildren = !Children(item).empty();
    r.expanded = m_items[static_cast<size_t>(item)].expanded;
    r.hasNextSibling = hasNext(item);
    // The button's centre lies within the one-indent strip that OnLButtonDown tests: with text at
    // 32 and indent 16 it is 32 - 10 = 22, inside 16 to 31.
    r.boxX = r.text.left - (2 * n) / 3;
    r.boxY = r.text.top + h / 2;
    // Half the button's size, a third of the row height but at most 6: a height of 12 gives 4, 30
    // gives 6. Roots get a button even when they have no children.
    if (r.level == 0 || r.hasChildren) r.boxHalf = std::min(h / 3, 6);
    std::vector<int> chain;
    // For a row at level 3 the chain is parent, grandparent, root. The loop below then pushes the
    // parent's flag and the grandparent's, nearest first, and leaves the root out.
    for (int p = Parent(item); p >= 0; p = Parent(p)) chain.push_back(p);
    // chain[k] is the ancestor k + 1 levels up; level i of the row is the
    // ancestor at level L - i.
    for (int32_t k = 1; k < r.level; ++k) r.ancestorHasNext.push_back(hasNext(chain[static_cast<size_t>(k - 1)]));
    GetColumnText(item, r.name, r.value, r.level == 0);
    r.selected = item == m_nSelected;
    plan.rows.push_back(std::move(r));
  }
  return plan;
}

// The bar can be gripped two pixels to either side. When it lies at or beyond the right edge, the
// last four pixels of the window stand in for it: with width 300 and the bar at 400, x from 296
// grips it, so it can be pulled back into view.
bool CSplitTree::InSplitZone(int32_t x) const {
  const int32_t bar = m_nOrigin + m_nSplitPos;
  if (x >= bar - 2 && x <= bar + 2) return true;
  return bar >= m_nClientWidth && x >= m_nClientWidth - 4;
}

// The split bar is tested before the rows because a row's hit area runs across it. The selection
// is set before OnItemLButtonDown, since the C-watch tree takes the variable to drag from the
// selection.
void CSplitTree::OnLButtonDown(int32_t x, int32_t y) {
  m_bHasFocus = true;
  if (InSplitZone(x)) {
    m_bDragging = true;
    return;
  }
  const int item = ItemFromPoint(x, y);
  if (item >= 0) m_nSelected = item;
  if (OnItemLButtonDown(item, x, y) || item >= 0) return;
  // The control's own course: a press on a row's button, left of its
  // text, toggles that row's item.
  const std::vector<int> items = VisibleItems();
  for (size_t i = static_cast<size_t>(std::max(m_nFirstVisible, 0)); i < items.size(); ++i) {
    const TreeRect r = TextRect(items[i], static_cast<int>(i) - m_nFirstVisible);
    if (r.top > m_nClientHeight) break;
    if (y < r.top || y >= r.bottom) continue;
    if (x < r.left && x >= r.left - m_nIndent) Toggle(items[i]);
    return;
  }
}

// Positions outside the window are ignored, so the bar stays at the last one inside. The split is
// stored relative to the origin: x 150 with origin -20 gives 170.
void CSplitTree::OnMouseMove(int32_t x, int32_t) {
  if (!m_bDragging || x < 0 || x >= m_nClientWidth) return;
  m_nSplitPos = x - m_nOrigin;
  Invalidate(true);
}

// A release outside the control ends the drag and keeps the position of the last accepted move.
void CSplitTree::OnLButtonUp(int32_t x, int32_t, bool inside) {
  if (!m_bDragging) return;
  m_bDragging = false;
  if (inside) {
    m_nSplitPos = x - m_nOrigin;
    Invalidate(true);
  }
}

// Selects the row first, because the context menu is chosen by the selection.
void CSplitTree::OnRButtonDown(int32_t x, int32_t y) {
  const int item = ItemFromPoint(x, y);
  if (item >= 0) m_nSelected = item;
  OnItemRButtonDown(item, x, y);
}

// ---- the C-watch tree ----

CTreeWch::CTreeWch(IWindowApp& app, CViewCwh& view, ICWatchProgram& program)
    : CSplitTree(app), m_view(view), m_program(program) {}

// Cuts the watch entry's number off: "12+3" gives "12". A text without a plus comes back whole,
// since substr accepts npos as its length.
std::string CTreeWch::VarIdOf(const std::string& text) { return text.substr(0, text.find('+')); }

void CTreeWch::FillChildren(int item) {
  const std::string text = Text(item);
  // Children are named after the whole parent text, so the "+n" of a watch
  // entry keeps two entries of one variable apart.
  std::vector<std::string> children;
  // The children are gathered first and added afterwards, so the tree does not change while the
  // program is still enumerating.
  m_program.EnumVar(VarIdOf(text), [&](const std::string& child) {
    children.push_back(child);
    return 1;
  });
  for (const std::string& child : children) AddChild(item, child);
}

// Builds the roots from the view's switches and list. The groups have the fixed texts "%" and "&";
// a watch entry is its id, a plus and its index in hexadecimal, so entry 10 with id "12" becomes
// "12+A". A hidden group's handle is -1, which Alive rejects.
void CTreeWch::Refill() {
  DeleteRoots();
  m_hStatic = m_view.m_bStatic > 0 ? AddRoot("%") : -1;
  m_hAuto = m_view.m_bAuto > 0 ? AddRoot("&") : -1;
  for (size_t i = 0; i < m_view.m_saCwp.size(); ++i) AddRoot(m_view.m_saCwp[i] + StrPrintf("+%X", static_cast<unsigned>(i)));
}

void CTreeWch::GetColumnText(int item, std::string& name, std::string& value, bool isRoot) {
  // A repaint closes an open edit unless m_bEditing is set. OnIdle clears that flag, so the edit
  // survives the paints up to the next idle pass.
  if (!m_bEditing) HideEdits();
  const std::string& text = Text(item);
  value.clear();
  if (text == "%") {
    name = "Static";
    return;
  }
  if (text == "&") {
    name = "Auto";
    return;
  }
  const size_t plus = text.find('+');
  name.clear();
  // Children carry the same "+n" as their root, so without the isRoot test they would all show the
  // root's alias.
  if (isRoot && plus != std::string::npos) {
    const size_t index = std::strtoul(text.c_str() + plus + 1, nullptr, 16);
    if (index < m_view.m_saAlias.size() && !m_view.m_saAlias[index].empty()) name = m_view.m_saAlias[index];
  }
  const std::string id = VarIdOf(text);
  const bool hex = m_view.m_bHex != 0;
  if (name.empty()) name = m_program.GetVarName(id, hex, isRoot);
  // The result is dropped on purpose: it takes away a mark left by an earlier evaluation, so the
  // call after VarValue speaks for this value alone.
  m_program.TakeValueNotCurrent();
  m_program.VarValue(id, hex, value, 0, nullptr);
  // A value that is not current keeps its length but shows stars: "1234" becomes "****".
  if (m_program.TakeValueNotCurrent()) value.assign(value.size(), '*');
}

// Answers 2 for a watch entry itself, 1 for a variable below an entry or a group, and 0 for a
// group head or no selection. With "12+3" as a root the result is 2 with id "12" and index 3; its
// child "ab12+3" gives 1 with id "ab12" and the same index. Variables of the groups have index -1.
int CTreeWch::GetSelection(std::string& varId, int& index) {
  varId.clear();
  index = -1;
  if (!Alive(m_nSelected)) return 0;
  const std::string& text = Text(m_nSelected);
  const size_t plus = text.find('+');
  if (plus != std::string::npos) {
    varId = text.substr(0, plus);
    index = static_cast<int>(std::strtoul(text.c_str() + plus + 1, nullptr, 16));
    return Parent(m_nSelected) < 0 ? 2 : 1;
  }
  // The search starts at the second character because a group's variable has its identifier before
  // the marker, while the group heads are the marker alone.
  if (text.size() > 1 && text.find_first_of("%&", 1) != std::string::npos) {
    varId = text;
    return 1;
  }
  return 0;
}

// Bit 1 of m_dirty asks for a repaint with fresh values, bit 2 for a new enumeration of the
// automatic variables. Collecting them for OnIdle lets a burst of notifications cost one refresh.
void CTreeWch::OnNotify(int code) {
  switch (code) {
    case ZN_PROGRAM_LOADED:
      m_saExpanded = {"&"};
      Refill();
      break;
    case ZN_MEMORY_RELOADED:
    case ZN_REGISTERS_CHANGED:
    case ZN_MEMORY_CHANGED: m_dirty |= 1; break;
    case ZN_TARGET_STATE:
    case ZN_STOPPED:
    case ZN_RUNNING:
    case ZN_RESET:
    case ZN_SHOW_ADDRESS:
    case ZN_SHOW_IN_CODE: m_dirty |= 3; break;
    default: break;
  }
}

// Answering true asks for further idle passes. Pending work waits until the fifth count, so quick
// stepping does not rebuild the tree each time; the bits stay set meanwhile.
bool CTreeWch::OnIdle(int count) {
  // While the target runs no notification need announce a changed value, so each idle pass
  // repaints.
  if (m_app.TargetRunning()) Invalidate(false);
  m_bEditing = false;
  if (m_dirty == 0) return false;
  if (count < 5) return true;
  // With the automatic group hidden the request can lapse, since Refill enumerates the group anew
  // when it is switched on.
  if ((m_dirty & 2) != 0 && m_view.m_bAuto > 0) {
    if (!Alive(m_hAuto)) return true;
    RefreshItem(m_hAuto);
  }
  if ((m_dirty & 1) != 0) Invalidate(true);
  m_dirty = 0;
  return false;
}

// The commands name no variable: OnCwpListWord reads the selection again when they arrive. Delete
// applies to whole watch entries only, as a variable inside one cannot be removed by itself.
void CTreeWch::OnKey(Key key) {
  std::string id;
  int index = 0;
  const int kind = GetSelection(id, index);
  if ((key == Key::Enter || key == Key::Insert) && kind != 0) m_app.ExecuteCommand("@cwp add");
  if (key == Key::Delete && kind == 2) m_app.ExecuteCommand("@cwp clear");
}

bool CTreeWch::OnItemLButtonDown(int item, int32_t x, int32_t y) {
  HideEdits();
  // Must come before GetSelection: a press beside the rows leaves the old selection in place, and
  // that variable would be dragged.
  if (item < 0) return false;
  std::string id;
  int index = 0;
  if (GetSelection(id, index) == 0) return false;
  const FontMetrics& m = m_app.Metrics();
  CDropData drag(x, y, m.dragX, m.dragY, m.cellWidth, m.cellHeight);
  drag.m_variable = id;
  drag.m_present = DDF_VARIABLE;
  drag.m_wanted = DDF_DEFAULT_WANTED;
  m_app.BeginDrag(drag);
  return true;
}

// Left of the split bar a double-click toggles the row. Right of it the value is opened for
// editing, or with Shift and Control the log of its evaluation is printed.
void CTreeWch::OnLButtonDblClk(int32_t x, int32_t y, bool shift, bool control) {
  TreeRect rect;
  if (x <= m_nOrigin + m_nSplitPos) {
    const int item = ItemFromPoint(x, y, &rect);
    if (item >= 0) Toggle(item);
    return;
  }
  const int item = ItemFromPoint(x, y, &rect);
  if (item < 0 || m_nOrigin + m_nSplitPos + 2 >= m_nClientWidth) return;
  const std::string id = VarIdOf(Text(item));
  if (shift && control) {
    std::string text, log;
    m_program.VarValue(id, true, text, 0, &log);
    m_program.Print(log);
    return;
  }
  if (m_valueEdit.shown) return;
  std::string value;
  // This read supplies the edit's starting text, and a variable that cannot be evaluated gets no
  // edit.
  if (!m_program.VarValue(id, m_view.m_bHex != 0, value, 0, nullptr)) return;
  // Set before the next paint, which would otherwise hide the edit. The id and the number base are
  // kept with it, so OnEditEnter writes to the same variable in the base the text was shown in,
  // whatever is selected by then.
  m_bEditing = true;
  m_valueEdit = {true, value, {m_nOrigin + m_nSplitPos + 2, rect.top, m_nClientWidth, rect.bottom}, id,
                 m_view.m_bHex != 0, -1};
}

// Recognises a double-click as two presses close in time and place. Taking the pair clears the
// pending flag, so a third quick press starts a new pair.
bool CTreeWch::OnCanvasPress(int32_t x, int32_t y, bool shift, bool control, int64_t nowMs) {
  if (m_bPressPending && nowMs - m_lastPressMs < kDoubleClickMs &&
      std::abs(x - m_lastPressX) <= kDoubleClickSlop &&
      std::abs(y - m_lastPressY) <= kDoubleClickSlop) {
    m_bPressPending = false;
    OnLButtonDblClk(x, y, shift, control);
    return true;
  }
  m_bPressPending = true;
  m_lastPressMs = nowMs;
  m_lastPressX = x;
  m_lastPressY = y;
  return false;
}

// A press in the value column only selects the row and starts no drag. Other presses take the
// tree's usual course, and the answer tells whether the split bar is now being dragged.
bool CTreeWch::OnCanvasLButtonDown(int32_t x, int32_t y) {
  if (x > m_nOrigin + m_nSplitPos + 2 && !InSplitZone(x)) {
    HideEdits();
    const int item = ItemFromPoint(x, y);
    if (item >= 0) Select(item);
    m_bHasFocus = true;
    return false;
  }
  OnLButtonDown(x, y);
  return m_bDragging;
}

// Works only while a press is still pending, so one double-click toggles a row once, whether
// OnCanvasPress or the toolkit recognised it.
bool CTreeWch::OnCanvasDblClk(int32_t x, int32_t y, bool shift, bool control) {
  if (!m_bPressPending) return false;  // the pair was taken at its second press
  m_bPressPending = false;
  OnLButtonDblClk(x, y, shift, control);
  return true;
}

// Opens an edit over the name column for a selected watch entry, ending two pixels before the
// split bar. Nothing opens when the column is too narrow.
void CTreeWch::EditAlias() {
  std::string id;
  int index = 0;
  if (GetSelection(id, index) != 2 || index < 0 || static_cast<size_t>(index) >= m_view.m_saCwp.size()) return;
  if (Parent(m_nSelected) >= 0 || m_aliasEdit.shown) return;
  const std::vector<int> items = VisibleItems();
  const auto at = std::find(items.begin(), items.end(), m_nSelected);
  if (at == items.end()) return;
  TreeRect rect = TextRect(m_nSelected, static_cast<int>(at - items.begin()) - m_nFirstVisible);
  rect.right = m_nOrigin + m_nSplitPos - 2;
  if (rect.Empty()) return;
  m_bEditing = true;
  const std::string alias = static_cast<size_t>(index) < m_view.m_saAlias.size() ? m_view.m_saAlias[static_cast<size_t>(index)] : "";
  m_aliasEdit = {true, alias, rect, {}, false, index};
}

void CTreeWch::HideEdits() {
  m_valueEdit.shown = false;
  m_aliasEdit.shown = false;
}

// An alias goes out as a command, so the CWP handler stores and saves it; the command counts from
// 1, so entry 0 is sent as "ALIAS 1". A value is written straight to the program. Either edit
// closes afterwards, even when the text was refused with a beep.
void CTreeWch::OnEditEnter() {
  if (m_aliasEdit.shown) {
    const std::string text(platform::TrimSpaces(m_aliasEdit.text));
    std::string token;
    // The alias is typed text: it travels as one quoted token.
    if (QuoteCommandToken(text, token))
      m_app.ExecuteCommand(StrPrintf("@CWP ALIAS %u ", static_cast<unsigned>(m_aliasEdit.index + 1)) + token);
    else
      m_program.Beep();
  } else if (m_valueEdit.shown) {
    std::string text(platform::TrimSpaces(m_valueEdit.text));
    if (!m_program.VarValue(m_valueEdit.varId, m_valueEdit.hex, text, 1, nullptr)) m_program.Beep();
    // Repaints after a refusal too, so the row shows what the variable really holds.
    Invalidate(true);
  }
  HideEdits();
}

// ---- the view ----

CViewCwh::CViewCwh(IWindowApp& app, ICWatchProgram& program)
    : CViewBas(app),
      m_checkAuto(app, &m_bAuto),
      m_checkStatic(app, &m_bStatic),
      m_checkHex(app, &m_bHex),
      m_program(program),
      m_tree(app, *this, program) {}

std::span<const CommandWord> CViewCwh::Words() { return kWords; }

// Null without a host, so callers test it before use.
CProfile* CViewCwh::Profile() { return m_pHost != nullptr ? m_pHost->DefaultProfile() : nullptr; }
std::string CViewCwh::Title() { return m_pHost != nullptr ? m_pHost->DocumentTitle() : std::string(); }

void CViewCwh::RefreshControls() { m_tree.Refill(); }

// The alias list is padded before either push, so the new alias lands at its id's index: with 3
// ids and 1 alias it grows to 3 first, then both have 4.
void CViewCwh::Append(const std::string& varId, const std::string& alias) {
  m_saAlias.resize(m_saCwp.size());
  m_saCwp.push_back(varId);
  m_saAlias.push_back(alias);
}

// Stores full names and not ids, so that RestoreWatchList can look the variables up again in a
// newly loaded program.
void CViewCwh::SaveWatchList() {
  std::vector<std::string> names;
  for (const std::string& id : m_saCwp) names.push_back(m_program.GetVarName(id, false, true));
  m_saAlias.resize(m_saCwp.size());
  CProfile* profile = Profile();
  if (profile == nullptr) return;
  profile->SetApProfileStringArray(Title() + "=WatchPoint", names);
  profile->SetApProfileStringArray(Title() + "=WpAlias", m_saAlias);
}

// The level decides what a load does to the list: 0 or less empties it here and leaves the stored
// one, 1 and 2 erase the stored one too, and 3 or more restores it. A name the program does not
// know is dropped together with its alias.
void CViewCwh::RestoreWatchList(intptr_t level) {
  m_saCwp.clear();
  m_saAlias.clear();
  CProfile* profile = Profile();
  if (level <= 0 || profile == nullptr) return;
  if (level <= 2) {
    profile->SetApProfileStringArray(Title() + "=WatchPoint", {});
    profile->SetApProfileStringArray(Title() + "=WpAlias", {});
    return;
  }
  std::vector<std::string> names, aliases;
  profile->GetApProfileStringArray(Title() + "=WatchPoint", names);
  profile->GetApProfileStringArray(Title() + "=WpAlias", aliases);
  // The stored lists may differ in length; padding makes aliases[i] valid for each name.
  aliases.resize(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    std::string id;
    if (m_program.GetIdFromFullName(names[i], id)) Append(id, aliases[i]);
  }
  m_saAlias.resize(m_saCwp.size());
}

// Any match of the CWP word takes the line, as more words follow it, while CANCEL must be the
// whole line. 1 means handled, 0 not handled or failed.
int CViewCwh::OnCommand(CDialogCommand& command) {
  if (command.Match(0, "CWP") != 0) return OnCwpCommand(command);
  if (command.Match(0, "CANCEL") == -1) {
    // Taken whether or not an edit was open, as the window always did; a
    // batch file then is not ended by CANCEL while this window is open.
    m_tree.HideEdits();
    m_tree.m_bEditing = false;
    return 1;
  }
  return 0;
}

namespace {

// A CWP line that is the pattern after the CWP word, whole.
template <typename... Out>
bool CwpWhole(CDialogCommand& command, const char* pattern, Out*... out) {
  return command.Match(1, pattern, out...) == -1;
}

}  // namespace

// Closing step of the commands that change the list. Its 1 is the handlers' success result.
int CViewCwh::ListChanged() {
  SaveWatchList();
  RefreshControls();
  return 1;
}

// Three answers: nullopt when the line is none of these words, so that the next group is tried; 1
// when done; 0 when the line is refused.
std::optional<int> CViewCwh::OnCwpDisplayWord(CDialogCommand& command) {
  auto whole = [&](const char* pattern, auto*... out) { return CwpWhole(command, pattern, out...); };
  if (whole("STATIC ON") || whole("STATIC OFF")) {
    // Token 2 is the ON or OFF after CWP and STATIC, compared in upper case because the line may
    // be typed in either.
    m_bStatic = platform::ToUpperAscii(command.m_astrTokens[2]) == "ON" ? 1 : 0;
    RefreshControls();
    return 1;
  }
  if (whole("AUTO ON") || whole("AUTO OFF")) {
    m_bAuto = platform::ToUpperAscii(command.m_astrTokens[2]) == "ON" ? 1 : 0;
    RefreshControls();
    return 1;
  }
  if (whole("HEX") || whole("DECIMAL")) {
    m_bHex = whole("HEX") ? 1 : 0;
    // Values are formatted while painting, so a new number base needs a repaint but no refill.
    m_tree.m_nErasures++;
    return 1;
  }
  int32_t n = 0;
  if (whole("WIDTH %n", &n)) {
    if (n >= 0) {
      m_tree.m_nSplitPos = n;
      m_tree.m_nErasures++;
      return 1;
    }
    // No later pattern takes a negative width: the line is no CWP line at
    // all, and is reported as an invalid command line.
    command.m_nErrorCode = kStrInvalidCommand;
    command.m_strErrorParam.clear();
    return 0;
  }
  return std::nullopt;
}

std::optional<int> CViewCwh::OnCwpListWord(CDialogCommand& command) {
  auto whole = [&](const char* pattern, auto*... out) { return CwpWhole(command, pattern, out...); };
  int32_t n = 0;
  std::string id, name, alias;
  int index = 0;
  if (whole("ADD")) {
    // A selected inner variable can be added too and becomes an entry of its own.
    if (m_tree.GetSelection(id, index) == 0) return 0;
    Append(id, "");
    return ListChanged();
  }
  if (whole("ADD %s", &name) || whole("ADD %s %s", &name, &alias)) {
    // The full name is tried first, then the plain variable name. Parameter 2 is the name,
    // counting CWP as 0.
    if (!m_program.GetIdFromFullName(name, id) && !m_program.GetIdFromVarName(name, id)) {
      command.SetParamError(2);
      return 0;
    }
    Append(id, alias);
    return ListChanged();
  }
  if (whole("CLEAR ALL")) {
    m_saCwp.clear();
    m_saAlias.clear();
    return ListChanged();
  }
  if (whole("CLEAR %n", &n)) {
    // The command counts from 1: with three entries, 3 removes index 2, while 0 and 4 are refused.
    if (n < 1 || static_cast<size_t>(n) > m_saCwp.size()) {
      command.SetParamError(2);
      return 0;
    }
    // The aliases must be as many as the ids before both erase calls, or the second could point
    // past the end.
    m_saAlias.resize(m_saCwp.size());
    m_saCwp.erase(m_saCwp.begin() + (n - 1));
    m_saAlias.erase(m_saAlias.begin() + (n - 1));
    return ListChanged();
  }
  if (whole("CLEAR")) {
    if (m_tree.GetSelection(id, index) != 2 || index < 0 || static_cast<size_t>(index) >= m_saCwp.size()) return 0;
    m_saAlias.resize(m_saCwp.size());
    m_saCwp.erase(m_saCwp.begin() + index);
    m_saAlias.erase(m_saAlias.begin() + index);
    return ListChanged();
  }
  if (whole("ALIAS")) {
    m_tree.EditAlias();
    return 1;
  }
  if (whole("ALIAS %n %s", &n, &alias)) {
    if (n < 1 || static_cast<size_t>(n) > m_saAlias.size()) {
      command.SetParamError(2);
      return 0;
    }
    m_saAlias[static_cast<size_t>(n - 1)] = alias;
    return ListChanged();
  }
  return std::nullopt;
}

// Tries the display words, then the list words; SAVE is what remains, and any other line answers
// 0.
int CViewCwh::OnCwpCommand(CDialogCommand& command) {
  if (const std::optional<int> result = OnCwpDisplayWord(command)) return *result;
  if (const std::optional<int> result = OnCwpListWord(command)) return *result;
  auto whole = [&](const char* pattern, auto*... out) { return CwpWhole(command, pattern, out...); };
  command.m_strDefaultExt = "cmd";
  command.m_strFilter = "Batch files (*.cmd)|*.cmd|All Files (*.*)|*.*||";
  std::string path;
  if (whole("SAVE %G", &path)) {
    if (!WriteBatch(path)) {
      command.m_nErrorCode = kStrFileWriteError;
      command.m_strErrorParam = path;
      return 0;
    }
    return 1;
  }
  return 0;
}

// The file starts by clearing the list, so running it replaces the current entries. An entry whose
// name cannot be quoted is left out, whereas an alias that cannot be quoted is omitted and its
// entry stays.
bool CViewCwh::WriteBatch(const std::string& path) {
  std::string out = "CWP clear all\r\n";
  m_saAlias.resize(m_saCwp.size());
  for (size_t i = 0; i < m_saCwp.size(); ++i) {
    // A name is written as it stands when it is one plain token; any other
    // name, and every alias, travels quoted, so the batch replays them
    // exactly and runs nothing else.
    std::string name = m_program.GetVarName(m_saCwp[i], false, true), alias;
    if (!IsPlainToken(name) && !QuoteCommandToken(name, name)) continue;
    out += "CWP add " + name;
    if (!m_saAlias[i].empty() && QuoteCommandToken(m_saAlias[i], alias)) out += " " + alias;
    out += "\r\n";
  }
  return platform::AtomicWriteFile(path, out);
}

// The tree comes first: on a program load it resets the remembered expansion to the automatic
// group. The list is restored after that, and the second refill builds the tree from it.
void CViewCwh::OnNotify(int code, intptr_t lParam) {
  CViewBas::OnNotify(code, lParam);
  m_tree.OnNotify(code);
  if (code == ZN_PROGRAM_LOADED) {
    RestoreWatchList(lParam);
    m_tree.Refill();
  }
}

// The single bar makes both sides run; with a logical or, the tree would miss its idle pass
// whenever the base class wants more.
int CViewCwh::OnIdle(int count) { return CViewBas::OnIdle(count) | (m_tree.OnIdle(count) ? 1 : 0); }

// Values missing from the profile leave the current settings as they are. The list and the
// expanded texts must be in place before RefreshControls, which builds the tree from them.
void CViewCwh::LoadState(const std::string& prefix, CProfile& profile) {
  int32_t config[3];
  if (profile.GetProfile(prefix + "=ConfigInfo", config, sizeof config) >= 0) {
    m_bStatic = config[0];
    m_bAuto = config[1];
    m_bHex = config[2];
  }
  int32_t split = 0;
  if (profile.GetProfile(prefix + "=TreeSplitPos", &split, sizeof split) >= 0) m_tree.m_nSplitPos = split;
  m_saCwp.clear();
  m_saAlias.clear();
  m_tree.m_saExpanded.clear();
  std::string id;
  // The stored ids belong to one program, so they are taken back only if its identity matches the
  // program now loaded.
  if (m_program.ProgramId(id) && StoredIdentityIs(profile, prefix + "TreeFileId", id)) {
    profile.GetProfileStringArray(prefix + "Cwp", m_saCwp);
    profile.GetProfileStringArray(prefix + "Alias", m_saAlias);
    m_saAlias.resize(m_saCwp.size());
    profile.GetProfileStringArray(prefix + "TreeExpand", m_tree.m_saExpanded);
  } else {
    // Nothing stored for the program on show: the tree opens as after its
    // load, with only the automatic group expanded.
    m_tree.m_saExpanded = {"&"};
  }
  RefreshControls();
}

// Unlike SaveWatchList this stores the raw ids, hence the program's identity beside them. With no
// program loaded the stored list is not touched.
void CViewCwh::SaveState(const std::string& prefix, CProfile& profile) {
  const int32_t config[3] = {m_bStatic, m_bAuto, m_bHex};
  profile.SetProfile(prefix + "=ConfigInfo", config, sizeof config);
  profile.SetProfile(prefix + "=TreeSplitPos", &m_tree.m_nSplitPos, sizeof m_tree.m_nSplitPos);
  std::string id;
  if (m_program.ProgramId(id)) {
    // The added 1 stores the terminating zero as well.
    profile.SetProfile(prefix + "TreeFileId", id.c_str(), id.size() + 1);
    m_saAlias.resize(m_saCwp.size());
    profile.SetProfileStringArray(prefix + "Cwp", m_saCwp);
    profile.SetProfileStringArray(prefix + "Alias", m_saAlias);
    profile.SetProfileStringArray(prefix + "TreeExpand", m_tree.m_saExpanded);
  }
}

uint32_t CViewCwh::CanDropAt(int32_t, int32_t) { return DDF_VARID; }

// The same variable may be dropped twice, as the index in the root's text keeps the entries apart.
void CViewCwh::DropAt(int32_t, int32_t, const CDropData& item) {
  if (!item.Has(DDF_VARID)) return;
  Append(item.m_variable, "");
  SaveWatchList();
  m_tree.Refill();
}

bool CViewCwh::CanCut() {
  std::string id;
  int index = 0;
  return m_tree.GetSelection(id, index) == 2;
}

// The id is copied before the command runs, because clearing the entry refills the tree and loses
// the selection.
void CViewCwh::Cut() {
  std::string id;
  int index = 0;
  if (m_tree.GetSelection(id, index) != 2) return;
  m_app.ExecuteCommand(StrPrintf("@cwp clear %d", index + 1));
  CDropData item;
  item.m_variable = id;
  item.m_present = DDF_VARID;
  item.m_wanted = DDF_DEFAULT_WANTED;
  m_app.CopyDropDataToClipboard(item);
}

bool CViewCwh::CanCopy() {
  std::string id;
  int index = 0;
  return m_tree.GetSelection(id, index) != 0;
}

void CViewCwh::Copy() {
  std::string id;
  int index = 0;
  if (m_tree.GetSelection(id, index) == 0) return;
  CDropData item;
  item.m_variable = id;
  item.m_present = DDF_VARID;
  item.m_wanted = DDF_DEFAULT_WANTED;
  m_app.CopyDropDataToClipboard(item);
}

uint32_t CViewCwh::CanPaste() { return DDF_VARID; }

// The point has no meaning here, since DropAt appends at the end wherever the drop lands. A
// clipboard item without a variable id changes nothing.
void CViewCwh::Paste() { DropAt(0, 0, m_app.ClipboardItem()); }

// The point only decides whether a row was hit; which menu opens depends on the selection, so
// OnRButtonDown has to select the row first. Group heads get the same menu as empty space.
int CViewCwh::GetContextMenuId(int32_t x, int32_t y) {
  std::string id;
  int index = 0;
  // The point comes in view coordinates; the tree sits below the switches.
  int32_t x0 = 0, y0 = 0, w = 0, h = 0;
  if (m_pHost != nullptr && m_pHost->PaneRect(x0, y0, w, h)) {
    x -= x0;
    y -= y0;
  }
  if (m_tree.ItemFromPoint(x, y) >= 0) {
    const int kind = m_tree.GetSelection(id, index);
    if (kind == 1) return 4130;
    if (kind == 2) return 4131;
  }
  return 4100;
}

}  // namespace dbgwin
