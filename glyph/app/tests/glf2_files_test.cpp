// Glf2 on a private Xvfb display, through its File menu: the colour
// setting saved to a file (through a link, or failing part way with the old
// file left whole) and loaded from one (the dots drawn in the loaded
// colours, a bad file refused with its message and nothing changed), and the
// print preview; a changed document asks to be saved when it is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "glyph/app/tests/glf2_session.h"
#include "glyph/doc/colour_file.h"
#include "glyph/edit/tests/png_maker.h"
#include "testing/process_use.h"

namespace {

using namespace glf2_test;

const Rgb kRed{255, 0, 0};

class Glf2Files : public Glf2Session {
 protected:
  void SetUp() override {
    Glf2Session::SetUp();
    path_ = temp_.File("font.crd");
    CreateWithQuit(path_, nullptr);
    std::vector<std::string> argv = wrapper_;
    argv.insert(argv.end(), {QENTRA_GLF2_PROGRAM, path_});
    ASSERT_TRUE(display_->Start(glf2_, argv, temp_.Path(), temp_.File("glf2.log")));
    ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindFirstCell(i, left_, top_); }, kTimeoutMs))
        << Log();
  }
  int DotX(int i) const { return left_ + kDotLeft + i * kDot + kDot / 2; }
  int DotY(int j) const { return top_ + kDotTop + j * kDot + kDot / 2; }
  bool DotIs(int i, int j, Rgb colour) {
    return display_->WaitFor([&](const Image& g) { return g.Near(DotX(i), DotY(j), colour); }, kTimeoutMs);
  }
  bool Visible(const std::string& name) { return display_->Xdotool({"search", "--onlyvisible", "--name", name}); }
  // A file dialog carries no title to wait for, and the File menu's own
  // pop-up is a window too: dialogs are told by their window type.
  std::vector<std::string> Dialogs() { return display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG"); }
  // Picks a File menu entry by its keys, then answers the file dialog that
  // opens with `file`.
  void FileDialog(const std::vector<std::string>& keys, const std::string& file, bool closes = true) {
    const size_t before = Dialogs().size();
    ASSERT_TRUE(display_->Xdotool({"key", "alt+f"}));
    for (const std::string& key : keys) ASSERT_TRUE(display_->Xdotool({"key", key}));
    std::vector<std::string> shown;
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return (shown = Dialogs()).size() > before; }, kTimeoutMs)) << Log();
    // Keys go to the dialog only once it holds the focus. The path field's
    // completion list opens under it as the path is typed: a pointer resting
    // there (the dot clicked last) would pick a row of it, and Return would
    // take that row instead of the path.
    ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", shown.back()}));
    ASSERT_TRUE(display_->Xdotool({"mousemove", "1000", "600"}));
    // The name field of a save dialog has the focus; an open dialog takes
    // a typed path into its location field.
    ASSERT_TRUE(display_->Xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(display_->Xdotool({"type", "--delay", "20", file}));
    Shot("file-dialog");
    ASSERT_TRUE(display_->Xdotool({"key", "Return"}));
    if (closes) {
      // A Return the completion list took (it may still be open when the
      // key comes) leaves the dialog up: the key again while the dialog
      // holds the focus answers it, and one sent as it goes reaches only
      // the window going.
      auto closed = [&] { return Dialogs().size() == before; };
      for (int again = 0; again < 3 && !testing_gui::WaitUntil(closed, kTimeoutMs / 3); ++again)
        display_->Xdotool({"windowfocus", "--sync", shown.back(), "key", "Return"});
      ASSERT_TRUE(testing_gui::WaitUntil(closed, kTimeoutMs));
    }
    // Back over the main window: with no window manager to hand the focus
    // back when the dialog goes, the keys follow the pointer.
    ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(DotX(0)), std::to_string(DotY(0))}));
  }

  // Saves the colour setting over a file that is there: the save dialog
  // asks whether to replace it, and Return takes the replace.
  void SaveColoursOver(const std::string& file) {
    const std::vector<std::string> earlier = Dialogs();
    const size_t before = earlier.size();
    FileDialog({"t"}, file, false);
    std::vector<std::string> shown;
    for (int again = 0; again < 3; ++again) {
      if (!testing_gui::WaitUntil([&] { return (shown = Dialogs()).size() >= before + 2; }, kTimeoutMs / 3)) {
        // A Return the path's completion list took: the chooser asks nothing yet.
        ASSERT_FALSE(shown.empty());
        display_->Xdotool({"windowfocus", "--sync", shown.back(), "key", "Return"});
        continue;
      }
      Shot("replace-question");
      ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", shown.back(), "key", "Return"}));
      break;
    }
    // The chooser and its question go (a box of the save's own may follow).
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] {
          for (const std::string& id : Dialogs())
            if (std::find(shown.begin(), shown.end(), id) != shown.end() &&
                std::find(earlier.begin(), earlier.end(), id) == earlier.end())
              return false;
          return true;
        },
        kTimeoutMs))
        << Log();
    ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(DotX(0)), std::to_string(DotY(0))}));
  }

  std::vector<std::string> wrapper_;  // runs the program (empty: none)
  std::string path_;
  int left_ = 0, top_ = 0;
};

