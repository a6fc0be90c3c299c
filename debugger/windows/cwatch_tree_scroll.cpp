// The split-column tree's scrolling and its selection keys.
#include <algorithm>

#include "debugger/windows/cwatch_tree.h"

namespace dbgwin {

// Both floors matter: a zero item height cannot divide by zero, and a client area lower than one
// row still counts as one. At 300 pixels and 18 per row, 16 rows fit.
int CSplitTree::PageRows() const { return std::max(m_nClientHeight / std::max(m_nItemHeight, 1), 1); }

void CSplitTree::SetFirstRow(int row) {
  // With 20 rows and 16 fitting, the last first row is 4; when all rows fit it is 0.
  const int last = std::max(RowCount() - PageRows(), 0);
  const int first = std::clamp(row, 0, last);
  if (first == m_nFirstVisible) return;
  m_nFirstVisible = first;
  Invalidate(true);
}

void CSplitTree::EnsureVisible(int item) {
  const std::vector<int> items = VisibleItems();
  const auto it = std::find(items.begin(), items.end(), item);
  // An item inside a collapsed branch has no row, so nothing scrolls.
  if (it == items.end()) return;
  const int row = static_cast<int>(it - items.begin());
  if (row < m_nFirstVisible) {
    SetFirstRow(row);
  } else if (row >= m_nFirstVisible + PageRows()) {
    // Puts the row last in view: row 20 with 16 fitting makes row 5 the first.
    SetFirstRow(row - PageRows() + 1);
  }
}

bool CSplitTree::MoveSelection(Move move) {
  const std::vector<int> items = VisibleItems();
  if (items.empty()) return false;
  const int count = static_cast<int>(items.size());
  const auto at = std::find(items.begin(), items.end(), m_nSelected);
  // No selection shown (none, or inside a collapsed item): the keys start
  // from the first row shown.
  const bool none = at == items.end();
  const int row = none ? std::clamp(m_nFirstVisible, 0, count - 1) : static_cast<int>(at - items.begin());
  int to = row;
  switch (move) {
    case Move::Up: to = none ? row : row - 1; break;
    case Move::Down: to = none ? row : row + 1; break;
    // A page step keeps one row of overlap, but moves at least one row.
    case Move::PageUp: to = row - std::max(PageRows() - 1, 1); break;
    case Move::PageDown: to = row + std::max(PageRows() - 1, 1); break;
    case Move::Home: to = 0; break;
    case Move::End: to = count - 1; break;
    case Move::Left:
      if (none) break;
      if (m_items[static_cast<size_t>(m_nSelected)].expanded) {
        // Expanding or collapsing makes the items copy stale, so both cases return without
        // indexing it.
        Expand(m_nSelected, false);
        return true;
      }
      if (Parent(m_nSelected) >= 0) {
        to = static_cast<int>(std::find(items.begin(), items.end(), Parent(m_nSelected)) - items.begin());
      }
      break;
    case Move::Right:
      if (none || Children(m_nSelected).empty()) break;
      if (!m_items[static_cast<size_t>(m_nSelected)].expanded) {
        Expand(m_nSelected, true);
        return true;
      }
      // Rows are in display order, so an expanded item's first child is the next row.
      to = row + 1;
      break;
  }
  to = std::clamp(to, 0, count - 1);
  // Without a shown selection, staying on the starting row still selects it.
  if (!none && to == row) return false;
  m_nSelected = items[static_cast<size_t>(to)];
  EnsureVisible(m_nSelected);
  Invalidate(true);
  return true;
}

}  // namespace dbgwin
