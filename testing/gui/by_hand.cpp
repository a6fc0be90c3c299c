/*
 * Finds windows by title, sends them keys through xdotool and reads the results back from the
 * clipboard or from screen pixels. The window id that ShownWindow returns is what the other
 * functions work on, and the count from MessageBoxButtons is what ClickMessageBoxButton needs to
 * place its click.
 */
#include "testing/gui/by_hand.h"

#include <string_view>

namespace testing_gui {

// Puts a backslash before each mark, so "Sample [1]" becomes "Sample \[1\]".
std::string TitlePattern(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string ShownWindow(const XvfbDisplay& display, const std::string& pattern, int timeoutMs) {
  std::string id;
  WaitUntil([&] {
    const std::vector<std::string> ids = display.ShownWindowsNamed(pattern);
    if (!ids.empty()) id = ids.back();
    return !id.empty();
  }, timeoutMs);
  return id;
}

bool KeysIn(const XvfbDisplay& display, const std::string& id, const std::vector<std::string>& keys) {
  std::vector<std::string> args{"windowactivate", "--sync", id, "key", "--delay", "60"};
  args.insert(args.end(), keys.begin(), keys.end());
  return display.Xdotool(args);
}

std::string CopiedBy(const XvfbDisplay& display, const std::string& id, const std::vector<std::string>& keys,
                     const std::string& emptied, int timeoutMs) {
  std::string copied;
  // Each try resets the clipboard, presses the keys and allows three seconds for a change. After a
  // timeout the result is the last text read, which may be `emptied` itself, or empty if the keys
  // never went through.
  WaitUntil([&] {
    display.SetClipboard(emptied);
    if (!KeysIn(display, id, keys)) return false;
    return WaitUntil([&] { return (copied = display.Clipboard()) != emptied; }, 3000);
  }, timeoutMs);
  return copied;
}

std::optional<int> MessageBoxButtons(const XvfbDisplay& display, const std::string& id) {
  const auto count = [&]() -> std::optional<int> {
    const std::optional<ScreenRect> r = display.FrameRect(id);
    Image screen;
    if (!r || !display.Grab(screen)) return std::nullopt;
    int lines = 0;
    bool on = false;
    for (int x = r->x; x < r->x + r->width; ++x) {
      const bool line = screen.Near(x, r->y + r->height - 14, {0xCD, 0xC7, 0xC2}, 6);
      // A line counts only where it begins, so a thick one is not counted twice. Buttons lie
      // between lines: 4 lines mean 3 buttons.
      lines += line && !on ? 1 : 0;
      on = line;
    }
    if (lines < 2) return std::nullopt;
    return lines - 1;
  };
  // Two grabs in a row that agree: a box still being laid out shows fewer.
  const std::optional<int> first = count();
  return first && count() == first ? first : std::nullopt;
}

bool ClickMessageBoxButton(const XvfbDisplay& display, const std::string& id, int buttons,
                           const std::string& answer) {
  const std::optional<ScreenRect> r = display.FrameRect(id);
  // Cancel is the middle of three; with two buttons its index would hit the last one.
  if (!r || buttons < 1 || (answer == "cancel" && buttons != 3)) return false;
  const int index = answer == "no" ? 0 : answer == "cancel" ? 1 : buttons - 1;
  // Aims at the middle of the button's equal share: in a box 300 wide with three buttons, at 50,
  // 150 or 250 from the left.
  return display.Xdotool({"windowactivate", "--sync", id}) &&
         display.Click(r->x + r->width * (2 * index + 1) / (2 * buttons), r->y + r->height - 20);
}

}  // namespace testing_gui
