// Printing the editing control's text: pages of the page size less margins
// of 1400 twips on every side, the text laid out by the control itself at
// its screen size, so a page holds what the same area of the screen would.
#pragma once

#include <wx/print.h>
#include <wx/stc/stc.h>

#include <vector>

namespace scrivo {

inline constexpr int kPrintMarginTwips = 1400;

class ScrivoPrintout : public wxPrintout {
 public:
  ScrivoPrintout(wxStyledTextCtrl* view, const wxString& title);

  void OnPreparePrinting() override;
  void GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) override;
  bool HasPage(int page) override;
  bool OnPrintPage(int page) override;

  // Pages found by OnPreparePrinting (an empty text prints one empty page).
  int PageCount() const { return static_cast<int>(m_pageStarts.size()); }

 private:
  // Scales the DC to screen pixels; the page and the area inside the
  // margins in those units.
  bool PrepareDc(wxRect& page, wxRect& text);

  wxStyledTextCtrl* m_view;
  std::vector<int> m_pageStarts;
};

}  // namespace scrivo
