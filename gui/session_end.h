// Hears the end of the user's session: the desktop's log-out and the
// system's shut-down end the programs of the session with SIGTERM (and a
// closed terminal session with SIGHUP). The signal is taken on the toolkit's
// own loop, so the program saves and closes as at any other close.
#pragma once

#include <functional>

namespace gui {

// `ending` runs on the toolkit's thread when SIGTERM or SIGHUP arrives; a
// later call replaces it. Needs the toolkit started.
void WatchSessionEnd(std::function<void()> ending);

}  // namespace gui
