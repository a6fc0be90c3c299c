// What a debugger window's frame shows, by window kind: the USER window and
// the console view, and every other kind's view model with its pane, controls
// and header on the toolkit. MakeWindowContent, called from DebuggerChild's
// constructor only, makes a window's content and hands the frame logic its
// view, so the application's view list, its events, idle calls and command
// words reach every window. qorqnt_views.cpp makes USER and the one-pane kinds
// (REGISTER, STACK, TEST, BREAK, TRACE); the other kinds come from the makers
// of qorqnt_views_*.cpp.
//
// The windows' application answers whether the target runs, so RAM, PORT and
// WATCH follow a running target where the chip can be read while it runs. A
// new CODE window on a stopped target shows the PC; a form shrinks to its
// content and stays centred. A window saves its settings under its title as it
// goes (its frame still names it) and takes the keyboard, on its pane, once it
// opens.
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
