// Flashor as a user runs it: the built program on a private X display,
// started with a .fui, reaching a software updater device of this process
// through the emulated usbfs and sysfs it inherits. Screenshots go to the
// test artefacts. Runs under umockdev-wrapper.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "firmware/channel/libusb_channel.h"
#include "firmware/updater/fui_firm.h"
#include "formats/intel_hex.h"
#include "platform/desktop.h"
#include "platform/file.h"
#include "platform/process.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"
#include "usbif/model/umockdev_adapters.h"

namespace {

using testing_gui::Image;
using testing_gui::Rgb;
using usbif_model::UmockdevAdapters;
using usbif_model::UpdaterModel;

constexpr int kTimeoutMs = 30000;
constexpr char kWindowClass[] = "KiwanFuWindowClassName";
// Badge colours of the tree's pictures.
constexpr Rgb kToUpdate{240, 140, 20};
constexpr Rgb kUpdated{30, 160, 60};
constexpr Rgb kFailed{210, 30, 30};

// Eight blocks of 64 bytes from 0x1000, the firmware in blocks 1 to 6; each
// byte holds the low byte of its address.
std::string Firmware() {
  std::vector<uint8_t> bytes;
  for (uint32_t a = 0x1040; a < 0x11C0; ++a) bytes.push_back(static_cast<uint8_t>(a));
  formats::HexWriter hex;
  hex.Data(0x1040, bytes);
  hex.End();
  return hex.Text();
}

// Where a colour shows on the screen, the leftmost such pixel: the tree lies
// left of the legend, which shows every picture once.
bool Find(const Image& image, Rgb colour, int* x, int* y) {
  for (int i = 0; i < image.width; ++i)
    for (int j = 0; j < image.height; ++j)
      if (image.Near(i, j, colour, 4)) {
        *x = i;
        *y = j;
        return true;
      }
  return false;
}

class FlashorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UmockdevAdapters::Available()) GTEST_SKIP() << "needs umockdev-wrapper";
    std::string error;
    ASSERT_TRUE(usb_.AddRootHub(3, &error)) << error;
    model_ = std::make_unique<UpdaterModel>("QDEV", "FW-2.0", 0, 64, 8, 0x1000);
    ASSERT_TRUE(usb_.AddUpdater(*model_, fwusb::DefaultUpdaterIds()[0], 2, &error)) << error;
    temp_.Write("fw.hex", Firmware());
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path());
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
  }
  void TearDown() override {
    for (platform::Process* p : {&first_, &second_}) {
      if (p->Started() && p->Running()) {
        p->Terminate(15);
        p->Wait(5000);
      }
    }
  }
  void Config(const std::string& extra) {
    temp_.Write("update.fui",
                "TITLE \"Adapter Firmware Update\"\n"
                "INSTRUCTION \"Connect the adapter with its USB cable.\\n\"\n"
                "INSTRUCTION \"Keep it connected until the update has finished.\"\n" +
                    extra +
                    "UPDATE QDEV * 0 \"Model adapter: firmware 2.0\" \"fw.hex\" 1040-11BF\n");
  }
  bool Start(platform::Process& process, const char* log) {
    return display_->Start(process, {QENTRA_FLASHOR_PROGRAM, temp_.File("update.fui")},
                           temp_.Path(), temp_.File(log));
  }
  std::vector<platform::WindowInfo> Windows() {
    std::vector<platform::WindowInfo> out;
    for (const auto& w : desktop_->EnumWindows())
      if (w.window_class == kWindowClass) out.push_back(w);
    return out;
  }
  bool WaitForColour(Rgb colour, int* x, int* y, Image* last = nullptr) {
    Image image;
    const bool ok = display_->WaitFor([&](const Image& i) { return Find(i, colour, x, y); },
                                      kTimeoutMs, &image);
    if (last) *last = image;
    return ok;
  }
  uint32_t Status() {
    std::string text;
    const std::string path = display_->RuntimeDir() + "/qentra/flashor/1-2.status";
    if (!platform::ReadWholeFile(path, text) || text.size() != 4) return 0;
    return static_cast<uint8_t>(text[0]);
  }
  // Clicks 20 pixels above the bottom edge of window `id`, 30 pixels in
  // from its left or right edge: where the buttons of the row sit.
  bool ClickCorner(const std::string& id, bool left) {
    platform::ProcessOptions geometry;
    geometry.argv = {"xdotool", "getwindowgeometry", "--shell", id};
    geometry.env = display_->Environment();
    std::string out;
    if (platform::RunAndCapture(geometry, out) != 0) return false;
    auto value = [&](const std::string& key) {
      const size_t at = out.find(key + "=");
      return at == std::string::npos ? 0 : std::stoi(out.substr(at + key.size() + 1));
    };
    const int x = left ? value("X") + 30 : value("X") + value("WIDTH") - 30;
    return display_->Click(x, value("Y") + value("HEIGHT") - 20);
  }
  // The mean brightness of the 9 x 5 pixels around (x, y).
  int Brightness(int x, int y) {
    Image image;
    if (!display_->Grab(image)) return -1;
    int sum = 0;
    for (int i = -4; i <= 4; ++i)
      for (int j = -2; j <= 2; ++j) {
        const Rgb c = image.At(x + i, y + j);
        sum += c.r + c.g + c.b;
      }
    return sum / (45 * 3);
  }
  // Presses the button under (x, y) with the mouse, as a user does, and
  // returns once the program has taken the release: the button shows
  // itself pressed (darker) and then no longer.
  ::testing::AssertionResult PressButton(int x, int y) {
    const int idle = Brightness(x, y);
    if (!display_->Xdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"}))
      return ::testing::AssertionFailure() << "no mouse";
    if (!testing_gui::WaitUntil([&] { return Brightness(x, y) < idle - 12; }, kTimeoutMs)) {
      display_->SavePng(testing_gui::ArtefactPath("not_pressed.png"));
      return ::testing::AssertionFailure() << "the button at " << x << "," << y
                                           << " never showed itself pressed (" << idle << " -> "
                                           << Brightness(x, y) << ")";
    }
    const int pressed = Brightness(x, y);
    if (!display_->Xdotool({"mouseup", "1"})) return ::testing::AssertionFailure() << "no mouse";
    if (!testing_gui::WaitUntil([&] { return Brightness(x, y) > pressed + 6; }, kTimeoutMs))
      return ::testing::AssertionFailure() << "the button stayed pressed";
    return ::testing::AssertionSuccess();
  }
  // Where Cancel sits in the window manager's frame of window `id`: the
  // bottom right corner, inside the frame's border.
  std::optional<std::pair<int, int>> CancelPoint(const std::string& id) {
    const std::optional<testing_gui::ScreenRect> frame = display_->FrameRect(id);
    if (!frame) return std::nullopt;
    return std::make_pair(frame->x + frame->width - 40, frame->y + frame->height - 28);
  }
  std::string UpdaterWindow() {
    std::vector<std::string> shown;
    testing_gui::WaitUntil(
        [&] { return !(shown = display_->ShownWindowsNamed("^Adapter Firmware Update$")).empty(); },
        kTimeoutMs);
    return shown.empty() ? std::string() : shown.front();
  }
  void EscOrCancelKeepsTheWindow(bool esc);

  UmockdevAdapters usb_;
  std::unique_ptr<UpdaterModel> model_, big_;
  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  std::unique_ptr<platform::Desktop> desktop_;
  platform::Process first_, second_;
};