const char kOldColours[] = "; colours\r\n[1bit/pixel]\r\n0,0,0\r\n255,0,0\r\n";
const char kSavedColours[] = "; GLF2.EXE Color-Palete(RGB format)\r\n[1bit/pixel]\r\n0,0,0\r\n255,255,255\r\n";

TEST_F(Glf2Files, ColourSettingsAreSavedLoadedAndShownAndABadFileChangesNothing) {
  // A dot in the left colour, white.
  ASSERT_TRUE(display_->Click(DotX(1), DotY(1)));
  ASSERT_TRUE(DotIs(1, 1, kWhite));

  // Save Color Setting: its letter is its own in the File menu, one key
  // opens its dialog.
  FileDialog({"t"}, temp_.File("saved.crc"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !temp_.Read("saved.crc").empty(); }, kTimeoutMs)) << Log();
  EXPECT_EQ(temp_.Read("saved.crc"), kSavedColours);

  // A colour file whose colour 1 is red: the dot is drawn red.
  {
    std::ofstream out(temp_.File("red.crc"), std::ios::binary);
    out << "; colours\r\n[1bit/pixel]\r\n0,0,0\r\n255,0,0\r\n";
  }
  FileDialog({"l"}, temp_.File("red.crc"));
  EXPECT_TRUE(DotIs(1, 1, kRed)) << Log();
  EXPECT_TRUE(DotIs(0, 0, kBlack));
  Shot("red-loaded");

  // A value out of range fails the whole file: the message, and the dot
  // stays red.
  {
    std::ofstream out(temp_.File("bad.crc"), std::ios::binary);
    out << "[1bit/pixel]\r\n0,0,255\r\n256,0,0\r\n";
  }
  FileDialog({"l"}, temp_.File("bad.crc"), false);
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return Visible("^GLF2$"); }, kTimeoutMs)) << Log();
  Shot("bad-file");
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^GLF2$", "windowfocus", "key", "Return"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !Visible("^GLF2$"); }, kTimeoutMs));
  EXPECT_TRUE(DotIs(1, 1, kRed));
  EXPECT_TRUE(DotIs(0, 0, kBlack));
}

// A colour file saved through a symbolic link is written where the link
// leads, and the link stays.
TEST_F(Glf2Files, AColourSettingSavedThroughALinkIsWrittenWhereItLeads) {
  std::filesystem::create_directories(temp_.File("kept"));
  temp_.Write("kept/colours.crc", kOldColours);
  std::filesystem::create_symlink(temp_.File("kept/colours.crc"), temp_.File("link.crc"));
  ASSERT_NO_FATAL_FAILURE(SaveColoursOver(temp_.File("link.crc")));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return temp_.Read("kept/colours.crc") == kSavedColours; }, kTimeoutMs))
      << temp_.Read("kept/colours.crc") << Log();
  EXPECT_TRUE(std::filesystem::is_symlink(temp_.File("link.crc")));
}

// With room for only part of the file (a file size limit the program runs
// under), the save fails with its message and the file that was there is
// left whole, without a stray temporary file beside it.
class Glf2FilesUnderAFileSizeLimit : public Glf2Files {
 protected:
  void SetUp() override {
    // The limit's signal ignored: the write fails instead of ending the program.
    wrapper_ = {"sh", "-c", "trap '' XFSZ; exec prlimit --fsize=32 -- \"$@\"", "sh"};
    Glf2Files::SetUp();
  }
};

