// What a GUI program shows the desktop of itself: its window icon, drawn
// from the program's own SVG text, and the document type it opens, which it
// registers at every start so that opening such a file starts it.
#pragma once

#include <wx/toplevel.h>

#include <string>
#include <string_view>

#include "platform/file_types.h"

namespace gui {

// Sets the window's icons at the usual sizes; false when the text is no
// picture the toolkit can draw.
bool SetProgramIcon(wxTopLevelWindow* window, std::string_view svg);

// Registers `type` with the desktop in the user's data folder, the caches
// refreshed by their tools when found on PATH. A failure is written to
// stderr: the program works without it.
void RegisterProgramDocuments(const platform::DocumentType& type);

}  // namespace gui
