// Segmo under a private Xvfb display, started from the tool folder with a
// panel file of the sample chip: a scripted debugger peer sends display
// records and the panel's pixels follow; the panel modes by their keys; a
// second start; and the end-to-end run with QorQnt on the simulator.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>
#include <optional>
#include <thread>

#include "panel/db/panel_db.h"
#include "panel/doc/panel_doc.h"
#include "panel/link/debugger_link.h"
#include "panel/app/tests/fake_debugger.h"
#include "panel/doc/tests/metafile_fixture.h"
#include "panel/link/tests/panel_record.h"
#include "platform/desktop.h"
#include "platform/event_loop.h"
#include "gui/frame_placement.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/user_store.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"
#include "testing/test_user.h"

namespace {

using testing_gui::Image;
using testing_gui::Rgb;

constexpr int kTimeoutMs = 20000;
// The default panel's colours: unlit (display) and lit (definition).
const Rgb kUnlit{0x40, 0x40, 0x40}, kLit{0xFF, 0xFF, 0x80}, kConnected{0, 0, 0xFF};

std::string SuiteFile(const std::string& name) { return std::string(QENTRA_SUITE_DIR) + "/" + name; }

std::string Record(const std::string& chip, int32_t state, const std::string& data) {
  return segmo_test::PanelRecord(chip, state, data);
}

// The default panel of the sample chip: 4 commons x 16 segments, element
// (common i, segment j) on cells 10i+1..10i+8, 10j+1..10j+8.
std::string SamplePanelFile(const std::string& folder) {
  paneldb::CPanelDatabase db;
  paneldb::LoadZqdScript(db, SuiteFile("ZPE_DB/TQ71F000.ZQD"), [](const std::string&) {});
  segmo::CSegmoDoc doc(db);
  doc.NewPanelLayout(db.FindChip("TQ71F000"));
  const std::string path = folder + "/sample.zpe";
  platform::AtomicWriteFile(path, doc.WritePanelFile());
  return path;
}

// Pins of the sample chip lit by display bytes: p = 8 x byte + bit, common
// p mod 4, segment p div 4.
bool LitByData(const std::string& data, int common, int segment) {
  const int p = segment * 4 + common;
  return p / 8 < static_cast<int>(data.size()) && (static_cast<uint8_t>(data[p / 8]) >> (p % 8)) & 1;
}

class SegmoScreen : public ::testing::Test {
 protected:
  void SetUp() override { OpenDisplay(testing_gui::XvfbDisplay::kWidth, testing_gui::XvfbDisplay::kHeight, false); }
  // The test's display of `width` x `height`, with the window manager when
  // `managed`.
  void OpenDisplay(int width, int height, bool managed) {
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path(), width, height);
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    if (managed) {
      ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
    }
    desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
  }
  void TearDown() override {
    for (platform::Process* p : {&segmo_, &second_, &qorqnt_}) {
      if (p->Started() && p->Running()) {
        p->Terminate(15);
        p->Wait(5000);
      }
    }
  }
  void StartSegmo(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {SuiteFile("Segmo")};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(display_->Start(segmo_, argv, temp_.Path(), temp_.File("segmo.log")));
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return (window_ = desktop_->FindWindow(segmo::kSegmoWindowClass)) != 0; }, kTimeoutMs))
        << temp_.Read("segmo.log");
  }
  // File > Save As on the shown panel; the keys then go to the dialog's
  // name field, the pointer away from the completion list under it.
  void OpenSaveAs() {
    ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit); }, kTimeoutMs))
        << temp_.Read("segmo.log");
    display_->Click(origin_x_ + 4, origin_y_ + 4);  // the keys go to the panel
    ASSERT_TRUE(display_->Xdotool({"key", "alt+f"}));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
    ASSERT_TRUE(display_->Xdotool({"key", "a"}));
    std::vector<std::string> shown;
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return !(shown = display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG")).empty(); }, kTimeoutMs))
        << temp_.Read("segmo.log");
    ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", shown.back()}));
    ASSERT_TRUE(display_->Xdotool({"mousemove", "1000", "10"}));
  }
  // Every file under the test's folder, for messages.
  std::vector<std::string> Listing() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(temp_.Path())) out.push_back(e.path());
    return out;
  }
  // The panel's cell (0, 0) on the screen: one cell up and left of the
  // first element's top-left pixel, found by its colour.
  bool FindPanel(const Image& image, Rgb colour) {
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width / 2; ++x) {
        if (image.Near(x, y, colour, 2) && image.Near(x + 7, y + 7, colour, 2) &&
            !image.Near(x - 1, y, colour, 2) && !image.Near(x, y - 1, colour, 2)) {
          origin_x_ = x - 1;
          origin_y_ = y - 1;
          return true;
        }
      }
    }
    return false;
  }
  // The centre of element (common, segment).
  Rgb Element(const Image& image, int common, int segment) const {
    return image.At(origin_x_ + 10 * common + 4, origin_y_ + 10 * segment + 4);
  }
  bool PanelShows(const Image& image, const std::string& data) const {
    for (int c = 0; c < 4; ++c) {
      for (int s = 0; s < 16; ++s) {
        const Rgb want = LitByData(data, c, s) ? kLit : kUnlit;
        if (testing_gui::ColourDistance(Element(image, c, s), want) > 8) return false;
      }
    }
    return true;
  }
  bool WaitForPanel(const std::string& data, const std::string& shot) {
    Image last;
    const bool ok = display_->WaitFor([&](const Image& i) { return PanelShows(i, data); }, kTimeoutMs, &last);
    display_->SavePng(testing_gui::ArtefactPath(shot + ".png"));
    return ok;
  }

  // Standard error holds none of the toolkit's complaints about a widget
  // given a negative size or drawn in a negative rectangle, nor our debug
  // lines.
  static void ExpectNoComplaints(const std::string& log) {
    EXPECT_EQ(testing_gui::ToolkitComplaints(log), "") << log;
  }

  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  std::unique_ptr<platform::Desktop> desktop_;
  platform::Process segmo_, second_, qorqnt_;
  platform::WindowHandle window_ = 0;
  int origin_x_ = 0, origin_y_ = 0;
};