TEST_F(Glf2FilesUnderAFileSizeLimit, AColourSaveThatCannotBeWrittenWholeLeavesTheOldFile) {
  temp_.Write("saved.crc", kOldColours);
  ASSERT_NO_FATAL_FAILURE(SaveColoursOver(temp_.File("saved.crc")));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return Visible("^GLF2$"); }, kTimeoutMs)) << Log();
  Shot("save-failed");
  EXPECT_EQ(temp_.Read("saved.crc"), kOldColours);
  for (const auto& entry : std::filesystem::directory_iterator(temp_.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".saved.crc"), std::string::npos) << entry.path();
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^GLF2$", "windowfocus", "key", "Return"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !Visible("^GLF2$"); }, kTimeoutMs));
}

TEST_F(Glf2Files, PrintPreviewShowsThePage) {
  ASSERT_TRUE(display_->Click(DotX(2), DotY(3)));
  ASSERT_TRUE(DotIs(2, 3, kWhite));
  // Print Preview, the second entry that "v" reaches.
  ASSERT_TRUE(display_->Xdotool({"key", "alt+f"}));
  ASSERT_TRUE(display_->Xdotool({"key", "v"}));
  ASSERT_TRUE(display_->Xdotool({"key", "v"}));
  ASSERT_TRUE(display_->Xdotool({"key", "Return"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return Visible("^Print Preview$"); }, kTimeoutMs)) << Log();
  // The page: white paper with the grid's black frames on it, in the
  // preview's grey surround.
  Image page;
  auto page_drawn = [&](const Image& g) {
    int black = 0, white = 0;
    for (int y = 100; y < 560; ++y) {
      for (int x = 60; x < 660; ++x) {
        black += g.Near(x, y, kBlack, 40);
        white += g.Near(x, y, kWhite, 4);
      }
    }
    return black > 500 && white > 20000;
  };
  EXPECT_TRUE(display_->WaitFor(page_drawn, kTimeoutMs, &page));
  Shot("preview");

  // The preview's Close button, at the right of its bar.
  ASSERT_TRUE(display_->Click(660, 62));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !Visible("^Print Preview$"); }, kTimeoutMs)) << Log();
  EXPECT_TRUE(glf2_.Running());
}

TEST_F(Glf2Files, ClosingAChangedDocumentAsksToSaveIt) {
  ASSERT_TRUE(display_->Click(DotX(2), DotY(3)));
  ASSERT_TRUE(DotIs(2, 3, kWhite));
  const std::string before = temp_.Read("font.crd");
  auto close_document = [&] {
    ASSERT_TRUE(display_->Xdotool({"key", "alt+f"}));
    ASSERT_TRUE(display_->Xdotool({"key", "c"}));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return Visible("^GLF2$"); }, kTimeoutMs)) << Log();
  };
  // Escape cancels: the document stays open and unsaved.
  close_document();
  Shot("asked-to-save");
  ASSERT_TRUE(display_->Xdotool({"key", "Escape"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return Visible("^GLF2 - font.crd : TQ71F000$"); }, kTimeoutMs));
  EXPECT_EQ(temp_.Read("font.crd"), before);
  // Yes (the default) saves it, then it closes; the program goes on.
  close_document();
  ASSERT_TRUE(display_->Xdotool({"key", "Return"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return temp_.Read("font.crd") != before; }, kTimeoutMs));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !Visible("^GLF2 - font.crd"); }, kTimeoutMs));
  // Nothing is left in the pane that named the dot under the mouse.
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& g) {
        for (int y = 462; y < 478; ++y) {
          for (int x = 400; x < 620; ++x) {
            if (g.Near(x, y, kBlack, 60)) return false;
          }
        }
        return true;
      },
      kTimeoutMs));
  Shot("closed");
  EXPECT_TRUE(glf2_.Running());
}

}  // namespace

