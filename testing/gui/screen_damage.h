// What reaches the screen of a private X display: the damage the X server
// reports on the root window (with no compositor, every window's drawing),
// and key presses and clicks sent through the XTEST extension, on a
// connection of the watcher's own; and the pointer's shape. Timing benchmarks use it
// to measure from an input event to the last paint the server sees. Test
// code only.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testing_gui {

class ScreenDamage {
 public:
  using Clock = std::chrono::steady_clock;
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // One damage report as it arrived.
  struct Report {
    Clock::time_point at;
    Rect rect;
  };

  // Connects to `display` (":5", say) and asks for every change of the
  // root window's contents, rectangle by rectangle.
  explicit ScreenDamage(const std::string& display);
  ~ScreenDamage();
  ScreenDamage(const ScreenDamage&) = delete;
  ScreenDamage& operator=(const ScreenDamage&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  // Presses and releases the key of `keysym` ("F2"); the time the press was
  // handed to the server, or Clock::time_point{} when the key is unknown.
  Clock::time_point PressKey(const std::string& keysym);
  // Moves the pointer to x, y and clicks button 1 there; the time the
  // press was handed to the server.
  Clock::time_point Click(int x, int y);
  // Puts a window of the watcher's own over the rectangle and takes it
  // away again: what was under it is exposed, and the programs there draw
  // it whole again, from what they hold now.
  void ExposeArea(int x, int y, int width, int height);
  // Collects the reports until none came for `quietMs`, at most `limitMs`
  // in all.
  std::vector<Report> CollectUntilQuiet(int quietMs, int limitMs);

  // The pointer's shape as the server shows it now: its size, hot spot and
  // pixels as one text, equal for equal shapes; empty when it cannot be
  // read.
  std::string PointerShape();

  // The area of the union of `rects`, in pixels.
  static long UnionArea(const std::vector<Rect>& rects);

 private:
  void* display_ = nullptr;  // Display*
  unsigned long damage_ = 0;
  int eventBase_ = 0;
  std::string error_;
};

}  // namespace testing_gui
