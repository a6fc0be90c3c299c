// The main frame under a private Xvfb display: the palette window sets the
// pens, the chip dialog asks for a new document's chip and edits a
// document's comment, and the window's placement is restored from the
// profile (or not, when the record is bad) and written back on exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>

#include "glyph/app/tests/glf2_session.h"
#include "glyph/edit/frame_status.h"
#include "platform/user_store.h"

namespace {

using namespace glf2_test;

const Rgb kWhite{255, 255, 255};
const Rgb kBlack{0, 0, 0};

// The palette window is 144 x 24: cells of 14 x 12 from x 28, each with a
// two-pixel edge around its colour. Cells 0 and 1 of the 1-bit palette are
// black and white.
constexpr int kPaletteCellsLeft = 28, kPaletteCell = 14;

bool FindPalette(const Image& image, int& px, int& py) {
  auto all = [&](int x0, int y0, Rgb colour) {
    for (int y = y0; y < y0 + 8; ++y) {
      for (int x = x0; x < x0 + 10; ++x) {
        if (!image.Near(x, y, colour, 2)) return false;
      }
    }
    return true;
  };
  for (int y = 20; y < 140; ++y) {
    for (int x = 0; x + 30 < image.width; ++x) {
      if (all(x, y, kBlack) && all(x + kPaletteCell, y, kWhite) && !image.Near(x - 1, y, kBlack, 2)) {
        px = x - 2 - kPaletteCellsLeft;
        py = y - 2;
        return true;
      }
    }
  }
  return false;
}

class Glf2Frame : public Glf2Session {
 protected:
  // Runs xdotool and returns what it printed.
  std::string XdotoolOutput(const std::vector<std::string>& args) {
    platform::Process xdotool;
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out = temp_.File("xdotool.txt");
    if (!display_->Start(xdotool, argv, temp_.Path(), out)) return {};
    xdotool.Wait(30000);
    return temp_.Read("xdotool.txt");
  }
  bool Visible(const std::string& name) {
    return display_->Xdotool({"search", "--onlyvisible", "--name", name});
  }
  // Waits for a window of that name; on failure the names shown are logged.
  bool WaitVisible(const std::string& name) {
    if (testing_gui::WaitUntil([&] { return Visible(name); }, 30000)) return true;
    Shot("no-window");
    ADD_FAILURE() << "no window " << name << " among:\n"
                  << XdotoolOutput({"search", "--onlyvisible", "--name", ".", "getwindowname", "%@"}) << Log();
    return false;
  }
  // The main window's position and size, as x, y, w, h.
  bool Geometry(int g[4]) {
    std::string text = XdotoolOutput({"search", "--onlyvisible", "--name", "^GLF2", "getwindowgeometry"});
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(R"(Position: (-?\d+),(-?\d+)[^\n]*\n\s*Geometry: (\d+)x(\d+))"))) {
      return false;
    }
    for (int i = 0; i < 4; ++i) g[i] = std::stoi(m[i + 1]);
    return true;
  }
  void StartOn(const std::string& path, std::vector<std::string> extra = {},
               const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv{QENTRA_GLF2_PROGRAM};
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (!path.empty()) argv.push_back(path);
    glf2_ = platform::Process();  // a run before this one has ended
    ASSERT_TRUE(display_->Start(glf2_, argv, temp_.Path(), temp_.File("glf2.log"), env));
  }
  void ExitByMenu() {
    ASSERT_TRUE(display_->Xdotool({"key", "alt+f"}));
    ASSERT_TRUE(display_->Xdotool({"key", "x"}));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return !glf2_.Running(); }, 30000));
    glf2_.Wait(30000);
  }
};