TEST_F(SegmoScreen, ThePanelFollowsTheDisplayRecordsAndGoesDarkWithoutADebugger) {
  const std::string panel = SamplePanelFile(temp_.Path());
  StartSegmo({panel});
  Image image;
  // No debugger: every element unlit.
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit); }, kTimeoutMs, &image))
      << temp_.Read("segmo.log");
  ASSERT_TRUE(WaitForPanel(std::string(8, '\0'), "no_debugger"));

  segmo_test::FakeDebugger debugger(display_->EndpointFolder());
  // Common 1, segment 3 (byte 1, bit 5) and common 0, segments 0 and 2.
  const std::string first("\x11\x20\0\0\0\0\0\0", 8);
  debugger.SetRecord(Record("TQ71F000", 1, first));
  EXPECT_TRUE(WaitForPanel(first, "first_record"));
  const std::string second("\0\0\0\0\0\0\x0F\x80", 8);
  debugger.SetRecord(Record("TQ71F000", 0, second));
  EXPECT_TRUE(WaitForPanel(second, "second_record"));
  // RESET is not a state the chip lights the panel in.
  debugger.SetRecord(Record("TQ71F000", 4, second));
  EXPECT_TRUE(WaitForPanel(std::string(8, '\0'), "reset_dark"));
  // The debugger goes: the panel goes dark and stays responsive.
  debugger.SetRecord(Record("TQ71F000", 1, first));
  EXPECT_TRUE(WaitForPanel(first, "lit_again"));
  debugger.Stop();
  EXPECT_TRUE(WaitForPanel(std::string(8, '\0'), "debugger_gone"));
  EXPECT_TRUE(desktop_->SendMessage(window_, platform::kWmUser, 0, 0, 5000).has_value());
}

// The first F5 after the start reaches the debugger as soon as the panel
// shows the link: the Debugger menu's keys are live once the link is.
TEST_F(SegmoScreen, TheFirstF5AfterTheStartSendsGo) {
  ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  // The debugger runs before Segmo starts: its endpoint makes the session's folder.
  std::filesystem::create_directories(display_->EndpointFolder());
  std::filesystem::permissions(display_->EndpointFolder(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  segmo_test::FakeDebugger debugger(display_->EndpointFolder());
  const std::string data("\x11\x20\0\0\0\0\0\0", 8);
  debugger.SetRecord(Record("TQ71F000", 0, data));
  ASSERT_TRUE(debugger.Registered());
  StartSegmo({"/TDTQ71F000"});
  // The record's lit elements show: the link is up.
  auto lit = [&](const Image& i) {
    for (int y = 0; y < i.height; ++y)
      for (int x = 0; x < i.width / 2; ++x)
        if (i.Near(x, y, kLit, 2)) return true;
    return false;
  };
  ASSERT_TRUE(display_->WaitFor(lit, kTimeoutMs)) << temp_.Read("segmo.log");
  display_->SavePng(testing_gui::ArtefactPath("linked_at_start.png"));
  ASSERT_TRUE(display_->Xdotool({"key", "F5"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !debugger.Commands().empty(); }, kTimeoutMs))
      << temp_.Read("segmo.log");
  EXPECT_EQ(debugger.Commands(), std::vector<std::string>{"+G NOMSG"});
}

// Panel > Delete All Connection, then File > Save: every element of the
// saved panel is without pair and position, all its bytes 0xFF.
TEST_F(SegmoScreen, DeleteAllConnectionLeavesNoPairAndNoPosition) {
  const std::string panel = SamplePanelFile(temp_.Path());
  const std::string before = temp_.Read("sample.zpe");
  ASSERT_GE(before.size(), 256u + 6 * 64);
  ASSERT_NE(before.substr(256, 6 * 64), std::string(6 * 64, '\xFF'));
  StartSegmo({panel});
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit); }, kTimeoutMs))
      << temp_.Read("segmo.log");
  display_->Click(origin_x_ + 4, origin_y_ + 4);  // the keys go to the panel
  ASSERT_TRUE(display_->Xdotool({"key", "alt+p"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"key", "d"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+s"}));
  std::string after;
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] {
        after = temp_.Read("sample.zpe");
        return after.size() >= 256 + 6 * 64 && after != before;
      },
      kTimeoutMs))
      << temp_.Read("segmo.log");
  display_->SavePng(testing_gui::ArtefactPath("deleted_all.png"));
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(256, 6 * 64), std::string(6 * 64, '\xFF'));
}

TEST_F(SegmoScreen, TheModeKeysShowTheDefinitionColours) {
  const std::string panel = SamplePanelFile(temp_.Path());
  StartSegmo({panel});
  Image image;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit); }, kTimeoutMs, &image));
  const int x = origin_x_ + 4, y = origin_y_ + 4;
  // Focus the view away from the element, so the click that selects it
  // below is never taken for the second half of a double click.
  display_->Click(origin_x_ + 200, origin_y_ + 100);
  ASSERT_TRUE(display_->Xdotool({"key", "space"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return i.Near(x + 10, y, kConnected); }, kTimeoutMs));
  display_->SavePng(testing_gui::ArtefactPath("panel_definition.png"));
  // A click selects the element under it: its pair's elements turn light red.
  display_->Click(x, y);
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return i.Near(x, y, Rgb{255, 128, 128}); }, kTimeoutMs));
  display_->SavePng(testing_gui::ArtefactPath("element_selected.png"));
  ASSERT_TRUE(display_->Xdotool({"key", "Return"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return i.Near(x, y, kUnlit); }, kTimeoutMs));
  display_->SavePng(testing_gui::ArtefactPath("emulation.png"));
}

