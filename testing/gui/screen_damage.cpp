/*
 * Measures how long a synthetic input takes to reach the screen. The constructor opens a
 * connection and subscribes to the root window's damage; PressKey, Click or ExposeArea then cause
 * drawing, and CollectUntilQuiet drains the reports and stamps each as it is read. Input and
 * report times come from the same steady clock, so they can be subtracted. Reports queue on the
 * connection from the subscription on, so what an earlier step painted turns up in the next
 * collection unless it was drained first.
 */
#include "testing/gui/screen_damage.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <set>

namespace testing_gui {

namespace {
Display* Dpy(void* p) { return static_cast<Display*>(p); }
}  // namespace

ScreenDamage::ScreenDamage(const std::string& display) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (dpy == nullptr) {
    error_ = "cannot open display " + display;
    return;
  }
  // Stored before the extension checks, so the destructor closes the connection even when one of
  // them fails.
  display_ = dpy;
  int errorBase = 0, major = 0, minor = 0, opcode = 0;
  if (!XDamageQueryExtension(dpy, &eventBase_, &errorBase)) {
    error_ = "the display has no DAMAGE extension";
    return;
  }
  if (!XTestQueryExtension(dpy, &opcode, &errorBase, &major, &minor)) {
    error_ = "the display has no XTEST extension";
    return;
  }
  // With no compositor the root window's damage takes in the drawing of
  // every window on it.
  damage_ = XDamageCreate(dpy, DefaultRootWindow(dpy), XDamageReportRawRectangles);
  // Waits until the server has set up the subscription, so drawing after the constructor returns
  // is reported.
  XSync(dpy, False);
}

ScreenDamage::~ScreenDamage() {
  if (display_ == nullptr) return;
  if (damage_ != 0) XDamageDestroy(Dpy(display_), damage_);
  XCloseDisplay(Dpy(display_));
}

ScreenDamage::Clock::time_point ScreenDamage::PressKey(const std::string& keysym) {
  Display* dpy = Dpy(display_);
  const KeySym sym = XStringToKeysym(keysym.c_str());
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
  if (code == 0) return {};
  const Clock::time_point at = Clock::now();
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  XFlush(dpy);
  return at;
}

ScreenDamage::Clock::time_point ScreenDamage::Click(int x, int y) {
  Display* dpy = Dpy(display_);
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
  // The server has handled the motion before the clock is read, so the move is not part of the
  // measured time.
  XSync(dpy, False);
  const Clock::time_point at = Clock::now();
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XFlush(dpy);
  return at;
}

void ScreenDamage::ExposeArea(int x, int y, int width, int height) {
  Display* dpy = Dpy(display_);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
  const Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(dpy, cover);
  XSync(dpy, False);
  XDestroyWindow(dpy, cover);
  // On return the server has removed the cover, but the programs below may not have redrawn yet.
  XSync(dpy, False);
}

std::vector<ScreenDamage::Report> ScreenDamage::CollectUntilQuiet(int quietMs, int limitMs) {
  Display* dpy = Dpy(display_);
  std::vector<Report> reports;
  const Clock::time_point start = Clock::now();
  // Quiet time counts from the start until a first report comes: with quietMs 200, a first paint
  // after 250 ms is not waited for.
  Clock::time_point last = start;
  for (;;) {
    // Empty Xlib's queue before polling: events already read from the socket would not wake poll.
    while (XPending(dpy) > 0) {
      XEvent event;
      XNextEvent(dpy, &event);
      if (event.type != eventBase_ + XDamageNotify) continue;
      const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
      last = Clock::now();
      reports.push_back({last, {notify.area.x, notify.area.y, notify.area.width, notify.area.height}});
    }
    const Clock::time_point now = Clock::now();
    const auto quiet = std::chrono::milliseconds(quietMs) - (now - last);
    const auto left = std::chrono::milliseconds(limitMs) - (now - start);
    if (quiet <= Clock::duration::zero() || left <= Clock::duration::zero()) return reports;
    const auto wait = std::min(quiet, left);
    // With 70 ms of quiet and 50 ms of the limit left, the wait is 50 and poll gets 51. The extra
    // millisecond makes up for the truncating cast, which would turn 0.4 ms into 0 and spin.
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    ::poll(&fd, 1,
           static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + 1);
  }
}

// Overlaps count once: 10x10 squares at 0,0 and 5,0 give columns 0-5, 5-10 and 10-15, three cells
// of 50, so 150. An empty list gives 0. The work grows with the cube of the number of rectangles.
long ScreenDamage::UnionArea(const std::vector<Rect>& rects) {
  // Cut the plane at every rectangle edge; count the cells some rectangle covers.
  std::set<int> xs, ys;
  for (const Rect& r : rects) {
    xs.insert(r.x);
    xs.insert(r.x + r.width);
    ys.insert(r.y);
    ys.insert(r.y + r.height);
  }
  const std::vector<int> vx(xs.begin(), xs.end()), vy(ys.begin(), ys.end());
  long area = 0;
  for (size_t i = 0; i + 1 < vx.size(); ++i) {
    for (size_t j = 0; j + 1 < vy.size(); ++j) {
      // No rectangle edge runs through a cell, so a cell lies wholly inside or wholly outside each
      // rectangle.
      const bool covered = std::any_of(rects.begin(), rects.end(), [&](const Rect& r) {
        return r.x <= vx[i] && vx[i + 1] <= r.x + r.width && r.y <= vy[j] && vy[j + 1] <= r.y + r.height;
      });
      if (covered) area += long(vx[i + 1] - vx[i]) * (vy[j + 1] - vy[j]);
    }
  }
  return area;
}

std::string ScreenDamage::PointerShape() {
  if (display_ == nullptr) return "";
  XFixesCursorImage* image = XFixesGetCursorImage(Dpy(display_));
  if (image == nullptr) return "";
  std::string shape = std::to_string(image->width) + "x" + std::to_string(image->height) + "@" +
                      std::to_string(image->xhot) + "," + std::to_string(image->yhot) + ":";
  // 32-bit pixels, each in an unsigned long.
  for (size_t i = 0; i < static_cast<size_t>(image->width) * image->height; ++i) {
    shape += std::to_string(static_cast<uint32_t>(image->pixels[i])) + " ";
  }
  XFree(image);
  return shape;
}

}  // namespace testing_gui