TEST_F(Glf2Frame, PaletteCellsSetTheLeftAndRightPens) {
  std::string path = temp_.File("font.crd");
  CreateWithQuit(path, nullptr);
  StartOn(path);
  int px = 0, py = 0, left = 0, top = 0;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindPalette(i, px, py) && FindFirstCell(i, left, top); },
                                30000))
      << Log();
  Shot("toolbar");
  // The pens start white (left) and black (right).
  auto swatch_is = [&](int x, int y, Rgb colour) {
    return display_->WaitFor([&](const Image& g) { return g.Near(px + x, py + y, colour); }, 30000);
  };
  EXPECT_TRUE(swatch_is(5, 5, kWhite));
  EXPECT_TRUE(swatch_is(24, 20, kBlack));
  // Left click on cell 0, right click on cell 1: the pens change places.
  ASSERT_TRUE(display_->Click(px + kPaletteCellsLeft + 5, py + 5));
  EXPECT_TRUE(swatch_is(5, 5, kBlack));
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(px + kPaletteCellsLeft + kPaletteCell + 5),
                                 std::to_string(py + 5), "click", "3"}));
  EXPECT_TRUE(swatch_is(24, 20, kWhite));
  Shot("pens-swapped");
  // A right-button dot now draws white; the left pen would draw black.
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(left + 5), std::to_string(top + 7), "click", "3"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& g) { return g.Near(left + 5, top + 7, kWhite); }, 30000));
}

TEST_F(Glf2Frame, NewAsksForTheChipAndPropertyEditsTheComment) {
  std::string path = temp_.File("font.crd");
  CreateWithQuit(path, nullptr);
  StartOn(path);
  ASSERT_TRUE(WaitVisible("^GLF2 - font.crd : TQ71F000$")) << Log();

  // File New: the chip dialog; the first chip of the list is taken.
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+n"}));
  ASSERT_TRUE(WaitVisible("^CPU Type$"));
  Shot("chip-dialog");
  ASSERT_TRUE(display_->Xdotool({"key", "Down"}));
  ASSERT_TRUE(display_->Xdotool({"key", "Return"}));
  ASSERT_TRUE(WaitVisible("^GLF2 - Untitled : TQ71F000$")) << Log();
  Shot("second-document");

  // Back to the first document: Property of File shows its comment.
  ASSERT_TRUE(display_->Xdotool({"key", "F6"}));
  ASSERT_TRUE(WaitVisible("^GLF2 - font.crd : TQ71F000$"));
  ASSERT_TRUE(display_->Xdotool({"key", "alt+f"}));
  ASSERT_TRUE(display_->Xdotool({"key", "y"}));
  ASSERT_TRUE(WaitVisible("^CPU Type$"));
  ASSERT_TRUE(display_->Xdotool({"type", "Edited fonts"}));
  Shot("property");
  ASSERT_TRUE(display_->Xdotool({"key", "Return"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !Visible("^CPU Type$"); }, 30000));
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+s"}));
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return temp_.Read("font.crd").find("\x1A" "Edited fonts\r\n\x1A") != std::string::npos; }, 30000))
      << temp_.Read("font.crd").substr(0, 200);
}

// Under a window manager the chip question of the first document comes
// above the frame it belongs to, not hidden behind it.
TEST_F(Glf2Frame, TheChipQuestionAtStartComesAboveItsFrame) {
  ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  ASSERT_TRUE(display_->Start(glf2_, {QENTRA_GLF2_PROGRAM}, temp_.Path(), temp_.File("glf2.log")));
  std::string frame, dialog;
  const bool above = display_->WaitStackedAbove("^CPU Type$", "^GLF2$", 30000, dialog, frame);
  Shot("chip-question");
  ASSERT_TRUE(above) << "frame " << frame << " dialog " << dialog << "\n" << Log();
  EXPECT_EQ(display_->TransientFor(dialog), frame);
  // The first chip of the list is taken.
  ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", dialog, "key", "Down", "Return"}));
  EXPECT_TRUE(WaitVisible("^GLF2 - Untitled : TQ71F000$")) << Log();
  Shot("new-document");
}