namespace {

using namespace glf2_test;

// The Shift keys of the Edit menu and of the left colour, typed on the view.
TEST_F(Glf2Files, ShiftKeysInvertTheFontAndSetTheLeftColour) {
  ASSERT_TRUE(DotIs(0, 0, kBlack));
  // The caption selects font 00; Shift+I inverts it.
  ASSERT_TRUE(display_->Click(left_ + 10, top_ + kCellHeight - 6));
  ASSERT_TRUE(display_->Xdotool({"key", "shift+i"}));
  EXPECT_TRUE(DotIs(0, 0, kWhite)) << Log();
  EXPECT_TRUE(DotIs(3, 4, kWhite));
  Shot("inverted");
  // Shift+0: the left colour becomes 0, black; a click draws it.
  ASSERT_TRUE(display_->Xdotool({"key", "shift+0"}));
  ASSERT_TRUE(display_->Click(DotX(2), DotY(2)));
  EXPECT_TRUE(DotIs(2, 2, kBlack)) << Log();
  Shot("left-colour-0");
}

// Shift+Ctrl and a digit set the right colour, which a right click draws;
// the colour menus that name these keys leave nothing on standard error.
TEST_F(Glf2Files, ShiftCtrlKeysSetTheRightColourAndTheMenusStayQuiet) {
  ASSERT_TRUE(display_->Click(left_ + 10, top_ + kCellHeight - 6));
  ASSERT_TRUE(display_->Xdotool({"key", "shift+i"}));
  ASSERT_TRUE(DotIs(2, 2, kWhite)) << Log();
  ASSERT_TRUE(display_->Xdotool({"key", "shift+ctrl+0"}));
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(DotX(2)), std::to_string(DotY(2)),
                                 "click", "3"}));
  EXPECT_TRUE(DotIs(2, 2, kBlack)) << Log();
  Shot("right-colour-0");
  EXPECT_EQ(Log().find("accel"), std::string::npos) << Log();
}

// The dots of font 00 that show white.
int WhiteDots(const Image& image, int left, int top) {
  int n = 0;
  for (int j = 0; j < 7; ++j) {
    for (int i = 0; i < 5; ++i) n += image.Near(left + kDotLeft + i * kDot + kDot / 2, top + kDotTop + j * kDot + kDot / 2, kWhite);
  }
  return n;
}

// A dot selection goes to other programs as a picture, and another
// program's picture is pasted as dots.
TEST_F(Glf2Files, DotsAreCopiedAsAPictureAndAPictureIsPastedAsDots) {
  auto clipboard = [&](const std::string& target) {
    platform::Process xclip;
    if (!display_->Start(xclip, {"xclip", "-o", "-selection", "clipboard", "-t", target}, temp_.Path(),
                         temp_.File("clip.out")))
      return std::string();
    xclip.Wait(kTimeoutMs);
    return temp_.Read("clip.out");
  };
  auto be32 = [](const std::string& bytes, size_t at) {
    return bytes.size() < at + 4 ? 0u
                                 : (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
                                       (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
  };
  // Shift and a drag select the dots (0, 0) to (2, 1); Ctrl+C copies them
  // as a picture of 3 x 2. The drag is made step by step, and again when a
  // loaded display merged its moves into one.
  auto x = [&](int i) { return std::to_string(DotX(i)); };
  auto y = [&](int j) { return std::to_string(DotY(j)); };
  std::string png;
  bool copied = false;
  for (int attempt = 0; attempt < 3 && !copied; ++attempt) {
    ASSERT_TRUE(display_->Xdotool({"key", "Escape"}));  // no selection left from before
    ASSERT_TRUE(display_->Xdotool({"mousemove", x(0), y(0)}));
    ASSERT_TRUE(display_->Xdotool({"keydown", "shift"}));
    ASSERT_TRUE(display_->Xdotool({"mousedown", "1"}));
    // One move to the far corner: the view takes the first move of a drag.
    ASSERT_TRUE(display_->Xdotool({"mousemove", "--sync", x(2), y(1)}));
    ASSERT_TRUE(display_->Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(display_->Xdotool({"keyup", "shift"}));
    ASSERT_TRUE(display_->Xdotool({"key", "ctrl+c"}));
    copied = testing_gui::WaitUntil(
        [&] {
          png = clipboard("image/png");
          return png.rfind("\x89PNG", 0) == 0 && be32(png, 16) == 3 && be32(png, 20) == 2;
        },
        kTimeoutMs / 3);
  }
  EXPECT_TRUE(copied) << clipboard("TARGETS") << " " << be32(png, 16) << " x " << be32(png, 20) << Log();

  // Another program offers a white picture of 2 x 2; Ctrl+V floats it under
  // the pointer and a click puts it down.
  platform::Process convert, owner;
  ASSERT_TRUE(display_->Start(convert, {"convert", "-size", "2x2", "xc:white", temp_.File("white.png")}, temp_.Path(),
                              temp_.File("convert.log")));
  ASSERT_TRUE(convert.Wait(kTimeoutMs).has_value());
  ASSERT_TRUE(display_->Start(owner, {"xclip", "-i", "-selection", "clipboard", "-t", "image/png", temp_.File("white.png")},
                              temp_.Path(), temp_.File("owner.log")));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return clipboard("TARGETS").find("image/png") != std::string::npos &&
                                                  clipboard("image/png") != png; },
                                     kTimeoutMs));
  Image before;
  ASSERT_TRUE(display_->Grab(before));
  const int white = WhiteDots(before, left_, top_);
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(DotX(3)), std::to_string(DotY(4))}));
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+v"}));
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(DotX(2)), std::to_string(DotY(4)), "click", "1"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return WhiteDots(i, left_, top_) >= white + 3; }, kTimeoutMs))
      << Log();
  Shot("pasted");
}

