// Scrivo with a second window endpoint for its benchmarks under Xvfb: they
// read the editing control's own state through it (caret line, first
// visible line, modified flag, tab width, read-only), type through the
// control's commands, and print the text to a PDF file with the program's
// own printout. The delivered program has no such endpoint.
#include <cairo-pdf.h>
#include <cairo.h>
#include <wx/dc.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/stc/stc.h>

#include <memory>
#include <string>

#include "editor/app/scrivo_app.h"
#include "editor/app/scrivo_frame.h"
#include "editor/app/scrivo_print.h"
#include "gui/toolkit_start.h"
#include "gui/wx_event_loop.h"
#include "platform/desktop.h"
#include "platform/user_folders.h"

namespace {

// A DC on a cairo context that knows its page size, as a printer's DC does.
class PageDcImpl : public wxGCDCImpl {
 public:
  PageDcImpl(wxDC* owner, wxGraphicsContext* context, int width, int height)
      : wxGCDCImpl(owner, context), m_w(width), m_h(height) {}
  void DoGetSize(int* w, int* h) const override {
    if (w) *w = m_w;
    if (h) *h = m_h;
  }

 private:
  int m_w, m_h;
};

class PageDc : public wxDC {
 public:
  PageDc(wxGraphicsContext* context, int width, int height)
      : wxDC(new PageDcImpl(this, context, width, height)) {}
};

}  // namespace

class ProbeApp : public scrivo::ScrivoApp {
 protected:
  void OnFrameReady(scrivo::ScrivoFrame& frame) override {
    m_frame = &frame;
    frame.Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
      if (e.GetEventObject() == m_frame) {
        m_endpoint.reset();
        m_frame = nullptr;
      }
      e.Skip();
    });
    m_desktop = std::make_unique<platform::Desktop>(platform::SessionFolder());
    m_endpoint = m_desktop->CreateEndpoint(
        "ScrivoProbeClass", "probe", m_loop,
        [this](const platform::WindowMessage& m) -> int64_t {
          if (!m.has_copy_data || !m_frame) return -1;
          return Probe(m.copy_data);
        });
  }

 private:
  int64_t Probe(const std::string& what) {
    wxStyledTextCtrl* v = m_frame->Control();
    if (what == "line") return v->GetCurrentLine() + 1;
    if (what == "first") return v->GetFirstVisibleLine();
    if (what == "onscreen") return v->LinesOnScreen();
    if (what == "lines") return v->GetLineCount();
    if (what == "modified") return v->GetModify() ? 1 : 0;
    if (what == "tab") return v->GetTabWidth();
    if (what == "readonly") return v->GetReadOnly() ? 1 : 0;
    if (what == "lexer") return v->GetLexer();
    if (what == "styled") return v->GetEndStyled() >= v->GetLength() ? 1 : 0;
    // The style of the character `n` before the end of the text.
    if (what.rfind("style back ", 0) == 0) return v->GetStyleAt(v->GetLength() - std::stoi(what.substr(11)));
    if (what == "newline") return v->NewLine(), 1;
    // Printing runs after the answer: the printer's progress window must not
    // open inside the message.
    if (what.rfind("print ", 0) == 0) {
      m_printedPages = -1;
      const std::string path = what.substr(6);
      CallAfter([this, path] { PrintToFile(path); });
      return 1;
    }
    if (what == "pages") return m_printedPages;
    if (what.rfind("insert ", 0) == 0) {
      const std::string text = what.substr(7);
      v->AddTextRaw(text.data(), static_cast<int>(text.size()));
      return 1;
    }
    return -1;
  }

  // The printout drawn on an A4 PDF page through the toolkit's cairo
  // graphics, the way the toolkit's own printer draws on its print context.
  void PrintToFile(const std::string& path) {
    if (!m_frame) return;
    constexpr double kWidth = 595, kHeight = 842;  // points
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    int pages = 0;
    {
      wxGraphicsContext* gc = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
      PageDc dc(gc, static_cast<int>(kWidth), static_cast<int>(kHeight));
      scrivo::ScrivoPrintout printout(m_frame->Control(), "probe");
      printout.SetDC(&dc);
      printout.SetPPIScreen(96, 96);
      printout.SetPPIPrinter(72, 72);
      printout.SetPageSizePixels(static_cast<int>(kWidth), static_cast<int>(kHeight));
      printout.SetPaperRectPixels(wxRect(0, 0, static_cast<int>(kWidth), static_cast<int>(kHeight)));
      printout.SetPageSizeMM(210, 297);
      printout.OnPreparePrinting();
      printout.OnBeginPrinting();
      for (int page = 1; printout.HasPage(page); ++page) {
        if (!printout.OnPrintPage(page)) break;
        gc->Flush();
        cairo_show_page(cr);
        ++pages;
      }
      printout.OnEndPrinting();
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    m_printedPages = ok ? pages : 0;
  }

  scrivo::ScrivoFrame* m_frame = nullptr;
  int64_t m_printedPages = -1;
  gui::WxEventLoop m_loop;
  std::unique_ptr<platform::Desktop> m_desktop;
  std::unique_ptr<platform::WindowEndpoint> m_endpoint;
};

QENTRA_IMPLEMENT_APP(ProbeApp)
