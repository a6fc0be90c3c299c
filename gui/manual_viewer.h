// A program's manual on the desktop's viewer (xdg-open): one start at a
// time, and a word to the user when the viewer could not be started or its
// starter ended with a failure (no program on the desktop shows the file).
#pragma once

#include <functional>
#include <string>

#include <wx/timer.h>

#include "platform/process.h"

namespace gui {

class ManualViewer {
 public:
  // `report` shows a message to the user (a box, or a console line).
  explicit ManualViewer(std::function<void(const std::string&)> report);
  ~ManualViewer();
  ManualViewer(const ManualViewer&) = delete;
  ManualViewer& operator=(const ManualViewer&) = delete;

  // Starts the viewer on `path`, unless the one started before still runs.
  void Open(const std::string& path);

 private:
  void Check();

  std::function<void(const std::string&)> report_;
  platform::Process starter_;
  std::string path_;
  wxTimer watch_;  // looks at the starter until it has ended
};

}  // namespace gui
