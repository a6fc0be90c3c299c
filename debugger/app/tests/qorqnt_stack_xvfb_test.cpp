// The STACK window's frames and the C-watch tree, on a program two calls
// deep whose routines keep a local each at the same place of their frames:
// a double click on a frame evaluates that frame's locals at its own frame
// base, so they read as when the program stops in that very routine.
#include "debugger/app/tests/qorqnt_windows_session.h"

namespace {

using qorqnt_windows::kTimeoutMs;
using qorqnt_windows::WindowsSession;
using testing_gui::Image;

class StackFrames : public WindowsSession {
 protected:
  // The C-watch tree's first variable row under the Auto group: its name
  // and value (the window tiled below STACK).
  static std::string LocalRow(const Image& i) {
    std::string out;
    for (int y = 431; y < 452; ++y)
      out += i.rgb.substr((static_cast<size_t>(y) * i.width + 20) * 3, (400 - 20) * 3);
    return out;
  }
  // Waits for the row to be drawn as `wanted` says and to stay so in two
  // grabs in a row; the row it shows then.
  std::string RowWhen(const std::function<bool(const std::string&)>& wanted) {
    std::string last;
    Image shown;
    display_->WaitFor(
        [&](const Image& i) {
          const std::string row = LocalRow(i);
          const bool settled = wanted(row) && row == last;
          last = row;
          return settled;
        },
        kTimeoutMs, &shown);
    return LocalRow(shown);
  }
  static constexpr int kStackLineY = 84;  // the STACK window's first line
  static constexpr int kLine = 19;
};

TEST_F(StackFrames, EachFrameShowsItsOwnLocals) {
  std::filesystem::copy_file(QENTRA_FRAMES_ELF, temp_.File("frames.elf"));
  // Stopped in `inner`, called from `outer`.
  Run("WINDOW CLOSE ALL\nLOAD frames.elf\nG .inner_stop\nWAIT\nWINDOW NEW CWATCH\nCWP STATIC OFF\n"
      "CWP AUTO ON\nWINDOW NEW STACK\nWINDOW TILE\n");
  const std::string blank = RowWhen([](const std::string&) { return true; });
  Click(10, 420);  // opens the Auto group
  const std::string inner = RowWhen([&](const std::string& row) { return row != blank; });
  Shot("stack-inner-stopped");
  // Frame 0 is where the program stopped: the same local, the same value.
  Click(60, kStackLineY, 2);
  EXPECT_EQ(RowWhen([&](const std::string& row) { return row == inner; }), inner);
  Shot("stack-frame-0");
  // Frame 1, the caller: its own local, read at its own frame base.
  Click(60, kStackLineY + kLine, 2);
  const std::string caller = RowWhen([&](const std::string& row) { return row != inner; });
  Shot("stack-frame-1");
  // The caller, stopped in itself once the call has returned, shows it so.
  Run("G .outer_back\nWAIT\n");
  EXPECT_EQ(RowWhen([&](const std::string& row) { return row == caller; }), caller);
  Shot("stack-outer-stopped");
}

}  // namespace