// Save over a panel file its owner made read-only: the save is refused with
// a message and the file is the same file with the same bytes.
TEST_F(SegmoScreen, SaveOverAWriteProtectedPanelFileChangesNothing) {
  testing_support::TestUser user;
  if (!user.Made()) GTEST_SKIP() << user.Why();
  const std::string panel = SamplePanelFile(temp_.Path());
  const std::string before = temp_.Read("sample.zpe");
  ASSERT_EQ(::chmod(panel.c_str(), 0444), 0);
  struct stat was {};
  ASSERT_EQ(::stat(panel.c_str(), &was), 0);
  // The user's own folders for the run; the display serves any local user.
  std::filesystem::create_directories(temp_.File("user-run"));
  ASSERT_TRUE(user.Own(temp_.Path()));
  std::vector<std::string> argv = user.RunAs();
  argv.push_back(SuiteFile("Segmo"));
  argv.push_back(panel);
  ASSERT_TRUE(display_->Start(segmo_, argv, temp_.Path(), temp_.File("segmo.log"),
                              {"XDG_RUNTIME_DIR=" + temp_.File("user-run")}));
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit); }, kTimeoutMs))
      << temp_.Read("segmo.log");
  display_->Click(origin_x_ + 4, origin_y_ + 4);  // the keys go to the panel
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+s"}));
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return !display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG").empty(); }, kTimeoutMs))
      << temp_.Read("segmo.log");
  display_->SavePng(testing_gui::ArtefactPath("save_refused.png"));
  struct stat now {};
  ASSERT_EQ(::stat(panel.c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, was.st_ino);
  EXPECT_EQ(temp_.Read("sample.zpe"), before);
  segmo_.Terminate(9);
  segmo_.Wait(kTimeoutMs);
}

TEST_F(SegmoScreen, ASecondStartLeavesTheFirstAsItWas) {
  const std::string panel = SamplePanelFile(temp_.Path());
  StartSegmo({panel});
  Image image;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit); }, kTimeoutMs, &image));
  ASSERT_TRUE(display_->Start(second_, {SuiteFile("Segmo"), temp_.File("other.zpe")}, temp_.Path(),
                              temp_.File("second.log")));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !second_.Running(); }, kTimeoutMs));
  EXPECT_EQ(second_.Wait(5000), std::optional<int>(0));
  EXPECT_FALSE(platform::FileExists(temp_.File("other.zpe")));
  EXPECT_EQ(desktop_->FindWindow(segmo::kSegmoWindowClass), window_);
  EXPECT_TRUE(WaitForPanel(std::string(8, '\0'), "after_second_start"));
}

// Two X displays of one user, one runtime folder: Segmo on the first links
// to the debugger of its own display only, though the other display's
// debugger came later; its commands go there alone, and when its own
// debugger ends its panel goes dark. A Segmo on the second display runs
// beside the first, once per display.
TEST_F(SegmoScreen, OnTwoDisplaysEachSegmoLinksToItsOwnDebuggerAndRunsOnce) {
  testing_gui::XvfbDisplay other(temp_.Path());
  ASSERT_TRUE(other.Ok()) << other.Error();
  ASSERT_EQ(other.RuntimeDir(), display_->RuntimeDir());
  ASSERT_NE(other.EndpointFolder(), display_->EndpointFolder());
  const std::string panel = SamplePanelFile(temp_.Path());
  const std::string own_data("\x11\x20\0\0\0\0\0\0", 8), far_data("\0\0\0\0\0\0\x0F\x80", 8);
  StartSegmo({panel});
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit); }, kTimeoutMs))
      << temp_.Read("segmo.log");
  auto own = std::make_unique<segmo_test::FakeDebugger>(display_->EndpointFolder());
  own->SetRecord(Record("TQ71F000", 0, own_data));
  // The other display's debugger, the newer one, in its session's folder.
  std::filesystem::create_directories(other.EndpointFolder());
  std::filesystem::permissions(other.EndpointFolder(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  segmo_test::FakeDebugger far(other.EndpointFolder());
  far.SetRecord(Record("TQ71F000", 1, far_data));
  ASSERT_TRUE(own->Registered() && far.Registered());
  EXPECT_TRUE(WaitForPanel(own_data, "own_debugger"));
  // F5 sends Go to the own debugger.
  display_->Click(origin_x_ + 200, origin_y_ + 100);
  ASSERT_TRUE(display_->Xdotool({"key", "F5"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !own->Commands().empty(); }, kTimeoutMs));
  EXPECT_EQ(own->Commands(), std::vector<std::string>{"+G NOMSG"});
  EXPECT_GT(own->Answered(), 0);
  // The other display's Segmo starts and stays, and its debugger is asked
  // by it alone.
  ASSERT_TRUE(other.Start(second_, {SuiteFile("Segmo"), panel}, temp_.Path(), temp_.File("other.log")));
  platform::Desktop other_desktop(other.EndpointFolder());
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return other_desktop.FindWindow(segmo::kSegmoWindowClass) != 0; }, kTimeoutMs))
      << temp_.Read("other.log");
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return far.Answered() > 0; }, kTimeoutMs))
      << temp_.Read("other.log");
  other.SavePng(testing_gui::ArtefactPath("other_display.png"));
  EXPECT_TRUE(second_.Running()) << temp_.Read("other.log");
  EXPECT_EQ(desktop_->FindWindow(segmo::kSegmoWindowClass), window_);
  // Its own debugger ends: the panel goes dark, the other display's data
  // never shows.
  own.reset();
  EXPECT_TRUE(WaitForPanel(std::string(8, '\0'), "own_debugger_gone"));
  EXPECT_TRUE(far.Commands().empty());
  EXPECT_TRUE(second_.Running());
  second_.Terminate(15);
  second_.Wait(5000);
}

