#include "ide/app/search_results.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <algorithm>

#include "ide/app/console_view.h"

namespace ideapp {
namespace {

// Room beside the widest row's text: the list's own margins.
constexpr int kRowMargin = 16;

// How many character cells a line takes in a fixed-pitch face: a tab goes
// on to the next multiple of 8; continuation bytes of UTF-8 take none.
size_t Columns(const std::string& line) {
  size_t n = 0;
  for (const char c : line) {
    if (c == '\t') n = (n / 8 + 1) * 8;
    else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

SearchResults::SearchResults(wxWindow* parent, wxWindowID id, const wxFont& font)
    : gui::VirtualList(parent, id, [this](long row) { return RowText(row); }) {
  SetFont(font);
  // The double click is the window's own: the row under the pointer opens,
  // and nothing else happens (the list would also activate it). The mouse
  // goes to the list's rows window, its child.
  for (wxWindow* child : GetChildren()) {
    if (static_cast<void*>(child) != static_cast<void*>(m_mainWin)) continue;
    child->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
      const long row = RowAt(e.GetPosition());
      if (row >= 0 && double_click_) double_click_(row);
    });
  }
  // The rows are read-only text a user copies from, as from the build output.
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.GetModifiers() == wxMOD_CONTROL && (e.GetKeyCode() == 'C' || e.GetKeyCode() == WXK_INSERT)) {
      CopySelection();
      return;
    }
    e.Skip();
  });
}

void SearchResults::CopySelection() {
  wxString text;
  for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
       row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    text += RowText(row) + "\n";
  }
  if (text.empty() || !wxTheClipboard->Open()) return;
  wxTheClipboard->SetData(new wxTextDataObject(text));
  wxTheClipboard->Close();
}

bool SearchResults::HasKeyboard() const { return IsDescendant(wxWindow::FindFocus()); }

void SearchResults::ShowText(const std::string& text) {
  rows_.clear();
  for (size_t start = 0;;) {
    const size_t nl = text.find('\n', start);
    rows_.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  line_ends_ = false;
  widest_ = 0;
  widest_columns_ = 0;
  FitWidest(0);
  SetRowCount(Rows());
}

void SearchResults::Clear() {
  rows_.clear();
  line_ends_ = true;
  widest_ = 0;
  widest_columns_ = 0;
  SetMinColumnWidth(0);
  SetRowCount(0);
}

void SearchResults::Append(const std::vector<std::string>& lines, size_t from) {
  from = std::min(from, lines.size());
  const size_t first = rows_.size();
  rows_.insert(rows_.end(), lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
  FitWidest(first);
  GrowTo(Rows());
}

void SearchResults::FitWidest(size_t first) {
  // The column is as wide as the widest row, so that long rows can be
  // scrolled to as in a text window; in a fixed-pitch face the row with
  // the most character cells is the one to measure.
  size_t widest = rows_.size(), columns = widest_columns_;
  for (size_t i = first; i < rows_.size(); ++i) {
    const size_t c = Columns(rows_[i]);
    if (c > columns) columns = c, widest = i;
  }
  if (widest == rows_.size()) return;
  widest_columns_ = columns;
  widest_ = std::max(widest_, GetTextExtent(RowText(static_cast<long>(widest))).x);
  SetMinColumnWidth(widest_ + kRowMargin);
}

std::optional<std::string> SearchResults::Row(long row) const {
  if (row < 0 || row >= Rows()) return std::nullopt;
  return rows_[static_cast<size_t>(row)];
}

std::string SearchResults::Text() const {
  std::string out;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (i > 0 && !line_ends_) out += '\n';
    out += rows_[i];
    if (line_ends_) out += '\n';
  }
  return out;
}

long SearchResults::RowAt(const wxPoint& point) const {
  int flags = 0;
  const long row = HitTest(point, flags);
  return row >= 0 && row < Rows() ? row : -1;
}

wxString SearchResults::RowText(long row) const {
  return row >= 0 && row < Rows() ? Displayable(rows_[static_cast<size_t>(row)], nullptr) : wxString();
}

}  // namespace ideapp