// A picture far larger than a block holds (20000 x 20000 pixels, a few
// hundred kilobytes as a PNG) is pasted as its top-left corner, and the
// program never holds the whole of it: decoded whole it would take
// gigabytes.
TEST_F(Glf2Files, AHugePictureIsPastedAsItsCornerWithoutBeingHeldWhole) {
  // Black, with a white L in the top-left corner: (0, 0), (1, 0), (2, 0), (0, 1).
  glyph_test::PngShape shape{20000, 20000, PNG_COLOR_TYPE_GRAY, 1, false};
  shape.drawn = 3;
  const std::string png =
      glyph_test::MakePng(shape, [](int x, int y, int) { return unsigned(y == 0 || (x == 0 && y == 1)); });
  ASSERT_FALSE(png.empty());
  {
    std::ofstream out(temp_.File("huge.png"), std::ios::binary);
    out << png;
  }
  platform::Process owner, xclip;
  ASSERT_TRUE(display_->Start(owner, {"xclip", "-i", "-selection", "clipboard", "-t", "image/png", temp_.File("huge.png")},
                              temp_.Path(), temp_.File("owner.log")));
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] {
        if (!display_->Start(xclip, {"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"}, temp_.Path(),
                             temp_.File("targets.out")))
          return false;
        xclip.Wait(kTimeoutMs);
        return temp_.Read("targets.out").find("image/png") != std::string::npos;
      },
      kTimeoutMs));
  double cpu_ms = 0, before_mb = 0;
  ASSERT_TRUE(testing_support::ProcessUse(glf2_.Pid(), cpu_ms, before_mb));

  // Ctrl+V floats the picture under the pointer; a click on dot (1, 1) puts it down.
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(DotX(1)), std::to_string(DotY(1))}));
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+v"}));
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(DotX(1)), std::to_string(DotY(2))}));
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(DotX(1)), std::to_string(DotY(1)), "click", "1"}));
  struct Dot {
    int i, j;
    Rgb colour;
  };
  const Dot dots[] = {{1, 1, kWhite}, {2, 1, kWhite}, {3, 1, kWhite}, {1, 2, kWhite},
                      {2, 2, kBlack}, {4, 2, kBlack}, {1, 3, kBlack}, {0, 1, kBlack}};
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& image) {
        for (const Dot& d : dots)
          if (!image.Near(DotX(d.i), DotY(d.j), d.colour)) return false;
        return true;
      },
      kTimeoutMs))
      << Log();
  Shot("huge-pasted");
  double peak_mb = 0;
  ASSERT_TRUE(testing_support::ProcessUse(glf2_.Pid(), cpu_ms, peak_mb));
  EXPECT_LT(peak_mb, 500) << "from " << before_mb << " MB";
}

}  // namespace
