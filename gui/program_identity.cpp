/*
 * Renders one SVG text into window icons of several sizes, and passes a document type to the
 * platform layer, reporting a failure without stopping the program.
 */
#include "gui/program_identity.h"

#include <wx/bmpbndl.h>
#include <wx/iconbndl.h>

#include <cstdio>

namespace gui {

bool SetProgramIcon(wxTopLevelWindow* window, std::string_view svg) {
  const std::string text(svg);
  const wxBitmapBundle bundle = wxBitmapBundle::FromSVG(text.c_str(), wxSize(32, 32));
  if (!bundle.IsOk()) return false;
  wxIconBundle icons;
  for (int side : {16, 24, 32, 48, 64}) {
    const wxIcon icon = bundle.GetIcon(wxSize(side, side));
    // A size that fails to render is left out; one good size is enough for success.
    if (icon.IsOk()) icons.AddIcon(icon);
  }
  if (icons.IsEmpty()) return false;
  window->SetIcons(icons);
  return true;
}

void RegisterProgramDocuments(const platform::DocumentType& type) {
  std::string error;
  if (!platform::RegisterDocumentType(type, platform::FindCacheRefreshers(), nullptr, &error)) {
    std::fprintf(stderr, "%s: the document type is not registered: %s\n", type.name.c_str(), error.c_str());
  }
}

}  // namespace gui
