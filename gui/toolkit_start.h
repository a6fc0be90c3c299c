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
// How long the caret blinks after the last key or click before it stays
// shown, as the desktop's own text fields do, in milliseconds; 0 for never.
int CaretBlinkTimeoutMs();

}  // namespace gui

#include <string>
#include <vector>

class wxCmdLineArgsArray;

namespace gui {

// The arguments as the bytes the program was given. The toolkit turns its
// arguments into text in the locale's encoding and drops one that does not
// convert, a file name that is not UTF-8 among them; main keeps the bytes
// (KeepArgumentBytes, before the toolkit starts) and the program takes its
// arguments from ArgumentBytes: the toolkit's list (its own options taken
// out), each as given, with those the toolkit dropped back in their place.
// Without kept bytes it is the toolkit's list in UTF-8.
void KeepArgumentBytes(int argc, char** argv);
std::vector<std::string> ArgumentBytes(int argc, const wxCmdLineArgsArray& argv);

}  // namespace gui

// The toolkit's application entry with the argument bytes kept: for a program
// whose main is nothing more. The toolkit's wxGetApp() is named once, so an
// application class of a file's own (in an unnamed namespace) leaves no
// unused function behind.
#define QENTRA_IMPLEMENT_APP(app)         \
  wxIMPLEMENT_APP_NO_MAIN(app);           \
  int main(int argc, char** argv) {       \
    static_cast<void>(&wxGetApp);         \
    ::gui::KeepArgumentBytes(argc, argv); \
    return wxEntry(argc, argv);           \
  }