// The frame keeps its place in FrameStatus and comes back there; the panel
// file joins the recent files; the panel file type is registered and the
// window carries the program's icon.
TEST_F(SegmoScreen, KeepsItsPlaceAndRecentFilesAndRegistersPanelFiles) {
  const std::string panel = SamplePanelFile(temp_.Path());
  platform::UserStore store = platform::UserStore::AtFile(temp_.File("config/qentra/QtmVav/Zem System/Segmo/settings.ini"));
  auto runOnce = [&](const std::string& shot) {
    StartSegmo({panel});
    EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit); }, kTimeoutMs))
        << temp_.Read("segmo.log");
    display_->SavePng(testing_gui::ArtefactPath(shot + ".png"));
    EXPECT_TRUE(display_->HasWindowIcon("sample.zpe - ZEM Panel Emulator", 32));
    desktop_->PostMessage(window_, platform::kWmClose, 0, 0);
    EXPECT_EQ(segmo_.Wait(kTimeoutMs), std::optional<int>(0)) << temp_.Read("segmo.log");
    segmo_ = platform::Process();
  };

  // Without a stored placement: (0, 0), 640 x 480, shown.
  runOnce("default_place");
  const int x0 = origin_x_, y0 = origin_y_;
  const auto bytes = store.GetBinary("ZEM_PANEL_EMULATOR", "FrameStatus");
  ASSERT_TRUE(bytes);
  const auto kept = gui::FramePlacementRecord::Decode(*bytes);
  ASSERT_TRUE(kept) << bytes->size();
  EXPECT_EQ(kept->show, gui::kShowCmdShow);
  EXPECT_EQ(kept->normal, (gui::FrameEdges{0, 0, 640, 480}));
  EXPECT_EQ(store.GetString("Recent File List", "File1"), panel);

  // A stored place moves the frame by as much.
  gui::FramePlacementRecord moved = *kept;
  moved.normal = {100, 120, 900, 620};
  const auto encoded = moved.Encode();
  ASSERT_TRUE(store.WriteBinary("ZEM_PANEL_EMULATOR", "FrameStatus", {encoded.begin(), encoded.end()}));
  runOnce("stored_place");
  EXPECT_EQ(origin_x_ - x0, 100);
  EXPECT_EQ(origin_y_ - y0, 120);
  EXPECT_EQ(gui::FramePlacementRecord::Decode(*store.GetBinary("ZEM_PANEL_EMULATOR", "FrameStatus"))->normal,
            moved.normal);

  const std::string entry = temp_.Read("data/applications/qentra-segmo.desktop");
  EXPECT_NE(entry.find("MimeType=application/x-qentra-zpe;"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Segmo\" %f"), std::string::npos) << entry;
  EXPECT_NE(temp_.Read("data/mime/packages/qentra-segmo.xml").find("<glob pattern=\"*.zpe\"/>"), std::string::npos);
  EXPECT_NE(temp_.Read("data/icons/hicolor/scalable/apps/qentra-segmo.svg").find("<svg"), std::string::npos);
  // Segmo is the user's default for panel files.
  EXPECT_NE(temp_.Read("config/mimeapps.list").find("[Default Applications]\napplication/x-qentra-zpe=qentra-segmo.desktop;\n"),
            std::string::npos)
      << temp_.Read("config/mimeapps.list");
}

// Under a window manager the frame comes back at its stored place and size,
// and writes that place back when it is closed.
TEST_F(SegmoScreen, UnderAWindowManagerTheStoredPlaceIsTaken) {
  ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  const std::string panel = SamplePanelFile(temp_.Path());
  platform::UserStore store = platform::UserStore::AtFile(temp_.File("config/qentra/QtmVav/Zem System/Segmo/settings.ini"));
  gui::FramePlacementRecord stored;
  stored.show = gui::kShowCmdShow;
  stored.normal = {100, 120, 900, 620};
  const auto encoded = stored.Encode();
  ASSERT_TRUE(store.WriteBinary("ZEM_PANEL_EMULATOR", "FrameStatus", {encoded.begin(), encoded.end()}));
  StartSegmo({panel});
  const testing_gui::ScreenRect wanted{100, 120, 800, 500};
  std::optional<testing_gui::ScreenRect> seen;
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] {
        const std::vector<std::string> ids = display_->ShownWindowsNamed("^sample.zpe - ZEM Panel Emulator$");
        return !ids.empty() && (seen = display_->FrameRect(ids.front())) && *seen == wanted;
      },
      kTimeoutMs))
      << (seen ? std::to_string(seen->x) + "," + std::to_string(seen->y) + " " + std::to_string(seen->width) + "x" +
                     std::to_string(seen->height)
               : "no frame")
      << "\n" << temp_.Read("segmo.log");
  display_->SavePng(testing_gui::ArtefactPath("stored_place.png"));
  desktop_->PostMessage(window_, platform::kWmClose, 0, 0);
  EXPECT_EQ(segmo_.Wait(kTimeoutMs), std::optional<int>(0)) << temp_.Read("segmo.log");
  EXPECT_EQ(gui::FramePlacementRecord::Decode(*store.GetBinary("ZEM_PANEL_EMULATOR", "FrameStatus"))->normal,
            stored.normal);
}

