// A private X display for one GUI test: Xvfb on a display number it picks
// itself (-displayfd), with the theme, the toolkit back end, classic scroll
// bars and the fonts pinned (GTK_THEME=Adwaita, GDK_BACKEND=x11,
// GTK_OVERLAY_SCROLLING=0; fonts-liberation, fonts-dejavu-core, and
// fonts-ipafont-gothic for Japanese texts, through a private fontconfig
// file), and per-test folders for the runtime, settings, data and caches.
// Programs started with Environment() run on it; the test grabs the screen,
// probes pixels with polling and a time-out, drives input with xdotool and
// keeps PNG screenshots as artefacts. Test code only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace testing_gui {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// How far two colours are apart (the largest channel difference).
int ColourDistance(Rgb a, Rgb b);

struct Image {
  int width = 0;
  int height = 0;
  std::string rgb;  // 3 bytes per pixel, rows top to bottom
  Rgb At(int x, int y) const;
  bool Near(int x, int y, Rgb colour, int tolerance = 8) const {
    return ColourDistance(At(x, y), colour) <= tolerance;
  }
};

// A window's rectangle on the screen, in pixels.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

class XvfbDisplay {
 public:
  // The screen size unless the test asks for another.
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;

  // Starts Xvfb with a screen of `width` x `height` and waits until it
  // serves its display; `root` is the test's own scratch folder.
  explicit XvfbDisplay(const std::string& root, int width = kWidth, int height = kHeight);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool Ok() const { return !display_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Starts a window manager (openbox) on the display and waits until it
  // manages the screen: for tests where stacking, focus or the placement of
  // dialogs matters, which the toolkit handles differently without one.
  bool StartWindowManager();
  const std::string& Error() const { return error_; }
  const std::string& Display() const { return display_; }
  // The per-user runtime folder programs on this display use.
  const std::string& RuntimeDir() const { return runtime_; }
  // The endpoint folder inside it, where the programs' windows of this
  // display's session register (not made here).
  std::string EndpointFolder() const;
  // The environment block for a program on this display.
  std::vector<std::string> Environment() const;
  // Starts `argv` on the display, its output to `logPath`; `extraEnv`
  // ("NAME=value") is added to Environment().
  bool Start(platform::Process& process, std::vector<std::string> argv, const std::string& cwd,
             const std::string& logPath, const std::vector<std::string>& extraEnv = {});

  bool Grab(Image& image) const;
  // Grabs until `test` holds or `timeoutMs` passes; the last grab in `last`.
  bool WaitFor(const std::function<bool(const Image&)>& test, int timeoutMs,
               Image* last = nullptr) const;
  bool SavePng(const std::string& path) const;
  // Runs xdotool with `args` on the display.
  bool Xdotool(const std::vector<std::string>& args) const;
  bool Click(int x, int y) const;
  // What the clipboard holds (xclip reads it); empty when nothing does.
  std::string Clipboard() const;
  // Puts `text` on the clipboard, as another program's copy does.
  void SetClipboard(const std::string& text) const;
  // The ids of the shown windows whose window type names `type` (a part of
  // "_NET_WM_WINDOW_TYPE_DIALOG", say): the toolkit's menus are windows of
  // their own and stay shown for a moment after the key that picks an item;
  // dialogs may carry no title to look for.
  std::vector<std::string> ShownWindowsOfType(const std::string& type) const;
  // Whether the window titled `title` carries an icon of side x side
  // pixels among the icons it gives the window manager.
  bool HasWindowIcon(const std::string& title, int side) const;
  // The managed windows from the bottom of the stack to its top, as the
  // window manager lists them (decimal ids, as xdotool prints them); empty
  // without a window manager.
  std::vector<std::string> StackingOrder() const;
  // The ids of the shown windows whose title matches `name` (a pattern, as
  // xdotool search takes it).
  std::vector<std::string> ShownWindowsNamed(const std::string& name) const;
  // Whether the window manager stacks window `upper` above window `lower`.
  bool StackedAbove(const std::string& upper, const std::string& lower) const;
  // Waits until a shown window titled `upper` (a pattern) is stacked above
  // one titled `lower`; their ids in `upperId` and `lowerId` as last seen.
  bool WaitStackedAbove(const std::string& upper, const std::string& lower, int timeoutMs, std::string& upperId,
                        std::string& lowerId) const;
  // The id of the transient-for window of `id` (decimal), or empty.
  std::string TransientFor(const std::string& id) const;
  // The ids of the shown windows of the process `pid`.
  std::vector<std::string> ShownWindowsOfProcess(int pid) const;
  // Where window `id` is on the screen with the frame the window manager
  // puts around it (none without one); nothing when it cannot be read.
  std::optional<ScreenRect> FrameRect(const std::string& id) const;
  // Where window `id`'s own area is on the screen, inside that frame.
  std::optional<ScreenRect> WindowRect(const std::string& id) const;

 private:
  // The ids of the shown windows xdotool's search finds by `option` (its
  // "--name" or "--pid") and `value`.
  std::vector<std::string> ShownWindows(const std::string& option, const std::string& value) const;

  std::string root_;
  std::string runtime_;
  std::string display_;
  std::string error_;
  int width_ = kWidth;
  int height_ = kHeight;
  platform::Process server_;
  platform::Process manager_;
};

// The folder for this test's artefacts, build/test-artefacts/<suite>.<test>/,
// created; `name` joined to it.
std::string ArtefactPath(const std::string& name);

// The lines of a program's standard error `log` that are the toolkit's
// complaints about a widget given a negative size or drawn in a negative
// rectangle, or our own debug lines; empty when there are none. Other
// lines (the system's own notes) are not looked at.
std::string ToolkitComplaints(const std::string& log);

// Polls `test` every 20 ms until it holds or `timeoutMs` passes.
bool WaitUntil(const std::function<bool()>& test, int timeoutMs);

}  // namespace testing_gui
