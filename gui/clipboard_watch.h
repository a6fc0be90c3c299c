// Hears when the system clipboard changes hands (another program or this
// one copied), so a program can take the new text in at a quiet moment
// instead of asking the clipboard, a round trip, on every menu update.
#pragma once

#include <functional>

namespace gui {

// `changed` runs, on the toolkit's thread, each time the clipboard gets a
// new owner; a later call replaces it. Needs the toolkit started.
void WatchClipboardChanges(std::function<void()> changed);

}  // namespace gui