TEST_F(FlashorWindow, DoubleClickUpdatesTheModelAdapter) {
  Config("");
  ASSERT_TRUE(Start(first_, "flashor.log"));
  int x = 0, y = 0;
  ASSERT_TRUE(WaitForColour(kToUpdate, &x, &y)) << temp_.Read("flashor.log");
  display_->SavePng(testing_gui::ArtefactPath("dialog.png"));
  ASSERT_EQ(Windows().size(), 1u);
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(x + 30), std::to_string(y),
                                 "click", "--repeat", "2", "--delay", "80", "1"}));
  ASSERT_TRUE(WaitForColour(kUpdated, &x, &y)) << temp_.Read("flashor.log");
  display_->SavePng(testing_gui::ArtefactPath("updated.png"));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return (Status() & 0x60) == 0x20; }, kTimeoutMs));
  std::lock_guard<std::mutex> hold(usb_.mutex());
  EXPECT_EQ(model_->writes(), 6);
  for (uint32_t a = 0x1040; a < 0x11C0; ++a) ASSERT_EQ(model_->flash[a - 0x1000], a & 0xFF) << a;
}

// At its start the updater registers the .fui type with the desktop and
// its window carries the program's icon.
TEST_F(FlashorWindow, RegistersUpdateFilesAndShowsItsIcon) {
  Config("");
  ASSERT_TRUE(Start(first_, "flashor.log"));
  int x = 0, y = 0;
  ASSERT_TRUE(WaitForColour(kToUpdate, &x, &y)) << temp_.Read("flashor.log");
  const std::string entry = temp_.Read("data/applications/qentra-flashor.desktop");
  EXPECT_NE(entry.find("\nExec=\"" + std::string(QENTRA_FLASHOR_PROGRAM) + "\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=application/x-qentra-fui;\n"), std::string::npos) << entry;
  const std::string package = temp_.Read("data/mime/packages/qentra-flashor.xml");
  EXPECT_NE(package.find("<glob pattern=\"*.fui\"/>"), std::string::npos) << package;
  EXPECT_NE(temp_.Read("data/icons/hicolor/scalable/apps/qentra-flashor.svg").find("<svg"), std::string::npos);
  EXPECT_TRUE(display_->HasWindowIcon("Adapter Firmware Update", 32));
}