// Under a window manager a start leaves none of the toolkit's complaints
// about widgets given too little room: the frame's bars were once laid out
// in a window of 2 x 1 pixels before the frame showed. With the chip
// question and with a font file.
TEST_F(Glf2Frame, UnderAWindowManagerAStartLeavesNoToolkitComplaints) {
  ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  const std::string path = temp_.File("font.crd");
  CreateWithQuit(path, nullptr);
  struct Case {
    const char* what;
    std::string file;
    const char* title;
  };
  const Case cases[] = {{"the chip question", "", "^GLF2 - Untitled : TQ71F000$"},
                        {"a font file", path, "^GLF2 - font.crd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOn(c.file);
    if (c.file.empty()) {
      std::vector<std::string> dialog;
      ASSERT_TRUE(testing_gui::WaitUntil(
          [&] { return !(dialog = display_->ShownWindowsNamed("^CPU Type$")).empty(); }, 30000))
          << Log();
      ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", dialog.front(), "key", "Down", "Return"}));
    }
    ASSERT_TRUE(WaitVisible(c.title));
    Shot(std::string("quiet start with ") + c.what);
    EXPECT_EQ(testing_gui::ToolkitComplaints(Log()), "") << Log();
    glf2_.Terminate(15);
    glf2_.Wait(30000);
  }
}

TEST_F(Glf2Frame, PlacementIsRestoredWhenWholeAndKeptOnTheScreen) {
  std::string path = temp_.File("font.crd");
  CreateWithQuit(path, nullptr);
  glyph::FramePlacement stored;
  stored.normal = {100, 50, 900, 650};
  glyph::FramePlacement far = stored;
  far.normal = {3000, 2000, 3800, 2600};
  glyph::FramePlacement huge = stored;
  huge.normal = {-5000, -5000, 14390, 14463};
  const std::string whole = glyph::FormatFrameStatus(stored);
  struct Case {
    std::string status;
    int x, y, w, h;
  } cases[] = {
      {"", 0, 0, 640, 480},
      {whole.substr(0, 86), 0, 0, 640, 480},  // 43 bytes
      {whole, 100, 50, 800, 600},
      // Off the screen: back whole at its size, in the far corner.
      {glyph::FormatFrameStatus(far), 1024 - 800, 768 - 600, 800, 600},
      // Off the screen and larger than it: the screen's size.
      {glyph::FormatFrameStatus(huge), 0, 0, 1024, 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    std::filesystem::remove(StoreFile());
    auto store = platform::UserStore::AtFile(StoreFile());
    if (!c.status.empty()) {
      ASSERT_TRUE(store.WriteString(glyph::kProfileSection, glyph::kFrameStatusKey, c.status));
    }
    StartOn(path);
    int g[4] = {};
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return Geometry(g) && g[2] == c.w && g[3] == c.h; }, 30000))
        << g[0] << "," << g[1] << " " << g[2] << "x" << g[3] << "\n" << Log();
    EXPECT_EQ(g[0], c.x);
    EXPECT_EQ(g[1], c.y);
    ExitByMenu();
    // Closing writes the placement shown and the bars' state.
    auto written = glyph::ParseFrameStatus(store.GetString(glyph::kProfileSection, glyph::kFrameStatusKey));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->show, glyph::FramePlacement::kShowPlain);
    EXPECT_EQ(written->normal, (glyph::FrameRect{c.x, c.y, c.x + c.w, c.y + c.h}));
    EXPECT_EQ(store.GetInt(glyph::kBarSettingsSection, "Bar59392", -1), 1);
  }
}

