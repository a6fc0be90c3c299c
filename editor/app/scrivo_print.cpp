/*
 * Splits the control's text into pages and draws them with the control's own FormatRange.
 * OnPreparePrinting runs it without drawing and records where each page starts; OnPrintPage later
 * draws the text between two of those starts. Both get their rectangles from PrepareDc, so that
 * drawing breaks the text where measuring did.
 */
#include "editor/app/scrivo_print.h"

#include <algorithm>

namespace scrivo {

ScrivoPrintout::ScrivoPrintout(wxStyledTextCtrl* view, const wxString& title)
    : wxPrintout(title), m_view(view) {}

bool ScrivoPrintout::PrepareDc(wxRect& page, wxRect& text) {
  wxDC* dc = GetDC();
  if (dc == nullptr) return false;
  MapScreenSizeToPaper();
  page = GetLogicalPaperRect();
  int ppiX = 0, ppiY = 0;
  GetPPIScreen(&ppiX, &ppiY);
  if (ppiX <= 0 || ppiY <= 0) ppiX = ppiY = 96;
  // 1440 twips make an inch. Multiplying first keeps the precision: at 96 pixels per inch, 1400 *
  // 96 / 1440 gives 93 pixels.
  const int mx = kPrintMarginTwips * ppiX / 1440;
  const int my = kPrintMarginTwips * ppiY / 1440;
  text = page;
  text.Deflate(mx, my);
  // Never beyond what the printer can reach.
  text.Intersect(GetLogicalPageRect());
  return text.width > 0 && text.height > 0;
}

void ScrivoPrintout::OnPreparePrinting() {
  m_pageStarts.clear();
  wxRect page, text;
  const int length = m_view->GetLength();
  if (PrepareDc(page, text)) {
    wxDC* dc = GetDC();
    for (int pos = 0; pos < length;) {
      m_pageStarts.push_back(pos);
      const int next = m_view->FormatRange(false, pos, length, dc, dc, text, page);
      // A page that takes nothing would repeat for ever.
      if (next <= pos) break;
      pos = next;
    }
  }
  if (m_pageStarts.empty()) m_pageStarts.push_back(0);
}

void ScrivoPrintout::GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) {
  *minPage = *selPageFrom = 1;
  *maxPage = *selPageTo = PageCount();
}

bool ScrivoPrintout::HasPage(int page) { return page >= 1 && page <= PageCount(); }

bool ScrivoPrintout::OnPrintPage(int page) {
  if (!HasPage(page)) return false;
  wxRect paper, text;
  if (!PrepareDc(paper, text)) return false;
  const int from = m_pageStarts[page - 1];
  // The last page has no following start, so it runs to the text's end.
  const int to = page < PageCount() ? m_pageStarts[page] : m_view->GetLength();
  if (from < to) m_view->FormatRange(true, from, to, GetDC(), GetDC(), text, paper);
  return true;
}

}  // namespace scrivo