TEST_F(FlashorWindow, ReadOutWritesTheFlashToAHexFile) {
  {
    std::lock_guard<std::mutex> hold(usb_.mutex());
    for (size_t i = 0; i < model_->flash.size(); ++i) model_->flash[i] = static_cast<uint8_t>(i * 5);
  }
  temp_.Write("update.fui", "TITLE \"Read out\"\nMODE AUTO\n"
                            "UPDATE QDEV * 0 \"Model adapter\" \"dump%d.hex\" 1000-11FF\n");
  ASSERT_TRUE(Start(first_, "flashor.log"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (Status() & 0x60) == 0x20; }, kTimeoutMs))
      << temp_.Read("flashor.log");
  int x = 0, y = 0;
  EXPECT_TRUE(WaitForColour(kUpdated, &x, &y));
  display_->SavePng(testing_gui::ArtefactPath("read-out.png"));
  // The file lies beside the configuration and holds the device's flash.
  CFuiFirm back;
  ASSERT_TRUE(back.ReadHexFile(temp_.File("dump0.hex"), 0, CFuiFirm::kImageSize - 1, 0));
  std::lock_guard<std::mutex> hold(usb_.mutex());
  EXPECT_TRUE(std::equal(model_->flash.begin(), model_->flash.end(), back.image.begin() + 0x1000));
  EXPECT_EQ(back.image[0x1000 + model_->flash.size()], 0xFF);
}

// Many entries naming one HEX file: the program holds its image once, and
// the entry that serves the adapter still writes the firmware.
TEST_F(FlashorWindow, ManyEntriesOfOneFileHoldOneImage) {
  std::string others;
  for (int i = 0; i < 400; ++i) others += "UPDATE OTHER" + std::to_string(i) + " * 0 \"Other\" \"fw.hex\" 1040-11BF\n";
  Config(others);
  ASSERT_TRUE(Start(first_, "flashor.log"));
  int x = 0, y = 0;
  ASSERT_TRUE(WaitForColour(kToUpdate, &x, &y)) << temp_.Read("flashor.log");
  // The largest resident size so far: 400 images of 2 MB would be 800 MB.
  std::string status;
  ASSERT_TRUE(platform::ReadWholeFile("/proc/" + std::to_string(first_.Pid()) + "/status", status));
  const size_t hwm = status.find("VmHWM:");
  ASSERT_NE(hwm, std::string::npos);
  EXPECT_LT(std::stol(status.substr(hwm + 6)), 300L * 1024) << status.substr(hwm, 30);
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(x + 30), std::to_string(y),
                                 "click", "--repeat", "2", "--delay", "80", "1"}));
  // The legend shows the updated picture too: the device's status word says
  // when its update has ended.
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (Status() & 0x60) == 0x20; }, kTimeoutMs))
      << temp_.Read("flashor.log");
  std::lock_guard<std::mutex> hold(usb_.mutex());
  for (uint32_t a = 0x1040; a < 0x11C0; ++a) ASSERT_EQ(model_->flash[a - 0x1000], a & 0xFF) << a;
}

TEST_F(FlashorWindow, VerifyFailureShowsItsMessage) {
  {
    std::lock_guard<std::mutex> hold(usb_.mutex());
    model_->corrupt_read_block = 6;
  }
  Config("MODE AUTO\n");
  ASSERT_TRUE(Start(first_, "flashor.log"));
  int x = 0, y = 0;
  ASSERT_TRUE(WaitForColour(kFailed, &x, &y)) << temp_.Read("flashor.log");
  display_->SavePng(testing_gui::ArtefactPath("failed.png"));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return (Status() & 0x60) == 0x60; }, kTimeoutMs));
}

