// A list of very many rows, such as the new-watch-point form's symbols of a
// large program or the IDE's search results: it asks for a row's text only
// when it draws the row, so filling it is setting its row count, whatever the
// count. Rows added at the end leave the view where it is. Rows are chosen as
// in a list box of extended selection (a click, Ctrl and Shift with the click
// or the arrow keys); a double click or Enter activates.
#pragma once

#include <wx/listctrl.h>

#include <functional>

#include "gui/app_shell.h"

namespace gui {

class VirtualList : public wxListCtrl, public IWheelScrollable {
 public:
  VirtualList(wxWindow* parent, wxWindowID id, std::function<wxString(long row)> text);

  // New rows: their texts are asked for again, nothing is selected and
  // the first row is at the top.
  void SetRowCount(long count);
  // Rows added at the end: the rows shown and the selection stay.
  void GrowTo(long count);
  // The column is at least this wide, so that rows wider than the list can
  // be scrolled to; otherwise it is as wide as the list.
  void SetMinColumnWidth(int width);
  bool IsRowSelected(long row) const;
  void SelectRow(long row, bool selected);

  // One row up or down, the last row staying at the bottom.
  void WheelScrollLine(bool up) override;

 protected:
  wxString OnGetItemText(long item, long column) const override;

 private:
  void FitColumn();

  std::function<wxString(long)> m_text;
  int m_minColumnWidth = 0;
};

}  // namespace gui
