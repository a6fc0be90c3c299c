// What a GUI program of the suite sets up before the toolkit starts.
#pragma once

#include <cstdlib>

namespace gui {

// The programs draw without GL, yet GDK loads the system's GL drivers while
// it opens the display to choose visuals; on a software renderer that is a
// good part of the start-up. It is told not to, unless the user's own
// environment says otherwise.
inline void PrepareToolkitStart() { setenv("GDK_GL", "disable", 0); }

}  // namespace gui
