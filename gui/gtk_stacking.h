// GTK-level fixes our MDI client needs on wxGTK.
#pragma once

class wxWindow;

namespace gui {

// wx's child container draws its children in creation order, whatever their
// stacking; a raised child would be painted under the others while it takes
// the clicks. This makes `container` draw its children bottom to top in
// their window stacking order instead.
void InstallStackingDrawOrder(wxWindow* container);

// Removes one key press waiting for the program (in the toolkit's queue or
// the display connection's); true when there was one. Other input stays.
bool TakePendingKeyPress();

}  // namespace gui

namespace gui {

// GTK gives F10 to the menu bar; the programs' function keys need it.
void DisableMenuBarKey();

}  // namespace gui