// An adapter whose information block gives a block size of 0 has no flash
// to serve: writing and reading out both end as failures, no command of
// the run reaches the adapter and no dump file is made.
TEST_F(FlashorWindow, AnAdapterWithoutBlocksFailsBothWays) {
  struct Case {
    const char* name;
    const char* fui;
  };
  const Case cases[] = {
      {"write", "UPDATE QDEV * 0 \"Model adapter\" \"fw.hex\" 1040-11BF\n"},
      {"read-out", "UPDATE QDEV * 0 \"Model adapter\" \"dump%d.hex\" 1000-11FF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each run its own process, so the fixture ends it when a check stops the test.
    platform::Process& flashor = &c == cases ? first_ : second_;
    {
      std::lock_guard<std::mutex> hold(usb_.mutex());
      model_->info[24] = model_->info[25] = 0;
    }
    std::filesystem::remove(display_->RuntimeDir() + "/qentra/flashor/1-2.status");
    temp_.Write("update.fui", std::string("TITLE \"Adapter Firmware Update\"\nMODE AUTO\n") + c.fui);
    ASSERT_TRUE(Start(flashor, "flashor.log"));
    int x = 0, y = 0;
    EXPECT_TRUE(WaitForColour(kFailed, &x, &y)) << temp_.Read("flashor.log");
    display_->SavePng(testing_gui::ArtefactPath(std::string("no-blocks-") + c.name + ".png"));
    EXPECT_TRUE(testing_gui::WaitUntil([&] { return (Status() & 0x60) == 0x60; }, kTimeoutMs));
    EXPECT_FALSE(std::filesystem::exists(temp_.File("dump0.hex")));
    {
      std::lock_guard<std::mutex> hold(usb_.mutex());
      EXPECT_EQ(model_->writes(), 0);
      const std::vector<uint8_t> commands = model_->Commands();
      EXPECT_EQ(std::count(commands.begin(), commands.end(), UpdaterModel::kRead), 0);
      EXPECT_EQ(std::count(commands.begin(), commands.end(), UpdaterModel::kBegin), 0);
    }
    flashor.Terminate(15);
    flashor.Wait(5000);
  }
}

TEST_F(FlashorWindow, SecondUpdaterTakesTheFirstOnesPlace) {
  Config("REPLACERUNNINGRVT\n");
  ASSERT_TRUE(Start(first_, "first.log"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return Windows().size() == 1; }, kTimeoutMs))
      << temp_.Read("first.log");
  const platform::WindowHandle old_window = Windows()[0].handle;
  ASSERT_TRUE(Start(second_, "second.log"));
  // The first one ends; the second one's window is the only one left.
  EXPECT_TRUE(first_.Wait(kTimeoutMs).has_value()) << temp_.Read("second.log");
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] {
        auto w = Windows();
        return w.size() == 1 && w[0].handle != old_window && w[0].pid == second_.Pid();
      },
      kTimeoutMs));
  EXPECT_TRUE(second_.Running());
  int x = 0, y = 0;
  EXPECT_TRUE(WaitForColour(kToUpdate, &x, &y));
  display_->SavePng(testing_gui::ArtefactPath("taken-over.png"));
}

