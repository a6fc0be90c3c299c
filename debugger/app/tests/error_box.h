// QorQnt's modeless error box, as a user closes it: the box leaves the
// keyboard where it was and takes it once it is focused and clicked beside
// its text and buttons; then a key (Escape, or Return for its OK) closes it.
#pragma once

#include <string>

#include "testing/gui/xvfb_display.h"

namespace qorqnt_tests {

inline bool ErrorBoxShown(const testing_gui::XvfbDisplay& display) {
  return display.Xdotool({"search", "--onlyvisible", "--name", "^ERROR$"});
}

// True once no error box shows; a key that came before the box held the
// keyboard is lost, so focus, click and key are tried again while it stays.
inline bool CloseErrorBox(const testing_gui::XvfbDisplay& display, const std::string& key, int timeoutMs) {
  return testing_gui::WaitUntil(
      [&] {
        if (!ErrorBoxShown(display)) return true;
        if (display.Xdotool({"search", "--onlyvisible", "--name", "^ERROR$", "windowfocus", "%1", "mousemove",
                             "--window", "%1", "20", "70", "click", "1"})) {
          display.Xdotool({"key", key});
        }
        return testing_gui::WaitUntil([&] { return !ErrorBoxShown(display); }, 2000);
      },
      timeoutMs);
}

}  // namespace qorqnt_tests
