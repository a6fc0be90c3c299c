// The build console's window: the console's text (the make program's merged
// output) shown as it arrives, and each finished line coloured as soon as it
// is shown, a slice at a time within a time budget, so that a build that
// prints a great deal neither holds up the window nor leaves a long colouring
// for its end. Output that is not UTF-8 shows replacement characters;
// Build.log keeps the bytes as they came.
#pragma once

#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class wxTextCtrl;

namespace ide {
class BuildConsole;
class BuildOutputPatterns;
}  // namespace ide

namespace ideapp {

// Build output as the control shows it: valid UTF-8 passes, any other byte
// becomes U+FFFD, so one bad byte cannot blank the console. `held` keeps an
// incomplete sequence at the end for the next chunk.
wxString Displayable(std::string_view bytes, std::string* held);
// The characters Displayable makes of these bytes (no sequence held back).
long DisplayedLength(std::string_view bytes);

class ConsoleView {
 public:
  ConsoleView(wxTextCtrl* control, const ide::BuildOutputPatterns& patterns)
      : control_(control), patterns_(patterns) {}

  // Shows and colours what the console has that the control lacks, slice
  // by slice until the budget is spent; true while some is still to come.
  bool CatchUp(ide::BuildConsole& console, std::chrono::steady_clock::duration budget);
  void Clear();
  // The lines coloured since the last Clear (blue, red).
  std::pair<int, int> Coloured() const { return coloured_; }

 private:
  // Colours the finished lines from the first one not yet looked at.
  void ColourFinishedLines();
  // The first bytes of the shown text leave the control.
  void DropFront(size_t bytes);

  wxTextCtrl* control_;
  const ide::BuildOutputPatterns& patterns_;
  std::string shown_;     // the console text the control holds
  size_t next_line_ = 0;  // where the first line not yet coloured begins
  long next_pos_ = 0;     // the same place as a position of the control
  uint64_t dropped_seen_ = 0;  // the console's trimmed bytes the control has lost too
  std::pair<int, int> coloured_{0, 0};
};

}  // namespace ideapp