// Two X displays of one user, one runtime folder: an updater started with
// REPLACERUNNINGRVT on the second display leaves the first display's alone;
// one started on the first display takes the place of the updater there,
// and the second display's goes on.
TEST_F(FlashorWindow, ATakeOverStaysOnItsOwnDisplay) {
  Config("REPLACERUNNINGRVT\n");
  testing_gui::XvfbDisplay other(temp_.Path());
  ASSERT_TRUE(other.Ok()) << other.Error();
  platform::Desktop other_desktop(other.EndpointFolder());
  auto other_windows = [&] {
    std::vector<platform::WindowInfo> out;
    for (const auto& w : other_desktop.EnumWindows())
      if (w.window_class == kWindowClass) out.push_back(w);
    return out;
  };
  ASSERT_TRUE(Start(first_, "first.log"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return Windows().size() == 1; }, kTimeoutMs))
      << temp_.Read("first.log");
  ASSERT_TRUE(other.Start(second_, {QENTRA_FLASHOR_PROGRAM, temp_.File("update.fui")}, temp_.Path(),
                          temp_.File("second.log")));
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] {
        auto w = other_windows();
        return w.size() == 1 && w[0].pid == second_.Pid();
      },
      kTimeoutMs))
      << temp_.Read("second.log");
  EXPECT_TRUE(first_.Running()) << temp_.Read("second.log");
  ASSERT_EQ(Windows().size(), 1u);
  EXPECT_EQ(Windows()[0].pid, first_.Pid());
  // On the first display the take-over happens.
  platform::Process third;
  ASSERT_TRUE(Start(third, "third.log"));
  EXPECT_TRUE(first_.Wait(kTimeoutMs).has_value()) << temp_.Read("third.log");
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] {
        auto w = Windows();
        return w.size() == 1 && w[0].pid == third.Pid();
      },
      kTimeoutMs));
  EXPECT_TRUE(second_.Running());
  ASSERT_EQ(other_windows().size(), 1u);
  EXPECT_EQ(other_windows()[0].pid, second_.Pid());
  for (platform::Process* p : {&third, &second_}) {
    p->Terminate(15);
    p->Wait(5000);
  }
}

// Esc and the Cancel button stop an update, not the program: with none
// running they leave the window as it is, and an update started after them
// runs whole. The close box ends the program.
void FlashorWindow::EscOrCancelKeepsTheWindow(bool esc) {
  ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  Config("");
  ASSERT_TRUE(Start(first_, "flashor.log"));
  int x = 0, y = 0;
  ASSERT_TRUE(WaitForColour(kToUpdate, &x, &y)) << temp_.Read("flashor.log");
  const std::string window = UpdaterWindow();
  ASSERT_FALSE(window.empty());
  if (esc) {
    ASSERT_TRUE(display_->Xdotool({"windowactivate", "--sync", window, "key", "Escape"}));
  } else {
    const auto cancel = CancelPoint(window);
    ASSERT_TRUE(cancel);
    ASSERT_TRUE(PressButton(cancel->first, cancel->second));
  }
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(x + 30), std::to_string(y),
                                 "click", "--repeat", "2", "--delay", "80", "1"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return (Status() & 0x60) == 0x20; }, kTimeoutMs))
      << temp_.Read("flashor.log");
  EXPECT_TRUE(first_.Running());
  display_->SavePng(testing_gui::ArtefactPath(esc ? "after_esc.png" : "after_cancel.png"));
  ASSERT_TRUE(display_->Xdotool({"windowactivate", "--sync", window, "key", "alt+F4"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !first_.Running(); }, kTimeoutMs));
}

TEST_F(FlashorWindow, EscKeepsTheWindowAndTheCloseBoxEndsIt) { EscOrCancelKeepsTheWindow(true); }
TEST_F(FlashorWindow, CancelKeepsTheWindowAndTheCloseBoxEndsIt) { EscOrCancelKeepsTheWindow(false); }

// Closing the window during an update ends the program: the device stops
// after the request it is serving and is not written to its end by a
// process without a window.
TEST_F(FlashorWindow, TheCloseBoxDuringAnUpdateEndsItsWriting) {
  constexpr int kBlocks = 16384;  // 1 MB of 64-byte blocks: many seconds of writing
  big_ = std::make_unique<UpdaterModel>("QBIG", "FW-3.0", 0, 64, kBlocks, 0);
  UpdaterModel& big = *big_;
  std::string error;
  ASSERT_TRUE(usb_.AddUpdater(big, fwusb::DefaultUpdaterIds()[0], 3, &error)) << error;
  {
    std::vector<uint8_t> bytes(size_t{64} * kBlocks);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    formats::HexWriter hex;
    hex.Data(0, bytes);
    hex.End();
    temp_.Write("big.hex", hex.Text());
  }
  ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  temp_.Write("update.fui", "TITLE \"Adapter Firmware Update\"\nMODE AUTO\n"
                            "UPDATE QBIG * 0 \"Model adapter: big firmware\" \"big.hex\" 0-FFFFF\n");
  ASSERT_TRUE(Start(first_, "flashor.log"));
  const std::string window = UpdaterWindow();
  ASSERT_FALSE(window.empty()) << temp_.Read("flashor.log");
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] {
        std::lock_guard<std::mutex> hold(usb_.mutex());
        return big.writes() > 0;
      },
      kTimeoutMs))
      << temp_.Read("flashor.log");
  ASSERT_TRUE(display_->Xdotool({"windowactivate", "--sync", window, "key", "alt+F4"}));
  EXPECT_TRUE(first_.Wait(kTimeoutMs).has_value()) << "the program went on after its window closed";
  std::lock_guard<std::mutex> hold(usb_.mutex());
  EXPECT_LT(big.writes(), kBlocks / 2);
}