// Under a window manager the frame comes back at its stored place (one off
// the screen whole in the far corner), and the chip question of the first
// document is shown over it.
TEST_F(Glf2Frame, UnderAWindowManagerThePlacementAndTheChipQuestionFollowTheRecord) {
  ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  const int w = display_->Width(), h = display_->Height();
  const struct Case {
    glyph::FrameRect stored;
    testing_gui::ScreenRect shown;
  } cases[] = {
      {{100, 50, 900, 650}, {100, 50, 800, 600}},
      {{20000, 20000, 20640, 20480}, {w - 640, h - 480, 640, 480}},
  };
  auto first = [&](const std::string& name) -> std::optional<testing_gui::ScreenRect> {
    const std::vector<std::string> ids = display_->ShownWindowsNamed(name);
    return ids.empty() ? std::nullopt : display_->FrameRect(ids.front());
  };
  auto text = [](const std::optional<testing_gui::ScreenRect>& r) {
    return r ? std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->width) + "x" +
                   std::to_string(r->height)
             : std::string("none");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.left);
    std::filesystem::remove(StoreFile());
    glyph::FramePlacement stored;
    stored.normal = c.stored;
    ASSERT_TRUE(platform::UserStore::AtFile(StoreFile())
                    .WriteString(glyph::kProfileSection, glyph::kFrameStatusKey, glyph::FormatFrameStatus(stored)));
    StartOn("");
    std::optional<testing_gui::ScreenRect> frame, dialog;
    EXPECT_TRUE(testing_gui::WaitUntil([&] { return (frame = first("^GLF2$")) && *frame == c.shown; }, 30000))
        << "frame " << text(frame) << "\n" << Log();
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return (dialog = first("^CPU Type$")).has_value(); }, 30000)) << Log();
    Shot("chip-question-" + std::to_string(c.stored.left));
    // Its centre on the centre of the frame as it shows, within the frame's
    // decoration.
    ASSERT_TRUE(frame.has_value());
    const int dx = dialog->x + dialog->width / 2 - (frame->x + frame->width / 2);
    const int dy = dialog->y + dialog->height / 2 - (frame->y + frame->height / 2);
    EXPECT_LE(std::abs(dx), 40) << "dialog " << text(dialog) << " frame " << text(frame);
    EXPECT_LE(std::abs(dy), 40) << "dialog " << text(dialog) << " frame " << text(frame);
    ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^CPU Type$", "windowfocus", "--sync",
                                   "key", "Down", "Return"}));
    ASSERT_TRUE(WaitVisible("^GLF2 - Untitled : TQ71F000$")) << Log();
    glf2_.Terminate(15);
    glf2_.Wait(30000);
  }
}

// Help Topics shows Glf2's manual from the tool folder's Manuals, beside
// the other programs' manuals, with the desktop's viewer, and says so when
// no viewer shows it.
TEST_F(Glf2Frame, HelpTopicsOpensTheShippedManual) {
  namespace fs = std::filesystem;
  const std::string seen = temp_.File("viewed.txt");
  fs::create_directories(temp_.File("bin"));
  temp_.Write("bin/xdg-open",
              "#!/bin/sh\necho \"$@\" >> '" + seen + "'\n[ ! -e '" + temp_.File("fail") + "' ]\n");
  fs::permissions(temp_.File("bin/xdg-open"), fs::perms::owner_all);
  std::string path = temp_.File("font.crd");
  CreateWithQuit(path, nullptr);
  StartOn(path, {}, {"PATH=" + temp_.File("bin") + ":/usr/bin:/bin"});
  ASSERT_TRUE(WaitVisible("^GLF2 - font.crd : TQ71F000$")) << Log();
  ASSERT_TRUE(display_->Xdotool({"key", "alt+h"}));
  ASSERT_TRUE(display_->Xdotool({"key", "h"}));
  const std::string manual = fs::path(QENTRA_GLF2_PROGRAM).parent_path() / "Manuals/GLF2_E.html";
  EXPECT_TRUE(fs::is_regular_file(manual)) << manual;
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return temp_.Read("viewed.txt") == manual + "\n"; }, 30000))
      << "viewed: " << temp_.Read("viewed.txt") << "\n" << Log();
  Shot("help-topics");
  EXPECT_FALSE(Visible("Help file not found"));
  EXPECT_FALSE(Visible("^GLF2$"));
  // The desktop has no viewer for it: a box says so.
  temp_.Write("fail", "");
  // One viewer start at a time: a press while the first starter is still
  // ending is not taken, so Help Topics is asked again until the box shows.
  bool box = false;
  for (int attempt = 0; attempt < 10 && !box; ++attempt) {
    ASSERT_TRUE(display_->Xdotool({"key", "alt+h"}));
    ASSERT_TRUE(display_->Xdotool({"key", "h"}));
    box = testing_gui::WaitUntil([&] { return Visible("^GLF2$"); }, 3000);
  }
  EXPECT_TRUE(box) << "no box for the missing viewer\n" << Log();
  Shot("help-topics-no-viewer");
}

