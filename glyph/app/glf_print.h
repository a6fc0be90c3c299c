// Printing a document's fonts: 256 fonts of the chip's first configuration a
// page, under a header with the title and the page number.
#pragma once

#include <wx/print.h>

#include "glyph/doc/glf_doc.h"

namespace glyph {

class GlfPrintout : public wxPrintout {
 public:
  GlfPrintout(CGlfDoc& doc, const wxString& title);
  bool HasPage(int page) override { return page >= 1 && page <= Pages(); }
  void GetPageInfo(int* min_page, int* max_page, int* from, int* to) override;
  void OnBeginPrinting() override;
  void OnEndPrinting() override;
  bool OnPrintPage(int page) override;
  int Pages() const;

 private:
  CGlfDoc& m_doc;
  wxString m_title;
};

// Prints through the toolkit's PostScript printer into `path`, without a dialog.
bool PrintToPostScriptFile(CGlfDoc& doc, const wxString& title, const wxString& path);

}  // namespace glyph