// A vector picture chosen with Ctrl+P and the open dialog becomes the panel
// definition: its shapes are the elements, shown grey (not connected) on
// white at their places.
TEST_F(SegmoScreen, AVectorPictureBecomesThePanelDefinition) {
  const std::string panel = SamplePanelFile(temp_.Path());
  // Two bars side by side and a disc, without outlines, 200 x 100 pixels
  // at 100 dpi.
  const std::string emf = segmo_test::EmfWriter(200, 100)
                              .Rec(37, {0x80000008})
                              .Rec(39, {1, 0, segmo_test::Rgb(255, 0, 0), 0})
                              .Rec(37, {1})
                              .Rec(43, {20, 20, 60, 80})
                              .Rec(43, {80, 20, 120, 80})
                              .Rec(42, {140, 20, 190, 70})
                              .Bytes();
  temp_.Write("panel.emf", emf);
  StartSegmo({panel});
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit); }, kTimeoutMs))
      << temp_.Read("segmo.log");
  display_->Click(origin_x_ + 4, origin_y_ + 4);
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+p"}));
  // The open dialog (titled with the program's name, as the toolkit does
  // for a dialog without a title) opens in the current folder, Segmo's, and
  // takes the typed name there (a whole path would meet its completion).
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^Segmo$"}); }, kTimeoutMs))
      << temp_.Read("segmo.log");
  display_->SavePng(testing_gui::ArtefactPath("open_dialog.png"));
  ASSERT_TRUE(display_->Xdotool({"type", "--delay", "50", "panel.emf"}));
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^Segmo$"}) &&
                   display_->Xdotool({"key", "Return"}) &&
                   !display_->Xdotool({"search", "--onlyvisible", "--name", "^Segmo$"}); },
      kTimeoutMs));
  // The panel's top-left is now the picture's; at 96 dpi a picture pixel
  // of 100 dpi is 0.96 of a screen pixel.
  const Rgb grey{128, 128, 128}, white{255, 255, 255};
  const auto at = [&](const Image& i, double x, double y) {
    return i.At(origin_x_ + static_cast<int>(x * 0.96), origin_y_ + static_cast<int>(y * 0.96));
  };
  Image last;
  const bool shown = display_->WaitFor(
      [&](const Image& i) {
        return testing_gui::ColourDistance(at(i, 40, 50), grey) <= 2 &&
               testing_gui::ColourDistance(at(i, 100, 50), grey) <= 2 &&
               testing_gui::ColourDistance(at(i, 165, 45), grey) <= 2 &&
               testing_gui::ColourDistance(at(i, 70, 50), white) <= 2 &&
               testing_gui::ColourDistance(at(i, 10, 10), white) <= 2;
      },
      kTimeoutMs, &last);
  display_->SavePng(testing_gui::ArtefactPath("vector_definition.png"));
  EXPECT_TRUE(shown) << temp_.Read("segmo.log");
}

// Closing with a changed panel asks whether to save it: Cancel keeps Segmo
// running with the change, Yes saves it and ends.
TEST_F(SegmoScreen, CancelOnTheSaveQuestionKeepsTheChangedPanelOpen) {
  const std::string panel = SamplePanelFile(temp_.Path());
  const std::string before = temp_.Read("sample.zpe");
  StartSegmo({panel});
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit); }, kTimeoutMs))
      << temp_.Read("segmo.log");
  // Panel > Delete All Connection changes the panel.
  display_->Click(origin_x_ + 4, origin_y_ + 4);
  ASSERT_TRUE(display_->Xdotool({"key", "alt+p"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"key", "d"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
  auto question = [&] {
    std::vector<std::string> shown;
    testing_gui::WaitUntil([&] { return !(shown = display_->ShownWindowsNamed("^Segmo$")).empty(); }, kTimeoutMs);
    return shown.empty() ? std::string() : shown.front();
  };
  auto answer = [&](const std::string& box, const std::string& key) {
    return display_->Xdotool({"windowfocus", "--sync", box, "key", key});
  };

  desktop_->PostMessage(window_, platform::kWmClose, 0, 0);
  std::string box = question();
  ASSERT_FALSE(box.empty()) << temp_.Read("segmo.log");
  display_->SavePng(testing_gui::ArtefactPath("save_question.png"));
  ASSERT_TRUE(answer(box, "Escape"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return display_->ShownWindowsNamed("^Segmo$").empty(); }, kTimeoutMs));
  EXPECT_TRUE(segmo_.Running());
  EXPECT_TRUE(desktop_->SendMessage(window_, platform::kWmUser, 0, 0, kTimeoutMs).has_value());
  EXPECT_EQ(temp_.Read("sample.zpe"), before);
  display_->SavePng(testing_gui::ArtefactPath("after_cancel.png"));

  // Yes, the default button, saves the change.
  desktop_->PostMessage(window_, platform::kWmClose, 0, 0);
  box = question();
  ASSERT_FALSE(box.empty());
  ASSERT_TRUE(answer(box, "Return"));
  EXPECT_EQ(segmo_.Wait(kTimeoutMs), std::optional<int>(0)) << temp_.Read("segmo.log");
  EXPECT_NE(temp_.Read("sample.zpe"), before);
}

// File > Save As: a name typed into the dialog and one Return save the
// panel under that name, with the panel file's extension added.
TEST_F(SegmoScreen, OneReturnInTheSaveAsDialogSavesUnderTheTypedName) {
  const std::string panel = SamplePanelFile(temp_.Path());
  StartSegmo({panel});
  ASSERT_NO_FATAL_FAILURE(OpenSaveAs());
  ASSERT_TRUE(display_->Xdotool({"type", "--delay", "20", temp_.File("copy")}));
  display_->SavePng(testing_gui::ArtefactPath("save_as_typed.png"));
  ASSERT_TRUE(display_->Xdotool({"key", "Return"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return temp_.Read("copy.zpe") == temp_.Read("sample.zpe"); }, kTimeoutMs))
      << temp_.Read("segmo.log");
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG").empty(); }, kTimeoutMs));
  display_->SavePng(testing_gui::ArtefactPath("save_as_saved.png"));
}

// Save As starts in the open panel's folder, not the program's working
// folder, with the panel's name in the field: a prefix typed before the
// name saves a copy beside it.
TEST_F(SegmoScreen, SaveAsStartsInThePanelsFolderWithItsName) {
  std::filesystem::create_directories(temp_.File("panels"));
  const std::string panel = SamplePanelFile(temp_.File("panels"));
  StartSegmo({panel});
  ASSERT_NO_FATAL_FAILURE(OpenSaveAs());
  ASSERT_TRUE(display_->Xdotool({"key", "Home"}));
  ASSERT_TRUE(display_->Xdotool({"type", "--delay", "20", "copy-of-"}));
  display_->SavePng(testing_gui::ArtefactPath("save_as_in_panel_folder.png"));
  ASSERT_TRUE(display_->Xdotool({"key", "Return"}));
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return temp_.Read("panels/copy-of-sample.zpe") == temp_.Read("panels/sample.zpe"); }, kTimeoutMs))
      << ::testing::PrintToString(Listing()) << temp_.Read("segmo.log");
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG").empty(); }, kTimeoutMs));
}

