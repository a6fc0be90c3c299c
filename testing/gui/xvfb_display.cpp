/*
 * Gives a test an X server of its own and the means to drive and inspect it. The constructor lays
 * out folders and a font configuration under the root folder, starts Xvfb and waits for its
 * display number; Environment() then passes these to the programs started on that display. Queries
 * run a helper such as xprop, xdotool or xwininfo and parse its text, so a failed helper shows as
 * an empty or false result. Windows and pixels change asynchronously, so checks on them poll
 * through WaitUntil. The free functions at the end pick toolkit messages out of a log and give
 * each test a folder for its files.
 */
#include "testing/gui/xvfb_display.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/user_folders.h"

extern char** environ;

namespace testing_gui {

namespace {

// Bounds two separate waits: for Xvfb's display number and for the window manager.
constexpr int kStartTimeoutMs = 20000;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A file that cannot be opened gives an empty string, which Grab then rejects by its size.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// The largest difference in one channel, not the sum: (10, 20, 30) and (13, 18, 30) are 3 apart.
int ColourDistance(Rgb a, Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Outside the image the result is a default Rgb. Rows follow each other without padding, three
// bytes a pixel: at width 100, the pixel 2,1 starts at byte (100 + 2) * 3 = 306. The second check
// covers pixel data shorter than width and height promise.
Rgb Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const size_t i = (static_cast<size_t>(y) * width + x) * 3;
  if (i + 2 >= rgb.size()) return {};
  return {static_cast<uint8_t>(rgb[i]), static_cast<uint8_t>(rgb[i + 1]),
          static_cast<uint8_t>(rgb[i + 2])};
}

// The test runs before the clock is looked at, so it runs at least once even with a timeout of 0.
// A slow test can carry the wait past the limit, as nothing interrupts it.
bool WaitUntil(const std::function<bool()>& test, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (test()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

XvfbDisplay::XvfbDisplay(const std::string& root, int width, int height)
    : root_(root), width_(width), height_(height) {
  namespace fs = std::filesystem;
  runtime_ = root_ + "/run";
  // The runtime folder is then closed to other users, as the XDG rules ask of XDG_RUNTIME_DIR.
  for (const char* sub : {"/run", "/config", "/cache", "/home"}) fs::create_directories(root_ + sub);
  ::chmod(runtime_.c_str(), 0700);
  // Only the font packages the suite pins, so text looks the same on every
  // machine that has them. A family none of them has gets the DejaVu face it
  // always got; the Gothic face draws Japanese texts.
  WriteText(root_ + "/fonts.conf",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
            "  <dir>/usr/share/fonts/truetype/liberation</dir>\n"
            "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
            "  <dir>/usr/share/fonts/opentype/ipafont-gothic</dir>\n"
            "  <cachedir>" + root_ + "/cache/fontconfig</cachedir>\n"
            "  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
            "  <alias><family>monospace</family><prefer><family>Liberation Mono</family></prefer></alias>\n"
            "  <match target=\"pattern\"><edit name=\"family\" mode=\"append_last\">"
            "<string>DejaVu Math TeX Gyre</string></edit></match>\n"
            "</fontconfig>\n");

  platform::ProcessOptions options;
  // Xvfb picks a free display number and writes it to the descriptor given,
  // here its standard output: no fixed number shared between tests.
  options.argv = {"Xvfb", "-displayfd", "1", "-screen", "0",
                  std::to_string(width_) + "x" + std::to_string(height_) + "x24",
                  "-nolisten", "tcp", "-noreset"};
  options.out = platform::StreamMode::kPipe;
  options.err = platform::StreamMode::kNull;
  options.in = platform::StreamMode::kNull;
  if (!server_.Start(options, &error_)) return;
  std::string number;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  // The number may arrive in pieces, so only the newline ends it: "9" and then "9\n" make ":99".
  // The short poll lets the deadline be checked while Xvfb is silent.
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd fd{server_.StdoutFd(), POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t n = ::read(server_.StdoutFd(), buffer, sizeof buffer);
    // End of file means that Xvfb closed its output before finishing the number; more reading
    // would bring nothing.
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  if (number.find('\n') == std::string::npos) {
    error_ = "Xvfb did not report its display";
    server_.Terminate(9);
    return;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
}

// The window manager goes first, while its display still exists. Each process is asked to end with
// signal 15 and killed with 9 only if it does not end in time.
XvfbDisplay::~XvfbDisplay() {
  if (manager_.Started()) {
    manager_.Terminate(15);
    if (!manager_.Wait(5000)) {
      manager_.Terminate(9);
      manager_.Wait(5000);
    }
  }
  if (server_.Started()) {
    server_.Terminate(15);
    if (!server_.Wait(5000)) {
      server_.Terminate(9);
      server_.Wait(5000);
    }
  }
}

// Only builds the path, creating nothing. The key is derived from the display name, so call this
// after the constructor has succeeded.
std::string XvfbDisplay::EndpointFolder() const {
  return runtime_ + "/qentra/" + platform::DisplaySessionKey(display_);
}

// The inherited values are taken out before the new ones are added, since a name listed twice
// could still be read with its old value. WAYLAND_DISPLAY, LC_ALL and LC_MESSAGES are removed
// without a replacement; the last two would override the LANG set here.
std::vector<std::string> XvfbDisplay::Environment() const {
  static const char* kReplaced[] = {"DISPLAY", "WAYLAND_DISPLAY", "GTK_THEME", "GDK_BACKEND",
                                    "GTK_OVERLAY_SCROLLING", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME",
                                    "XDG_CACHE_HOME", "XDG_DATA_HOME", "HOME", "FONTCONFIG_FILE", "NO_AT_BRIDGE",
                                    "GTK_A11Y", "LANG", "LC_ALL", "LC_MESSAGES", "GDK_GL"};
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (std::find(std::begin(kReplaced), std::end(kReplaced), name) == std::end(kReplaced)) {
      env.push_back(entry);
    }
  }
  env.push_back("DISPLAY=" + display_);
  env.push_back("GTK_THEME=Adwaita");
  env.push_back("GDK_BACKEND=x11");
  env.push_back("GTK_OVERLAY_SCROLLING=0");
  env.push_back("XDG_RUNTIME_DIR=" + runtime_);
  env.push_back("XDG_CONFIG_HOME=" + root_ + "/config");
  env.push_back("XDG_CACHE_HOME=" + root_ + "/cache");
  env.push_back("XDG_DATA_HOME=" + root_ + "/data");
  env.push_back("HOME=" + root_ + "/home");
  env.push_back("FONTCONFIG_FILE=" + root_ + "/fonts.conf");
  env.push_back("NO_AT_BRIDGE=1");
  env.push_back("GTK_A11Y=none");
  // No program of the suite draws with GL. Loading the software GL driver
  // while the display opens costs start-up time, and under the address
  // sanitizer its regular-expression calls can deadlock in the interceptor.
  env.push_back("GDK_GL=disable");
  env.push_back("LANG=C.UTF-8");
  return env;
}

bool XvfbDisplay::Start(platform::Process& process, std::vector<std::string> argv,
                        const std::string& cwd, const std::string& logPath,
                        const std::vector<std::string>& extraEnv) {
  // Output goes to a file the test may show; a pipe nobody reads would stall.
  platform::ProcessOptions options;
  // The shell takes logPath as $0 and the program with its arguments as "$@", so no quoting is
  // needed: {"app", "a b"} runs app with the one argument "a b". With exec the program replaces
  // the shell and keeps its process id, so signals and searches by pid reach the program itself.
  options.argv = {"/bin/sh", "-c", "exec \"$@\" >\"$0\" 2>&1", logPath};
  for (auto& a : argv) options.argv.push_back(std::move(a));
  options.cwd = cwd;
  options.env = Environment();
  options.env->insert(options.env->end(), extraEnv.begin(), extraEnv.end());
  options.in = platform::StreamMode::kNull;
  std::string error;
  // True means that the shell started. A program that cannot be found shows only later, as the
  // shell's exit.
  return process.Start(options, &error);
}

namespace {

// The decimal ids of the "window id # 0x..., 0x..." list xprop prints.
std::vector<std::string> WindowIds(const std::string& shown) {
  std::vector<std::string> ids;
  const size_t hash = shown.find('#');
  // xprop prints no '#' when the property is not set, so that case gives an empty list.
  if (hash == std::string::npos) return ids;
  std::istringstream in(shown.substr(hash + 1));
  for (std::string word; std::getline(in, word, ',');) {
    const size_t x = word.find("0x");
    if (x == std::string::npos) continue;
    // xprop prints hexadecimal and xdotool decimal. Converting, 0x1a to "26" for instance, lets
    // ids from both be compared as strings.
    ids.push_back(std::to_string(std::stoul(word.substr(x + 2), nullptr, 16)));
  }
  return ids;
}

}  // namespace

bool XvfbDisplay::StartWindowManager() {
  // A second call leaves the first start in place and does not check that the manager still runs.
  if (manager_.Started()) return true;
  // The stock configuration, with the settings and runtime folders of the
  // test; its output dropped.
  platform::ProcessOptions options;
  options.argv = {"openbox", "--sm-disable"};
  options.env = Environment();
  options.out = platform::StreamMode::kNull;
  options.err = platform::StreamMode::kNull;
  options.in = platform::StreamMode::kNull;
  if (!manager_.Start(options, &error_)) return false;
  // A window manager that follows the desktop conventions names its check
  // window on the root window once it manages the screen. On a loaded
  // machine openbox has been seen to end before it got there; it is
  // started again, as a user starts it again.
  int starts = 1;
  std::optional<int> ended;
  const bool up = WaitUntil(
      [&] {
        if (!manager_.Running()) {
          // Kept for the error text before the Process object is replaced. The count includes the
          // first start, so there are at most two restarts.
          ended = manager_.ExitCode();
          if (starts >= 3) return false;
          manager_ = platform::Process();
          ++starts;
          if (!manager_.Start(options, &error_)) starts = 3;
          return false;
        }
        platform::ProcessOptions prop;
        prop.argv = {"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"};
        prop.env = Environment();
        prop.err = platform::StreamMode::kNull;
        std::string shown;
        // xprop also exits with 0 when the property is missing, so its text has to be checked as
        // well.
        return platform::RunAndCapture(prop, shown) == 0 && shown.find("window id #") != std::string::npos;
      },
      kStartTimeoutMs);
  if (!up) {
    error_ = "the window manager did not start";
    if (ended) {
      error_ += " (it ended with " + std::to_string(*ended) + ", started " +
                std::to_string(starts) + " times)";
    }
  }
  return up;
}

// Bottom window first, as the property is defined. The window manager maintains it, so without one
// the list is empty.
std::vector<std::string> XvfbDisplay::StackingOrder() const {
  platform::ProcessOptions prop;
  prop.argv = {"xprop", "-root", "_NET_CLIENT_LIST_STACKING"};
  prop.env = Environment();
  prop.err = platform::StreamMode::kNull;
  std::string shown;
  if (platform::RunAndCapture(prop, shown) != 0) return {};
  return WindowIds(shown);
}

// Ids must be decimal, as StackingOrder gives them. A later place means higher: in {"10", "26",
// "31"}, "31" is above "26". False can also mean that one of the windows is not in the list.
bool XvfbDisplay::StackedAbove(const std::string& upper, const std::string& lower) const {
  const std::vector<std::string> stack = StackingOrder();
  const auto u = std::find(stack.begin(), stack.end(), upper), l = std::find(stack.begin(), stack.end(), lower);
  return u != stack.end() && l != stack.end() && u > l;
}

// The names are looked up again in each round, since the windows may still be opening. Where
// several match, the first one found counts. On a timeout the ids hold the last pair seen, or stay
// as the caller passed them if both were never shown together.
bool XvfbDisplay::WaitStackedAbove(const std::string& upper, const std::string& lower, int timeoutMs,
                                   std::string& upperId, std::string& lowerId) const {
  return WaitUntil(
      [&] {
        const std::vector<std::string> uppers = ShownWindowsNamed(upper), lowers = ShownWindowsNamed(lower);
        if (uppers.empty() || lowers.empty()) return false;
        upperId = uppers.front();
        lowerId = lowers.front();
        return StackedAbove(upperId, lowerId);
      },
      timeoutMs);
}

// The option chooses what xdotool matches, "--name" or "--pid" here. An empty list stands for no
// match as well as for a failed run.
std::vector<std::string> XvfbDisplay::ShownWindows(const std::string& option, const std::string& value) const {
  platform::ProcessOptions find;
  find.argv = {"xdotool", "search", "--onlyvisible", option, value};
  find.env = Environment();
  find.err = platform::StreamMode::kNull;
  std::string ids;
  std::vector<std::string> found;
  if (platform::RunAndCapture(find, ids) != 0) return found;
  std::istringstream lines(ids);
  for (std::string id; std::getline(lines, id);) {
    if (!id.empty()) found.push_back(id);
  }
  return found;
}

// xdotool reads the name as a regular expression that may match any part of a title: "Save" also
// finds "Save as".
std::vector<std::string> XvfbDisplay::ShownWindowsNamed(const std::string& name) const {
  return ShownWindows("--name", name);
}

// The window that this one belongs to, as a dialog does to its parent; empty when the property is
// not set or the window is gone.
std::string XvfbDisplay::TransientFor(const std::string& id) const {
  platform::ProcessOptions prop;
  prop.argv = {"xprop", "-id", id, "WM_TRANSIENT_FOR"};
  prop.env = Environment();
  prop.err = platform::StreamMode::kNull;
  std::string shown;
  if (platform::RunAndCapture(prop, shown) != 0) return {};
  const std::vector<std::string> ids = WindowIds(shown);
  return ids.empty() ? std::string() : ids.front();
}

// Finds only windows whose program has set its process id on them, as xdotool compares that
// property.
std::vector<std::string> XvfbDisplay::ShownWindowsOfProcess(int pid) const {
  return ShownWindows("--pid", std::to_string(pid));
}

std::optional<ScreenRect> XvfbDisplay::WindowRect(const std::string& id) const {
  platform::ProcessOptions info;
  info.argv = {"xwininfo", "-id", id};
  info.env = Environment();
  info.err = platform::StreamMode::kNull;
  std::string shown;
  if (platform::RunAndCapture(info, shown) != 0) return std::nullopt;
  // The "  Name:  value" lines of the window's absolute position and size.
  auto value = [&](const std::string& name) -> std::optional<int> {
    // The two leading spaces and the colon tie the match to a whole label, not the tail of a
    // longer one.
    const size_t at = shown.find("  " + name + ":");
    if (at == std::string::npos) return std::nullopt;
    // The 3 skips those two spaces and the colon: for "  Width: 640" the offset is 5 + 3 = 8, and
    // atoi passes over the blank before 640.
    return std::atoi(shown.c_str() + at + name.size() + 3);
  };
  const auto x = value("Absolute upper-left X"), y = value("Absolute upper-left Y");
  const auto w = value("Width"), h = value("Height");
  if (!x || !y || !w || !h) return std::nullopt;
  return ScreenRect{*x, *y, *w, *h};
}

std::optional<ScreenRect> XvfbDisplay::FrameRect(const std::string& id) const {
  std::optional<ScreenRect> r = WindowRect(id);
  if (!r) return std::nullopt;
  // The frame's left, right, top and bottom widths, where a window manager
  // drew one.
  platform::ProcessOptions prop;
  prop.argv = {"xprop", "-id", id, "_NET_FRAME_EXTENTS"};
  prop.env = Environment();
  prop.err = platform::StreamMode::kNull;
  std::string extents;
  int left = 0, right = 0, top = 0, bottom = 0;
  if (platform::RunAndCapture(prop, extents) == 0 && extents.find('=') != std::string::npos &&
      std::sscanf(extents.c_str() + extents.find('=') + 1, "%d, %d, %d, %d", &left, &right, &top, &bottom) == 4) {
    // The position moves out by the left and top widths, and the size grows by both sides. A
    // 200x150 window at 100,100 with extents 1, 1, 20, 5 gives 202x175 at 99,80. Without the
    // property the window's own rectangle is returned.
    r = ScreenRect{r->x - left, r->y - top, r->width + left + right, r->height + top + bottom};
  }
  return r;
}

namespace {

// Runs a helper program to its end, its output dropped; true on exit 0.
bool RunQuiet(std::vector<std::string> argv, std::optional<std::vector<std::string>> env) {
  platform::ProcessOptions options;
  options.argv = std::move(argv);
  options.env = std::move(env);
  options.out = platform::StreamMode::kNull;
  options.err = platform::StreamMode::kNull;
  options.in = platform::StreamMode::kNull;
  std::string output;
  // The result may hold no exit code at all; that counts as failure too.
  auto code = platform::RunAndCapture(options, output);
  return code && *code == 0;
}

}  // namespace

// Each call overwrites the same file under the root folder, so two grabs of one display must not
// run at once. The image may have been changed even when the result is false.
bool XvfbDisplay::Grab(Image& image) const {
  const std::string file = root_ + "/grab.rgb";
  if (!RunQuiet({"import", "-display", display_, "-window", "root", "-depth", "8", "rgb:" + file},
                std::nullopt)) {
    return false;
  }
  image.width = width_;
  image.height = height_;
  image.rgb = Slurp(file);
  // The rgb format is bare pixels without a header, so an 800x600 screen must give exactly
  // 1,440,000 bytes. A missing or cut-off file fails here.
  return image.rgb.size() == static_cast<size_t>(width_) * height_ * 3;
}

// The test sees only complete grabs. The last grab is handed out on failure too, so the caller can
// look at what was on the screen.
bool XvfbDisplay::WaitFor(const std::function<bool(const Image&)>& test, int timeoutMs,
                          Image* last) const {
  Image image;
  const bool ok = WaitUntil([&] { return Grab(image) && test(image); }, timeoutMs);
  if (last != nullptr) *last = std::move(image);
  return ok;
}

// import chooses the format by the file name's ending, so the path should end in .png.
bool XvfbDisplay::SavePng(const std::string& path) const {
  return RunQuiet({"import", "-display", display_, "-window", "root", path}, std::nullopt);
}

// True means that xdotool ran to its end, not that a program has reacted to the input; wait for
// the effect separately.
bool XvfbDisplay::Xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunQuiet(std::move(argv), Environment());
}

bool XvfbDisplay::Click(int x, int y) const {
  return Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

// An empty result can mean an empty clipboard or a failed xclip.
std::string XvfbDisplay::Clipboard() const {
  platform::ProcessOptions o;
  o.argv = {"xclip", "-o", "-selection", "clipboard"};
  o.env = Environment();
  o.err = platform::StreamMode::kNull;
  std::string copied;
  platform::RunAndCapture(o, copied);
  return copied;
}

void XvfbDisplay::SetClipboard(const std::string& text) const {
  // xclip stays to serve the text until another program takes the
  // clipboard: its output must not hold the pipe read here.
  platform::ProcessOptions o;
  // The text travels as $1, outside the script, so quotes and dollar signs in it stay as they are.
  // printf with '%s' adds no newline and leaves percent signs and backslashes alone. The second
  // "sh" only fills $0.
  o.argv = {"sh", "-c", "printf '%s' \"$1\" | xclip -selection clipboard >/dev/null 2>&1", "sh", text};
  o.env = Environment();
  o.err = platform::StreamMode::kNull;
  std::string ignored;
  platform::RunAndCapture(o, ignored);
}

// Runs xprop once for each shown window. The type is matched as part of the printed text, so
// "MENU" finds dropdown and popup menus alike. A window that closes in between is skipped.
std::vector<std::string> XvfbDisplay::ShownWindowsOfType(const std::string& type) const {
  std::vector<std::string> found;
  for (const std::string& id : ShownWindows("--name", "")) {
    platform::ProcessOptions prop;
    prop.argv = {"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"};
    prop.env = Environment();
    prop.err = platform::StreamMode::kNull;
    std::string shown;
    if (platform::RunAndCapture(prop, shown) == 0 && shown.find(type) != std::string::npos) found.push_back(id);
  }
  return found;
}

// The search leaves out --onlyvisible, so hidden windows count as well, and one match is enough.
// For side 48 it looks for "Icon (48 x 48)", the heading xprop prints above an icon of that size.
bool XvfbDisplay::HasWindowIcon(const std::string& title, int side) const {
  platform::ProcessOptions find;
  find.argv = {"xdotool", "search", "--name", title};
  find.env = Environment();
  find.err = platform::StreamMode::kNull;
  std::string ids;
  if (platform::RunAndCapture(find, ids) != 0) return false;
  const std::string want = "Icon (" + std::to_string(side) + " x " + std::to_string(side) + ")";
  std::istringstream lines(ids);
  for (std::string id; std::getline(lines, id);) {
    platform::ProcessOptions prop;
    prop.argv = {"xprop", "-id", id, "_NET_WM_ICON"};
    prop.env = Environment();
    prop.err = platform::StreamMode::kNull;
    std::string out;
    if (platform::RunAndCapture(prop, out) == 0 && out.find(want) != std::string::npos) return true;
  }
  return false;
}

// Returns the matching lines in the log's order, or an empty string if there are none. A line with
// several of the markers is added once, as the inner loop stops at the first.
std::string ToolkitComplaints(const std::string& log) {
  static const char* const kNoise[] = {"gtk_box_gadget_distribute", "gtk_distribute_natural_allocation",
                                       "Gtk-CRITICAL", "Gtk-WARNING", "Negative content", "*** BUG ***", "Debug: "};
  std::string found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    for (const char* noise : kNoise) {
      if (line.find(noise) != std::string::npos) {
        found += line + "\n";
        break;
      }
    }
  }
  return found;
}

std::string ArtefactPath(const std::string& name) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string folder = QENTRA_ARTEFACT_DIR;
  // Outside a running test there is no test info, and the file goes directly into the base folder.
  // A parameterised test has a slash in its name, which makes a nested folder; create_directories
  // makes every level.
  if (info != nullptr) folder += std::string("/") + info->test_suite_name() + "." + info->name();
  std::filesystem::create_directories(folder);
  return folder + "/" + name;
}

}  // namespace testing_gui
