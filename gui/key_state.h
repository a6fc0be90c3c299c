// The lock keys' state as the toolkit keeps it from the display's keyboard
// notices: read without a round trip to the display, so a status pane can
// follow it from every idle pass.
#pragma once

#include <functional>

namespace gui {

// Whether Caps Lock is on. Needs the toolkit started.
bool CapsLockOn();
// Whether Num Lock is on. Needs the toolkit started.
bool NumLockOn();

// `changed` runs, on the toolkit's thread, each time the lock keys' state
// changes, whichever program has the focus; a later call replaces it.
void WatchLockKeys(std::function<void()> changed);

}  // namespace gui
