// What a debugger window's frame shows, by window kind: the USER window
// and the console view, and every other kind's view model with its pane,
// controls and header on the toolkit.
#pragma once

#include <cstdint>
#include <string>

class wxWindow;
class CViewBas;

namespace qorqnt {

struct WindowContent {
  wxWindow* window = nullptr;
  ::CViewBas* view = nullptr;  // what the application's view list holds
};

WindowContent MakeWindowContent(wxWindow* frame, const std::string& kind);

// ---- the windows' application clipboard item, shared by every window and
// the Edit commands
// The system clipboard's text becomes the item when another program put a
// different text there.
void TakeInSystemClipboard();
// The item's present formats (what a paste can offer).
uint32_t ClipboardItemFormats();

}  // namespace qorqnt