// On a screen smaller than the window's own size, under a window manager
// that frames it, the tree gives up height: the whole window with its
// Cancel button lies on the screen, and the button takes a press.
TEST_F(FlashorWindow, OnASmallScreenTheWholeWindowAndItsCancelAreReached) {
  desktop_.reset();
  display_.reset();
  display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path(), 640, 480);
  ASSERT_TRUE(display_->Ok()) << display_->Error();
  ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
  Config("");
  ASSERT_TRUE(Start(first_, "flashor.log"));
  int x = 0, y = 0;
  ASSERT_TRUE(WaitForColour(kToUpdate, &x, &y)) << temp_.Read("flashor.log");
  std::vector<std::string> shown;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return !(shown = display_->ShownWindowsNamed("^Adapter Firmware Update$")).empty(); }, kTimeoutMs));
  // The window manager may still move or size the frame after it shows.
  std::optional<testing_gui::ScreenRect> frame, last;
  int still = 0;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] {
        frame = display_->FrameRect(shown.front());
        still = frame && frame == last ? still + 1 : 0;
        last = frame;
        return still >= 5;
      },
      kTimeoutMs));
  display_->SavePng(testing_gui::ArtefactPath("small_screen.png"));
  EXPECT_GE(frame->x, 0);
  EXPECT_GE(frame->y, 0);
  EXPECT_LE(frame->x + frame->width, 640);
  EXPECT_LE(frame->y + frame->height, 480) << "frame " << frame->height << " high from " << frame->y;
  // Cancel sits in the bottom right corner, inside the frame's border.
  EXPECT_TRUE(PressButton(frame->x + frame->width - 40, frame->y + frame->height - 28));
}

// A path written bare keeps its case: the HEX file in a folder of mixed
// case is found.
TEST_F(FlashorWindow, ABarePathKeepsItsCase) {
  temp_.Write("Firmware/New.hex", Firmware());
  temp_.Write("update.fui", "TITLE \"Adapter Firmware Update\"\nUPDATE QDEV * 0 \"Model adapter\" " +
                                temp_.File("Firmware/New.hex") + " 1040-11BF\n");
  ASSERT_TRUE(Start(first_, "flashor.log"));
  int x = 0, y = 0;
  EXPECT_TRUE(WaitForColour(kToUpdate, &x, &y)) << temp_.Read("flashor.log");
  display_->SavePng(testing_gui::ArtefactPath("bare_path.png"));
}

// An installer that fails is reported: the updater, run from a folder of its
// own, starts a stand-in driver installer that exits with the failure code.
TEST_F(FlashorWindow, AFailedDriverInstallIsReported) {
  namespace fs = std::filesystem;
  fs::create_directories(temp_.File("tool/DeviceDriver"));
  fs::copy_file(QENTRA_FLASHOR_PROGRAM, temp_.File("tool/Flashor"));
  temp_.Write("tool/DeviceDriver/Drivalo", "#!/bin/sh\ntouch '" + temp_.File("installer-ran") + "'\nexit 128\n");
  fs::permissions(temp_.File("tool/DeviceDriver/Drivalo"), fs::perms::owner_all);
  Config("");
  ASSERT_TRUE(display_->Start(first_, {temp_.File("tool/Flashor"), temp_.File("update.fui")}, temp_.Path(),
                              temp_.File("flashor.log")));
  int x = 0, y = 0;
  ASSERT_TRUE(WaitForColour(kToUpdate, &x, &y)) << temp_.Read("flashor.log");
  std::vector<std::string> shown;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return !(shown = display_->ShownWindowsNamed("^Adapter Firmware Update$")).empty(); }, kTimeoutMs));
  ASSERT_TRUE(ClickCorner(shown.front(), true));  // Installing Device Driver
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return fs::exists(temp_.File("installer-ran")); }, kTimeoutMs));
  // The report is a second window of the updater's title.
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return display_->ShownWindowsNamed("^Adapter Firmware Update$").size() == 2; }, kTimeoutMs));
  display_->SavePng(testing_gui::ArtefactPath("install_failed.png"));
}

}  // namespace