// Under a window manager the frame first meets a narrow width, where the
// tool bar's buttons wrap into several rows. Made wide, the bar takes the
// height of its one row again: the document window starts just below it,
// with no empty band between. The Save As dialog is titled.
TEST_F(Glf2Frame, WideFrameHasNoBandUnderTheToolBarAndSaveAsATitle) {
  ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  std::string path = temp_.File("font.crd");
  CreateWithQuit(path, nullptr);
  StartOn(path);
  ASSERT_TRUE(WaitVisible("^GLF2 - font.crd : TQ71F000$")) << Log();
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^GLF2", "windowsize", "1000", "700"}));
  // The palette (24 high) sits in the bar's one row; below it come the
  // bar's edge, the document window's title bar and border.
  int px = 0, py = 0, left = 0, top = 0;
  const bool close = display_->WaitFor(
      [&](const Image& i) {
        return FindPalette(i, px, py) && FindFirstCell(i, left, top) && top - (py + 24) < 45;
      },
      30000);
  Shot("wide-frame");
  EXPECT_TRUE(close) << "palette at y " << py << ", first cell at y " << top;

  ASSERT_TRUE(display_->Xdotool({"key", "alt+f"}));
  ASSERT_TRUE(display_->Xdotool({"key", "a"}));
  EXPECT_TRUE(WaitVisible("^Save As$")) << Log();
  Shot("save-as");
  ASSERT_TRUE(display_->Xdotool({"key", "Escape"}));
}

// With no document open (the chip question at start cancelled, or the only
// document closed) the frame still takes its menus: File > Exit ends it.
TEST_F(Glf2Frame, WithNoDocumentOpenTheMenusStillWork) {
  ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  std::string path = temp_.File("font.crd");
  CreateWithQuit(path, nullptr);
  for (bool cancelled_at_start : {true, false}) {
    SCOPED_TRACE(cancelled_at_start ? "chip question cancelled" : "document closed");
    if (cancelled_at_start) {
      StartOn("");
      std::string frame, dialog;
      ASSERT_TRUE(display_->WaitStackedAbove("^CPU Type$", "^GLF2$", 30000, dialog, frame)) << Log();
      ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", dialog, "key", "Escape"}));
    } else {
      StartOn(path);
      ASSERT_TRUE(WaitVisible("^GLF2 - font.crd : TQ71F000$")) << Log();
      ASSERT_TRUE(display_->Xdotool({"key", "alt+f"}));
      ASSERT_TRUE(display_->Xdotool({"key", "c"}));
    }
    ASSERT_TRUE(WaitVisible("^GLF2$")) << Log();
    // File opens (its menu shows) and Exit ends the program. The frame has
    // the focus back from the window manager; it is asked for again on each
    // try, since it may come late on a loaded machine.
    bool ended = false;
    for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
      display_->Xdotool({"search", "--onlyvisible", "--name", "^GLF2$", "windowactivate", "--sync"});
      ASSERT_TRUE(display_->Xdotool({"key", "alt+f"}));
      if (!testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, 5000)) continue;
      Shot(cancelled_at_start ? "no-document-after-cancel" : "no-document-after-close");
      ASSERT_TRUE(display_->Xdotool({"key", "x"}));
      ended = testing_gui::WaitUntil([&] { return !glf2_.Running(); }, 10000);
    }
    EXPECT_TRUE(ended) << "File > Exit did nothing";
    if (glf2_.Running()) {
      glf2_.Terminate(15);
    }
    glf2_.Wait(30000);
  }
}

TEST_F(Glf2Frame, OpenedFilesAreRecentExceptUnderTheIde) {
  std::string path = temp_.File("font.crd");
  CreateWithQuit(path, nullptr);
  for (bool ide : {true, false}) {
    SCOPED_TRACE(ide ? "IDE" : "alone");
    std::filesystem::remove(StoreFile());
    StartOn(path, ide ? std::vector<std::string>{"/IDE"} : std::vector<std::string>{});
    ASSERT_TRUE(WaitVisible("^GLF2 - font.crd : TQ71F000$"));
    ASSERT_TRUE(display_->Xdotool({"key", "alt+f"}));
    Shot(ide ? "file-menu-ide" : "file-menu");
    ASSERT_TRUE(display_->Xdotool({"key", "Escape"}));
    ExitByMenu();
    auto store = platform::UserStore::AtFile(StoreFile());
    EXPECT_EQ(store.GetString("Recent File List", "File1"), ide ? "" : path);
  }
}

}  // namespace