// Under a window manager the chip question of a new panel comes above the
// frame it belongs to, not hidden behind it.
TEST_F(SegmoScreen, TheChipQuestionAtStartComesAboveItsFrame) {
  ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  ASSERT_TRUE(display_->Start(segmo_, {SuiteFile("Segmo")}, temp_.Path(), temp_.File("segmo.log")));
  std::string frame, dialog;
  const bool above = display_->WaitStackedAbove("^Select Chip$", "^ZEM Panel Emulator$", kTimeoutMs, dialog, frame);
  display_->SavePng(testing_gui::ArtefactPath("chip_question.png"));
  ASSERT_TRUE(above) << "stacking " << ::testing::PrintToString(display_->StackingOrder()) << " frame " << frame
                     << " dialog " << dialog << "\n" << temp_.Read("segmo.log");
  EXPECT_EQ(display_->TransientFor(dialog), frame);
  // Return takes the chip; the new panel shows.
  ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", dialog, "key", "Return"}));
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return !display_->ShownWindowsNamed("^Untitled - ZEM Panel Emulator$").empty(); }, kTimeoutMs));
  display_->SavePng(testing_gui::ArtefactPath("new_panel.png"));
}

// A file that is not a panel file at all is named in a box before the chip
// of the new panel is asked for, and Cancel there leaves it as it was; an
// empty file (the IDE makes one for a new project) is not: its chip is
// asked for at once.
TEST_F(SegmoScreen, AFileThatIsNoPanelFileIsNamedBeforeTheChipQuestion) {
  std::string noise;
  for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>((i * 7919 + 13) % 251));
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "an empty file" : "a file of other bytes");
    const std::string text = empty ? std::string() : noise;
    const std::string path = temp_.Write(empty ? "empty.zpe" : "noise.zpe", text);
    platform::Process& segmo = empty ? second_ : segmo_;
    ASSERT_TRUE(display_->Start(segmo, {SuiteFile("Segmo"), path}, temp_.Path(), temp_.File("segmo.log")));
    auto box = [&] {
      std::vector<std::string> named = display_->ShownWindowsNamed("^Segmo$");
      const std::vector<std::string> dialogs = display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG");
      std::erase_if(named, [&](const std::string& id) {
        return std::find(dialogs.begin(), dialogs.end(), id) == dialogs.end();
      });
      return named;
    };
    std::vector<std::string> shown, question;
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] {
          shown = box();
          question = display_->ShownWindowsNamed("^Select Chip$");
          return !shown.empty() || !question.empty();
        },
        kTimeoutMs))
        << temp_.Read("segmo.log");
    display_->SavePng(testing_gui::ArtefactPath(empty ? "empty_file.png" : "not_a_panel_file.png"));
    if (empty) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_FALSE(shown.empty()) << "the chip question came first";
      EXPECT_TRUE(question.empty());
      ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", shown.front(), "key", "Return"}));
      ASSERT_TRUE(testing_gui::WaitUntil(
          [&] { return !(question = display_->ShownWindowsNamed("^Select Chip$")).empty(); }, kTimeoutMs))
          << temp_.Read("segmo.log");
    }
    ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", question.front(), "key", "Escape"}));
    EXPECT_TRUE(testing_gui::WaitUntil([&] { return display_->ShownWindowsNamed("^Select Chip$").empty(); },
                                       kTimeoutMs));
    EXPECT_EQ(temp_.Read(empty ? "empty.zpe" : "noise.zpe"), text);
    segmo.Terminate(15);
    segmo.Wait(kTimeoutMs);
  }
}

// A start that asks for the chip leaves on standard error none of the
// toolkit's complaints about widgets given too little room (the chip list
// was once made shorter than its own scroll bar) and none of our debug lines.
TEST_F(SegmoScreen, AStartWithTheChipQuestionLeavesNoToolkitComplaints) {
  ASSERT_TRUE(display_->Start(segmo_, {SuiteFile("Segmo")}, temp_.Path(), temp_.File("segmo.log")));
  std::vector<std::string> dialog;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !(dialog = display_->ShownWindowsNamed("^Select Chip$")).empty(); },
                                     kTimeoutMs))
      << temp_.Read("segmo.log");
  ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", dialog.front(), "key", "Return"}));
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return !display_->ShownWindowsNamed("^Untitled - ZEM Panel Emulator$").empty(); }, kTimeoutMs))
      << temp_.Read("segmo.log");
  ExpectNoComplaints(temp_.Read("segmo.log"));
}

// Segmo on a screen of 1280 x 1024 under a window manager, which shows a
// new frame only once it has told the toolkit its decorations.
class SegmoUnderAWindowManager : public SegmoScreen {
 protected:
  void SetUp() override { OpenDisplay(1280, 1024, true); }
};

