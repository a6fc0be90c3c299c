// GTK-level fixes our MDI client needs on wxGTK (children drawn in their
// stacking order), the key poll of long commands, and the waits for a frame
// the window manager maps.
#pragma once

#include <functional>

#include "gui/geometry.h"

class wxSize;
class wxWindow;
class wxKeyEvent;
class wxTopLevelWindow;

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

// Under a window manager the toolkit maps a new frame only once the manager
// has told it the size of its decorations. A dialog shown for the frame
// before then would be stacked below it when it finally maps, and the
// program would look stuck behind its own window. This lets the toolkit
// work until the top-level window of `window` is on the screen (at most a
// few seconds; at once when it is or when it is not shown).
void WaitUntilMapped(wxWindow* window);

// Shows a frame for the first time with its widgets laid out at the
// frame's own size. The toolkit shows a new frame only once the window
// manager has told it the size of its decorations, and then lays the
// frame's widgets out in a 2 x 1 pixel window first: every bar, scroll bar
// and pane is given a negative size and the toolkit complains on standard
// error. Laying them out at the frame's size before it is shown avoids that.
void ShowFrameLaidOut(wxTopLevelWindow& frame);

// The least size the toolkit lays a scrolling window out in without giving
// its scroll bars a negative length: room for both bars side by side. A
// pane, or a frame that holds such windows, smaller than this draws broken
// bars and makes the toolkit complain on standard error.
wxSize LeastScrollingSize(wxWindow* window);

// The top-level window of `window` is mapped by the window manager (or
// the display, without one).
bool TopLevelOnScreen(wxWindow* window);

// Puts a frame just shown at `place` once it is on the screen: a window
// manager places a frame itself when it maps it, whatever was asked for
// before. Waits (a few seconds at most) until the toolkit has the frame
// there, so a dialog centred on it next is centred on where it shows.
void PlaceMappedFrame(wxTopLevelWindow& frame, Rect place);

// Moves a frame just shown to (x, y) once the window manager has mapped it,
// without waiting for that here: at once when it is on the screen already.
void MoveOnceMapped(wxTopLevelWindow& frame, int x, int y);

// The key a key event's key carries without Shift, as an upper-case ASCII
// code ('0' for Shift+0, which the toolkit reports as ')'); the event's own
// key code when the keyboard map does not tell.
int UnshiftedKeyCode(const wxKeyEvent& event);

// GTK gives F10 to the menu bar; the programs' function keys need it.
void DisableMenuBarKey();

// A left press in a scroll bar's trough scrolls by a page toward the
// pointer, as the programs' windows expect, instead of moving the thumb
// to the pointer (the middle button still does that).
void PageOnTroughPress();

// A menu of the menu bar that is open with none of its items chosen yet
// hands each key to the bar. The bar's key handler tries the frame's
// accelerators before the bar's own keys, so a key that is both (Escape)
// ran the frame's command and the menu stayed open. This gives the key to
// the bar's own bindings first (Escape closes the menu, the arrows move in
// it); true when one of them took it.
bool TakeMenuBarKey(wxWindow* bar, const wxKeyEvent& event);

// Shows a top-level window (a modeless box) over its owner without taking
// the keyboard from the window that has it, whatever the window manager's
// habit with new dialogs; once it is on the screen it takes the keyboard as
// any window does when the user clicks it or the window manager activates
// it. Asked for while its owner is not on the screen yet (a frame still
// being made), it shows once the owner is mapped, above it.
void ShowWithoutKeyboard(wxTopLevelWindow* window);

// A multi-line text control asked to scroll (to text just appended) does it
// when the toolkit lays out its next frame, with the other windows' paints,
// rather than in a frame of its own after that one.
void ScrollTextInTheComingFrame(wxWindow* text);

// A click on a drop-down combo box's arrow leaves the keyboard in its text
// field: the arrow's button took it, so that after a pick from the list
// Return opened the list again and typed keys went nowhere.
void KeepKeyboardInComboField(wxWindow* combo);

// Scrolls a multi-line text control by `count` lines of its font (negative:
// up), or sideways by as many of its characters (negative: left).
void ScrollTextBy(wxWindow* text, int count, bool vertical);

// Calls `pressed` at every mouse-button press anywhere inside `window`,
// before the window under the pointer takes it: also on controls that keep
// their presses to themselves (a scroll bar starts scrolling on its own and
// reports no press to the program).
void OnEveryPressInside(wxWindow* window, std::function<void()> pressed);

}  // namespace gui
