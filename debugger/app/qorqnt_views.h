// What a debugger window's frame shows, by window kind: the USER window
// gets the console view; the other kinds an empty pane for now.
#pragma once

#include <string>

class wxWindow;

namespace qorqnt {

wxWindow* MakeWindowContent(wxWindow* frame, const std::string& kind);

}  // namespace qorqnt