// Under a window manager a start leaves none of the toolkit's complaints
// about widgets given too little room: the frame's bars, its tool bar and
// the panes' scroll bars were once laid out in a window of 2 x 1 pixels
// before the frame showed. With the chip question and with a panel file.
TEST_F(SegmoUnderAWindowManager, AStartLeavesNoToolkitComplaints) {
  const std::string panel = SamplePanelFile(temp_.Path());
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* title;
  };
  const Case cases[] = {
      {"the chip question", {}, "^Untitled - ZEM Panel Emulator$"},
      {"a panel file", {panel}, "^sample.zpe - ZEM Panel Emulator$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    segmo_ = platform::Process();
    std::vector<std::string> argv{SuiteFile("Segmo")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(display_->Start(segmo_, argv, temp_.Path(), temp_.File("segmo.log")));
    if (c.args.empty()) {
      std::vector<std::string> dialog;
      ASSERT_TRUE(testing_gui::WaitUntil(
          [&] { return !(dialog = display_->ShownWindowsNamed("^Select Chip$")).empty(); }, kTimeoutMs))
          << temp_.Read("segmo.log");
      ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", dialog.front(), "key", "Return"}));
    }
    std::vector<std::string> frame;
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return !(frame = display_->ShownWindowsNamed(c.title)).empty(); },
                                       kTimeoutMs))
        << temp_.Read("segmo.log");
    ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit); }, kTimeoutMs))
        << temp_.Read("segmo.log");
    display_->SavePng(testing_gui::ArtefactPath(std::string("quiet start with ") + c.what + ".png"));
    ExpectNoComplaints(temp_.Read("segmo.log"));
    desktop_->PostMessage(desktop_->FindWindow(segmo::kSegmoWindowClass), platform::kWmClose, 0, 0);
    ASSERT_EQ(segmo_.Wait(kTimeoutMs), std::optional<int>(0)) << temp_.Read("segmo.log");
  }
}

// A frame made narrower than the left pane, or smaller than the views'
// scroll bars need, in each of the panel's modes, leaves none of the
// toolkit's complaints: the right pane was once squeezed to the splitter's
// least pane of 20 pixels, too narrow for its scroll bars, and the frame
// had no least size; at its least size the help of a menu item, shown in
// the status bar's message pane, was drawn in a negative rectangle. Back
// at its size the panel shows again.
TEST_F(SegmoUnderAWindowManager, AFrameMadeSmallLeavesNoToolkitComplaints) {
  StartSegmo({SamplePanelFile(temp_.Path())});
  std::vector<std::string> frame;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return !(frame = display_->ShownWindowsNamed("^sample.zpe - ZEM Panel Emulator$")).empty(); },
      kTimeoutMs));
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit); }, kTimeoutMs))
      << temp_.Read("segmo.log");
  // Emulation, panel definition (Space) and short definition (Insert) each
  // keep their own left pane width.
  for (const char* mode : {"", "space", "Insert"}) {
    SCOPED_TRACE(mode);
    if (*mode != '\0') {
      ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", frame.front(), "key", mode}));
    }
    for (const char* size : {"400 300", "300 200", "150 100", "60 40"}) {
      std::istringstream wh(size);
      std::string w, h;
      wh >> w >> h;
      ASSERT_TRUE(display_->Xdotool({"windowsize", frame.front(), w, h}));
    }
    std::optional<testing_gui::ScreenRect> seen;
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return (seen = display_->FrameRect(frame.front())) && seen->width < 400 && seen->height < 200; },
        kTimeoutMs));
    // The File menu's items, each with its help in the message pane.
    ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", frame.front(), "key", "alt+f"}));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
    ASSERT_TRUE(display_->Xdotool({"key", "Down", "Down", "Down", "Escape", "Escape"}));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
    // Events come in order: once the frame is back at its size, every
    // smaller layout before it has been done.
    ASSERT_TRUE(display_->Xdotool({"windowsize", frame.front(), "640", "480"}));
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return (seen = display_->FrameRect(frame.front())) && seen->width >= 640 && seen->height >= 480; },
        kTimeoutMs));
  }
  ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", frame.front(), "key", "Return"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit); }, kTimeoutMs));
  display_->SavePng(testing_gui::ArtefactPath("back_at_its_size.png"));
  ExpectNoComplaints(temp_.Read("segmo.log"));
}

// With nothing stored, Segmo's first frame opens beside the frame another
// program of the suite shows (here Glf2's, with its chip question), not
// over it, when the screen has room: the frames as the X server has them.
TEST_F(SegmoUnderAWindowManager, TheFirstFrameOpensBesideAnotherProgramsFrame) {
  platform::Process glf2;
  ASSERT_TRUE(display_->Start(glf2, {SuiteFile("Glf2")}, temp_.Path(), temp_.File("glf2.log")));
  std::vector<std::string> other;
  std::optional<testing_gui::ScreenRect> other_rect;
  ASSERT_TRUE(testing_gui::WaitUntil([&] {
    return !display_->ShownWindowsNamed("^CPU Type$").empty() &&
           !(other = display_->ShownWindowsNamed("^GLF2$")).empty() && (other_rect = display_->FrameRect(other.front()));
  }, kTimeoutMs)) << temp_.Read("glf2.log");
  StartSegmo({SamplePanelFile(temp_.Path())});
  const auto text = [](const std::optional<testing_gui::ScreenRect>& r) {
    return r ? std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->width) + "x" +
                   std::to_string(r->height)
             : std::string("none");
  };
  std::optional<testing_gui::ScreenRect> seen;
  const bool beside = testing_gui::WaitUntil([&] {
    const std::vector<std::string> ids = display_->ShownWindowsNamed("^sample.zpe - ZEM Panel Emulator$");
    if (ids.empty() || !(seen = display_->FrameRect(ids.front())) || seen->width < 600) return false;
    const testing_gui::ScreenRect& o = *other_rect;
    const int w = std::min(seen->x + seen->width, o.x + o.width) - std::max(seen->x, o.x);
    const int h = std::min(seen->y + seen->height, o.y + o.height) - std::max(seen->y, o.y);
    return (w <= 0 || h <= 0) && seen->x + seen->width <= 1280 && seen->y + seen->height <= 1024;
  }, kTimeoutMs);
  display_->SavePng(testing_gui::ArtefactPath("beside.png"));
  EXPECT_TRUE(beside) << "Segmo at " << text(seen) << ", Glf2 at " << text(other_rect) << "\n"
                      << temp_.Read("segmo.log");
  glf2.Terminate(15);
  glf2.Wait(kTimeoutMs);
}

