// The search pane's results window: the lines a search in project files
// found ("file(line):text") and its completion line, or the prompt shown
// before the first search. It is a list that asks for the texts of the rows
// it shows only: a search of a large project lists tens of thousands of
// lines, and a text window laid out every one of them as it came, several
// seconds after the search itself had ended. The rows are read from the
// top, which stays in view as they come.
#pragma once

#include <wx/font.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/virtual_list.h"

namespace ideapp {

class SearchResults : public gui::VirtualList {
 public:
  SearchResults(wxWindow* parent, wxWindowID id, const wxFont& font);

  // Shows `text`, its lines separated by "\n", in place of any rows.
  void ShowText(const std::string& text);
  void Clear();
  // Adds lines[from] on as rows at the end, each a line of the window.
  void Append(const std::vector<std::string>& lines, size_t from);

  long Rows() const { return static_cast<long>(rows_.size()); }
  // A row's text as it was given; nothing beyond the last row.
  std::optional<std::string> Row(long row) const;
  // The window's text: its rows, each ended by "\n" once results are shown.
  std::string Text() const;
  // The row at a point of the list (client coordinates), or -1.
  long RowAt(const wxPoint& point) const;

  // The chosen rows' texts as shown, each ended by a line break, go to the
  // clipboard (Ctrl+C in the window does this too); nothing chosen, nothing
  // changes there.
  void CopySelection();
  // The window or its rows have the keyboard focus.
  bool HasKeyboard() const;

  // A double click on a row runs this with the row; the list's own
  // double-click handling does not run.
  void OnDoubleClick(std::function<void(long row)> handler) { double_click_ = std::move(handler); }

 private:
  wxString RowText(long row) const;
  // Widens the column for the rows from `first` on where one is wider.
  void FitWidest(size_t first);

  std::vector<std::string> rows_;
  bool line_ends_ = true;  // false while the prompt, which ends without one, is shown
  int widest_ = 0;         // pixels of the widest row so far
  size_t widest_columns_ = 0;
  std::function<void(long)> double_click_;
};

}  // namespace ideapp
