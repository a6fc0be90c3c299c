// The help commands of the windowed debugger open its manual (the HTML
// command reference in Manuals/) with the desktop's viewer.
#pragma once

#include <string>

#include "platform/process.h"

// xdg-open on the manual. It ends soon after handing the file on; ending
// with a failure (3: no method available, the usual case on a desktop
// without a browser) means nothing showed the manual.
class HelpViewer {
 public:
  // False (with a trace) when the file is missing or the viewer cannot
  // start.
  bool Open(const std::string& path);
  // True once, when the viewer started last has ended without showing the
  // file; false while it runs.
  bool TakeFailure();
  // A viewer started whose outcome TakeFailure has not taken yet.
  bool Pending() const { return m_process.Started(); }

 private:
  platform::Process m_process;
};
