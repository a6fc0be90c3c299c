// What a GUI program of the suite sets up before the toolkit starts: no GL,
// and the font scan started in the text layout library's own thread so it runs
// beside the start-up; and a window shown and painted before the event loop
// runs (ShowPainted).
#pragma once

namespace gui {

// The programs draw without GL, yet GDK loads the system's GL drivers while
// it opens the display to choose visuals; on a software renderer that is a
// good part of the start-up. It is told not to, unless the user's own
// environment says otherwise. The fonts are looked up from here on beside
// the start-up (see toolkit_start.cpp).
void PrepareToolkitStart();

// The toolkit's base library ends the program on errors of its own, a
// thread or a block it could not get among them: such an error while the
// memory is near its limit ends as platform::ExitOutOfMemory instead (after
// platform::SayOutOfMemoryAs). Other errors are said and end as before.
void SayOutOfMemoryOnToolkitErrors();

}  // namespace gui

class wxWindow;

namespace gui {

// Shows a top-level window and runs the toolkit's events until it has been
// painted once, for at most `maxMs`: start-up work that blocks before the
// event loop runs (a splash window's whole life) otherwise leaves it blank.
// True when it was painted.
bool ShowPainted(wxWindow* window, int maxMs);

}  // namespace gui

namespace gui {

// F10 is a function key of the program's own: the toolkit's frames would
// also open their menu bar with it. Called once the toolkit runs.
void LeaveF10ToTheProgram();

}  // namespace gui

namespace gui {

// The desktop's caret blink as a text control's caret period: the time the
// caret stays shown (and hidden), in milliseconds; 0 when the desktop has
// blinking off, so the caret is drawn once and left alone.
int CaretBlinkPeriodMs();

}  // namespace gui
