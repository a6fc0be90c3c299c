/*
 * Prints the fonts of the chip's first configuration as sheets of 16 by 16 cells, through the
 * toolkit's print framework or straight into a PostScript file. Each page works out its own cell
 * size from the device context it is given, so one drawing routine serves both ways.
 * PrintToPostScriptFile plays the framework's part by hand: it sets the context and page metrics,
 * then calls the begin, page and end hooks in that order. The begin and end hooks must stay
 * paired, since they raise and lower the document's undo lock.
 */
#include "glyph/app/glf_print.h"

#include <wx/dc.h>
#include <wx/dcps.h>

#include <algorithm>

#include "glyph/app/glf_font.h"
#include "glyph/doc/dot_map.h"

namespace glyph {

namespace {

constexpr int kFontsPerPage = 256;

const chipdb::FontConfig* FirstConfig(const CGlfDoc& doc) {
  if (!doc.chip || doc.chip->font_config_count == 0) return nullptr;
  return &doc.chip->font_configs[0];
}

}  // namespace

GlfPrintout::GlfPrintout(CGlfDoc& doc, const wxString& title)
    : wxPrintout(title), m_doc(doc), m_title(title) {}

int GlfPrintout::Pages() const {
  const chipdb::FontConfig* c = FirstConfig(m_doc);
  if (!c) return 0;
  // Rounds up: 257 fonts give (257 + 255) / 256 = 2 pages, and no fonts give 0.
  return static_cast<int>((c->fonts.size() + kFontsPerPage - 1) / kFontsPerPage);
}

void GlfPrintout::GetPageInfo(int* min_page, int* max_page, int* from, int* to) {
  *min_page = *from = 1;
  *max_page = *to = std::max(Pages(), 1);
}

// Undo stays off while a job runs, so the pages show one state.
void GlfPrintout::OnBeginPrinting() { ++m_doc.undo_lock; }
void GlfPrintout::OnEndPrinting() { --m_doc.undo_lock; }

bool GlfPrintout::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  const chipdb::FontConfig* c = FirstConfig(m_doc);
  if (!dc || !c) return false;
  int page_w, page_h;
  dc->GetSize(&page_w, &page_h);
  // The header face at 15 points, smaller until the title line fits.
  int header_points = 15;
  wxFont header;
  wxString page_text = wxString::Format("Page %d ", page);
  for (;; --header_points) {
    header = GlfPrintFace(wxFontInfo(header_points));
    dc->SetFont(header);
    // The sample stands for the title, a gap and the page number. The search gives up at 4 points,
    // where a very long title may still run into the number.
    if (dc->GetTextExtent(m_title + "       PAGE X  ").x <= page_w || header_points < 5) break;
  }
  int header_line = dc->GetCharHeight();
  dc->SetTextForeground(*wxBLACK);
  dc->DrawText(m_title, 0, 0);
  dc->DrawText(page_text, page_w - dc->GetTextExtent(page_text).x, 0);
  dc->SetPen(*wxBLACK_PEN);
  dc->DrawLine(0, header_line * 3 / 2, page_w, header_line * 3 / 2);
  int body_top = 2 * header_line;

  wxFont body = GlfPrintFace(wxFontInfo(10));
  dc->SetFont(body);
  int char_w = dc->GetCharWidth(), line = dc->GetCharHeight();
  int max_w = std::max(c->max_width, 1), max_h = std::max(c->max_height, 1);
  // The largest whole dot at which 16 cells fit both ways; the 17 is for the lines around them.
  // With page_w 2000, char_w 10 and max_w 16 the width allows (2000 - 50 - 17) / 16 / 16 = 7.
  int dot = std::min((page_w - 5 * char_w - 17) / 16 / max_w,
                     (page_h - body_top - 2 * line - 17) / 16 / max_h);
  dot = std::max(dot, 1);
  int cell_w = dot * max_w + 1, cell_h = dot * max_h + 1;
  int label_w = 5 * char_w;
  int left = label_w + (page_w - label_w - 16 * cell_w) / 2;
  int top = body_top + 2 * line;
  for (int col = 0; col < 16; ++col) {
    dc->DrawText(wxString::Format("+%02X", col), left + col * cell_w, top - line - 2);
  }
  // Pages count from 1, so page 3 starts at entry 2 * 256 = 512.
  size_t first = static_cast<size_t>(page - 1) * kFontsPerPage;
  GlyphBuffer glyph;
  for (size_t k = 0; k < kFontsPerPage && first + k < c->fonts.size(); ++k) {
    size_t entry = first + k;
    int col = static_cast<int>(k % 16), row = static_cast<int>(k / 16);
    int x = left + col * cell_w, y = top + row * cell_h;
    if (col == 0) dc->DrawText(wxString::FromUTF8(c->fonts[entry].name), 0, y);
    // On a chip that gives a range end, fonts with codes past the document's last font get a pink
    // ground.
    bool beyond = m_doc.chip->fonts_range_end != 0 && m_doc.last_font < c->fonts[entry].code;
    dc->SetPen(*wxBLACK_PEN);
    dc->SetBrush(beyond ? wxBrush(wxColour(255, 192, 192)) : *wxTRANSPARENT_BRUSH);
    dc->DrawRectangle(x, y, cell_w + 1, cell_h + 1);
    GlyphSize size = ReadGlyph(m_doc, *c, entry, glyph);
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(*wxBLACK_BRUSH);
    for (int j = 0; j < size.height; ++j) {
      for (int i = 0; i < size.width; ++i) {
        // Any colour but 0 prints black.
        if (glyph[j][i] != 0) dc->DrawRectangle(x + 1 + i * dot, y + 1 + j * dot, dot, dot);
      }
    }
  }
  return true;
}

bool PrintToPostScriptFile(CGlfDoc& doc, const wxString& title, const wxString& path) {
  wxPrintData data;
  data.SetFilename(path);
  data.SetPrintMode(wxPRINT_MODE_FILE);
  wxPostScriptDC dc(data);
  if (!dc.IsOk()) return false;
  GlfPrintout printout(doc, title);
  printout.SetDC(&dc);
  wxSize ppi = dc.GetPPI();
  printout.SetPPIPrinter(ppi.x, ppi.y);
  printout.SetPPIScreen(ppi.x, ppi.y);
  wxSize size = dc.GetSize();
  printout.SetPageSizePixels(size.x, size.y);
  printout.SetPaperRectPixels(wxRect(size));
  int width_mm = 0, height_mm = 0;
  dc.GetSizeMM(&width_mm, &height_mm);
  printout.SetPageSizeMM(width_mm, height_mm);
  printout.OnPreparePrinting();
  printout.OnBeginPrinting();
  bool ok = dc.StartDoc(title);
  // A page that fails ends the loop, but the closing calls below still run, so the undo lock is
  // given back.
  for (int page = 1; ok && printout.HasPage(page); ++page) {
    dc.StartPage();
    ok = printout.OnPrintPage(page);
    dc.EndPage();
  }
  dc.EndDoc();
  printout.OnEndPrinting();
  return ok;
}

}  // namespace glyph