// Help Topics shows the emulator's manual with the desktop's viewer, and says
// so when no viewer shows it.
TEST_F(SegmoScreen, HelpTopicsOpensTheManualOrSaysNoViewerStarted) {
  namespace fs = std::filesystem;
  fs::create_directories(temp_.File("bin"));
  const std::string viewer = temp_.File("bin/xdg-open");
  const std::string seen = temp_.File("viewed.txt");
  temp_.Write("bin/xdg-open", "#!/bin/sh\necho \"$@\" >> '" + seen + "'\n[ ! -e '" + temp_.File("fail") + "' ]\n");
  fs::permissions(viewer, fs::perms::owner_all);
  const std::string path = "PATH=" + temp_.File("bin") + ":" + platform::GetEnvOr("PATH", "/usr/bin:/bin");
  ASSERT_TRUE(display_->Start(segmo_, {SuiteFile("Segmo"), SamplePanelFile(temp_.Path())}, temp_.Path(),
                              temp_.File("segmo.log"), {path}));
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return (window_ = desktop_->FindWindow(segmo::kSegmoWindowClass)) != 0; }, kTimeoutMs));
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit); }, kTimeoutMs));
  auto helpTopics = [&] {
    display_->Click(origin_x_ + 4, origin_y_ + 4);
    return display_->Xdotool({"key", "alt+h"}) &&
           testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs) &&
           display_->Xdotool({"key", "h"});
  };
  ASSERT_TRUE(helpTopics());
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return temp_.Read("viewed.txt").find(SuiteFile("Manuals/Segmo_E.html")) != std::string::npos; },
      kTimeoutMs))
      << temp_.Read("viewed.txt") << temp_.Read("segmo.log");
  // No viewer: a message says so.
  temp_.Write("fail", "");
  ASSERT_TRUE(helpTopics());
  std::vector<std::string> box;
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !(box = display_->ShownWindowsNamed("^Segmo$")).empty(); },
                                     kTimeoutMs));
  display_->SavePng(testing_gui::ArtefactPath("no_viewer.png"));
}

// The bytes of the last "* 00000700" line a DB 700 707 printed, or empty.
std::string LastDisplayDump(const std::string& log) {
  const size_t at = log.rfind("* 00000700 ");
  if (at == std::string::npos) return {};
  std::istringstream in(log.substr(at + 11, 3 * 8));
  std::string bytes;
  for (int i = 0; i < 8; ++i) {
    unsigned v;
    if (!(in >> std::hex >> v)) return {};
    bytes.push_back(static_cast<char>(v));
  }
  return bytes;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// QorQnt runs a program that counts in the display memory; Segmo, started
// with the sample panel, follows it: at two stops its elements show what DB
// prints of the display memory. Runs only when QorQnt answers the panel's
// subscriptions.
TEST_F(SegmoScreen, FollowsQorQntCountingOnTheSimulator) {
  namespace fs = std::filesystem;
  fs::copy_file(QENTRA_DISPLAY_COUNTER_ELF, temp_.File("display.elf"));
  fs::create_directories(temp_.File("settings/QorQnt"));
  const std::string batch = temp_.Write("start.cmd", "LOAD display.elf\nSBP 800A\n");
  temp_.Write("QTMZ71.INI", "[DIVAR_ZEM71]\r\nDRIVER=EMULATION\r\nZLD_FILE=" + std::string(QENTRA_SAMPLE_ZLD) +
                                "\r\nENV_PATH=" + temp_.File("settings") + "\r\nINITIAL_BATCH=" + batch + "\r\n");
  ASSERT_TRUE(display_->Start(qorqnt_, {QENTRA_QORQNT_PROGRAM}, temp_.Path(), temp_.File("console.log"),
                              {"QTMZ71_INI_PATH=" + temp_.File("QTMZ71.INI")}));
  platform::WindowHandle debugger = 0;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return (debugger = desktop_->FindWindow(segmo::kDebuggerWindowClass)) != 0; }, kTimeoutMs))
      << temp_.Read("console.log");
  auto log = [&] { return temp_.Read("console.log"); };
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return log().find("SBP 800A") != std::string::npos; }, kTimeoutMs))
      << log();

  // Does this QorQnt answer a subscription? A window of our own asks.
  {
    platform::PollLoop loop;
    std::atomic<bool> answered{false};
    auto probe = desktop_->CreateEndpoint("SegmoTestProbe", "", loop, [&](const platform::WindowMessage& m) {
      if (m.has_copy_data && m.copy_kind == 1) answered = true;
      return 1;
    });
    ASSERT_TRUE(probe);
    const platform::WindowHandle me = probe->Handle();
    ASSERT_TRUE(desktop_->SendCopyData(debugger, me, 1, std::string(reinterpret_cast<const char*>(&me), 4),
                                       kTimeoutMs));
    loop.RunUntil([&] { return answered.load(); }, 5000);
    if (!answered) GTEST_SKIP() << "QorQnt takes the panel's subscriptions but does not answer them";
  }

  StartSegmo({SamplePanelFile(temp_.Path())});
  // The panel's first element, lit or not, gives its place.
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindPanel(i, kUnlit) || FindPanel(i, kLit); },
                                kTimeoutMs));
  auto send = [&](const std::string& line) {
    return desktop_->SendCopyData(debugger, 0, 0, line + std::string(1, '\0'), kTimeoutMs).has_value();
  };
  for (int stop = 1; stop <= 2; ++stop) {
    const std::string before = log();
    ASSERT_TRUE(send("G"));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return Count(log(), "[Break]") > Count(before, "[Break]"); },
                                       kTimeoutMs))
        << log();
    const size_t dumps = Count(log(), "* 00000700 ");
    ASSERT_TRUE(send("DB 700 707"));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return Count(log(), "* 00000700 ") > dumps; }, kTimeoutMs)) << log();
    const std::string memory = LastDisplayDump(log());
    ASSERT_EQ(memory.size(), 8u) << log();
    EXPECT_EQ(static_cast<uint8_t>(memory[0]), stop - 1) << "the counter's low byte";
    EXPECT_TRUE(WaitForPanel(memory, "qorqnt_stop_" + std::to_string(stop))) << "stop " << stop;
  }
}

}  // namespace
