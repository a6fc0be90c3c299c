// A toolkit string as the UTF-8 text the IDE's logic works in; shared by the
// files of the main frame and the dialogs.
#pragma once

#include <wx/string.h>

#include <string>

namespace ideapp {

inline std::string Utf8(const wxString& s) { return s.utf8_string(); }

}  // namespace ideapp
