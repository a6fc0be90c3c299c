// A list box that may hold a great many rows, such as the new-watch-point
// form's symbols of a large program: filled in one call, with rows of a fixed
// height.
#pragma once

#include <wx/arrstr.h>

class wxListBox;

namespace gui {

// Replaces the rows of `list` with `items` in one call, every row as high
// as the first and the column not measured row by row: item by item, the
// toolkit measured each new row's text and walked the whole selection on
// each, so 100,000 rows took minutes.
void FillLongList(wxListBox* list, const wxArrayString& items);

}  // namespace gui
