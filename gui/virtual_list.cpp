/*
 * Keeps no rows itself: the list control knows only a count and calls back through OnGetItemText
 * for each text it needs. Changing the count therefore needs a Refresh, so that visible rows are
 * fetched again.
 */
#include "gui/virtual_list.h"

#include <algorithm>

namespace gui {

VirtualList::VirtualList(wxWindow* parent, wxWindowID id, std::function<wxString(long)> text)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER),
      m_text(std::move(text)) {
  AppendColumn(wxString());
  // The one column is as wide as the list.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    FitColumn();
  });
}

// Column 0 must exist, so the constructor appends it before binding the size handler. The floor of
// 1 keeps out zero and the negative widths that mean autosizing.
void VirtualList::FitColumn() { SetColumnWidth(0, std::max({GetClientSize().x, m_minColumnWidth, 1})); }

void VirtualList::SetMinColumnWidth(int width) {
  if (width == m_minColumnWidth) return;
  m_minColumnWidth = width;
  FitColumn();
}

void VirtualList::SetRowCount(long count) {
  // Item -1 addresses all rows.
  SetItemState(-1, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  SetItemCount(count);
  if (count > 0) EnsureVisible(0);
  Refresh();
}

void VirtualList::GrowTo(long count) {
  if (count == GetItemCount()) return;
  SetItemCount(count);
  Refresh();
}

bool VirtualList::IsRowSelected(long row) const { return GetItemState(row, wxLIST_STATE_SELECTED) != 0; }

void VirtualList::SelectRow(long row, bool selected) {
  SetItemState(row, selected ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

void VirtualList::WheelScrollLine(bool up) {
  const long count = GetItemCount(), top = GetTopItem();
  if (count == 0 || top < 0) return;
  wxRect row;
  if (!GetItemRect(top, row) || row.height <= 0) return;
  const long rows = std::max(GetCountPerPage(), 1);
  // With 100 rows, 20 to a page, the top row stops at 80.
  const long first = std::clamp(top + (up ? -1 : 1), 0L, std::max(count - rows, 0L));
  if (first != top) ScrollList(0, static_cast<int>(first - top) * row.height);
}

wxString VirtualList::OnGetItemText(long item, long) const { return m_text ? m_text(item) : wxString(); }

}  // namespace gui
