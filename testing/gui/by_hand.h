// What a user's hands and eyes do with the programs on an XvfbDisplay: a
// window waited for by its title, keys pressed in it, what the user's copy
// keys put on the clipboard, and the common message box's buttons counted
// on the screen and clicked. Shared by the by-hand tests of the IDE and the
// editor. Test code only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "testing/gui/xvfb_display.h"

namespace testing_gui {

// A text as a window-title pattern matches it: each mark of the pattern
// language taken as itself.
std::string TitlePattern(const std::string& text);

// The id of a shown window whose title matches `pattern` (the last one
// listed), once there is one; empty when none came within `timeoutMs`.
std::string ShownWindow(const XvfbDisplay& display, const std::string& pattern, int timeoutMs);

// Keys pressed one after the other in the window `id`, activated first as
// a click on it would.
bool KeysIn(const XvfbDisplay& display, const std::string& id, const std::vector<std::string>& keys);

// The text a copy by `keys` in the window `id` puts on the clipboard; the
// clipboard is emptied first (to `emptied`), so an old text never passes
// for the new one, and the keys are pressed again while nothing comes.
std::string CopiedBy(const XvfbDisplay& display, const std::string& id, const std::vector<std::string>& keys,
                     const std::string& emptied, int timeoutMs);

// The buttons in the bottom row of the message box `id`, counted by the
// lines drawn between them (none while it is not drawn yet, or not drawn
// the same on two grabs in a row).
std::optional<int> MessageBoxButtons(const XvfbDisplay& display, const std::string& id);

// A click on the button `answer` ("yes", "no", "cancel" or "ok") of the
// message box `id` that shows `buttons` of them: they share its bottom
// row, No first, Yes (or OK) last.
bool ClickMessageBoxButton(const XvfbDisplay& display, const std::string& id, int buttons,
                           const std::string& answer);

}  // namespace testing_gui
