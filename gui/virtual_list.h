// A list of very many rows, such as the new-watch-point form's symbols of
// a large program: it asks for a row's text only when it draws the row, so
// filling it is setting its row count, whatever the count. Rows are
// chosen as in a list box of extended selection (a click, Ctrl and Shift
// with the click or the arrow keys); a double click or Enter activates.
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
  bool IsRowSelected(long row) const;
  void SelectRow(long row, bool selected);

  // One row up or down, the last row staying at the bottom.
  void WheelScrollLine(bool up) override;

 protected:
  wxString OnGetItemText(long item, long column) const override;

 private:
  std::function<wxString(long)> m_text;
};

}  // namespace gui
