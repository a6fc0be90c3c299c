// What a debugger window's frame shows, by window kind: the USER window
// and the console view, and every other kind's view model with its pane,
// controls and header on the toolkit.
#pragma once

#include <string>

class wxWindow;
class CViewBas;

namespace qorqnt {

struct WindowContent {
  wxWindow* window = nullptr;
  ::CViewBas* view = nullptr;  // what the application's view list holds
};

WindowContent MakeWindowContent(wxWindow* frame, const std::string& kind);

}  // namespace qorqnt
