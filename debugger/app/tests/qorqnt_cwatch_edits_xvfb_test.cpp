// QorQnt's C-watch window under a private Xvfb display as a user edits
// through it: values typed into the tree's value edit, variables the
// compiler defines over their extern declarations. Screenshots go to the
// test's artefact folder.
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "debugger/app/tests/qorqnt_window_state_session.h"

namespace {

using namespace window_state;

class CWatchEditSession : public WindowStateSession {
 protected:
  // The one watch entry's row, below the control row.
  static constexpr int kRowY = kAreaTop + 25 + 10;
  // The two bytes of a 16-bit variable in target memory now, as D dumps
  // them ("FF FF").
  std::string Bytes(const std::string& name) {
    const std::string line = "D ." + name + " ." + name + "+1";
    Run(line + "\n");
    const std::string log = Log();
    const size_t echo = log.rfind(line);
    const size_t at = echo == std::string::npos ? echo : log.find("\n* ", echo);
    if (at == std::string::npos) return "(no dump line)";
    const size_t bytes = log.find(' ', at + 3);
    return log.substr(bytes + 1, 5);
  }
  // Opens the value edit of the entry by a double click on its value (it
  // opens on the value's text), types `text` over that text and applies it
  // with Return.
  void TypeValue(const std::string& text) {
    ASSERT_TRUE(display_->Xdotool(
        {"mousemove", "300", std::to_string(kRowY), "click", "--repeat", "2", "--delay", "80", "1"}));
    Settled();
    ASSERT_TRUE(Key("End"));
    ASSERT_TRUE(Key("shift+Home"));
    // "--": a text starting with a minus sign is no option of xdotool's.
    ASSERT_TRUE(display_->Xdotool({"type", "--delay", "60", "--", text}));
    ASSERT_TRUE(Key("Return"));
    Settled();
  }
};

// A number that does not fit the variable is refused as a text that is no
// value: the variable keeps what it held (not the number's low bits). One
// that fits is written.
TEST_F(CWatchEditSession, AValueThatDoesNotFitTheVariableIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CWATCH"));
  ASSERT_NO_FATAL_FAILURE(Run("CWP STATIC OFF\nCWP AUTO OFF\nCWP ADD level\nCWP DECIMAL\n"));
  Settled();
  // level is a 16-bit int; 99999, -40000 and 12345678 lie outside it
  // (their low bits would store 869Fh, 63C0h and 614Eh).
  const std::string held = Bytes("level");
  ASSERT_EQ(held.size(), 5u) << Log();
  for (const char* typed : {"99999", "-40000", "12345678"}) {
    ASSERT_NO_FATAL_FAILURE(TypeValue(typed));
    EXPECT_EQ(Bytes("level"), held) << typed;
  }
  Shot("cwatch-value-refused");
  ASSERT_NO_FATAL_FAILURE(TypeValue("-32768"));
  EXPECT_EQ(Bytes("level"), "00 80");
  Shot("cwatch-value-written");
}

// A variable defined over its extern declaration has the declaration's
// name: CWP ADD finds it by that name and puts it on the watch list under
// its C name (the C-watch window shows it with its value).
TEST_F(CWatchEditSession, AVariableDefinedOverItsDeclarationHasItsName) {
#ifndef QENTRA_EXTERN_DEFINED_ELF
  GTEST_SKIP() << "no 32-bit host compiler for the fixture";
#else
  std::filesystem::copy_file(QENTRA_EXTERN_DEFINED_ELF, temp_.File("extern.elf"));
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(Run("LOAD extern.elf\n"));
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CWATCH"));
  ASSERT_NO_FATAL_FAILURE(Run("CWP ADD speed\nCWP SAVE \"" + temp_.File("list.cmd") + "\"\n"));
  Settled();
  Shot("cwatch-extern-defined");
  const std::string list = std::filesystem::exists(temp_.File("list.cmd")) ? temp_.Read("list.cmd") : "";
  EXPECT_NE(list.find("extern_defined.c:speed"), std::string::npos) << "list.cmd holds:\n" << list;
  EXPECT_EQ(list.find("No-Name"), std::string::npos) << "list.cmd holds:\n" << list;
#endif
}

// CWP WIDTH with a negative width is no CWP line: the invalid-command-line
// report (21050), not a missing parameter. CWP SAVE writes each C name as
// it stands and an alias between double quotes.
TEST_F(CWatchEditSession, NegativeWidthIsAnInvalidLineAndSaveWritesNamesBare) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CWATCH"));
  ASSERT_NO_FATAL_FAILURE(Run("ERROR USER\nCWP ADD level\nCWP ADD level\nCWP ALIAS 2 speed\n"));
  ASSERT_TRUE(Send("CWP WIDTH -1").has_value());
  EXPECT_TRUE(LogHas("This command is invalid.")) << Log();
  EXPECT_NE(Log().find("Code:21050"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("Code:21052"), std::string::npos) << Log();
  ASSERT_NO_FATAL_FAILURE(Run("CWP SAVE \"" + temp_.File("list.cmd") + "\"\n"));
  const std::string list = std::filesystem::exists(temp_.File("list.cmd")) ? temp_.Read("list.cmd") : "";
  EXPECT_EQ(list, "CWP clear all\r\nCWP add vars.c:level\r\nCWP add vars.c:level \"speed\"\r\n")
      << "list.cmd holds:\n" << list;
  Shot("cwatch-saved");
}

// How the tree looks: a fresh window after a program load opens with the
// automatic group expanded; the tree lines are solid grey; a root without
// children (a watched scalar) has its box and no sign; the value edit is
// pale blue.
TEST_F(CWatchEditSession, TheTreeDrawsSolidLinesSignsWhereChildrenAreAndABlueEdit) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CWATCH"));
  Settled();
  Shot("cwatch-fresh");
  // Static's box, then the unit's one level further (rows of 21 pixels,
  // indents of 19).
  constexpr int kItem = 21, kIndent = 19;
  const auto row = [&](int n) { return kAreaTop + 25 + n * kItem + kItem / 2; };
  ASSERT_NO_FATAL_FAILURE(Run("CWP AUTO OFF\n"));
  Settled();
  ASSERT_NO_FATAL_FAILURE(Click(10, row(0)));
  Settled();
  ASSERT_NO_FATAL_FAILURE(Click(10 + kIndent, row(1)));
  const Image expanded = Settled();
  Shot("cwatch-lines");
  // The longest run of the line grey down a column left of the split bar
  // (a box's side is 13 pixels; a dotted line has none longer than one).
  int longest = 0;
  for (int x = 0; x < 130; ++x)
    for (int y = kAreaTop + 25, run = 0; y < expanded.height - 60; ++y) {
      run = expanded.Near(x, y, Rgb{127, 127, 127}, 4) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  EXPECT_GE(longest, 20) << "a solid tree line";
  // A watched scalar alone: its box holds no sign.
  ASSERT_NO_FATAL_FAILURE(Run("CWP STATIC OFF\nCWP ADD level\n"));
  const Image scalar = Settled();
  Shot("cwatch-scalar-root");
  int sign = 0;
  for (int y = kRowY - 4; y <= kRowY + 4; ++y)
    for (int x = 2; x < 18; ++x) {
      const Rgb c = scalar.At(x, y);
      sign += c.r < 90 && c.g < 90 && c.b < 90;
    }
  EXPECT_EQ(sign, 0) << "no sign in the box of a root without children";
  // Roots stand alone: no line runs above the first root's box, nor down
  // from it to the next root's.
  ASSERT_NO_FATAL_FAILURE(Run("CWP ADD buffer\n"));
  const Image roots = Settled();
  Shot("cwatch-two-roots");
  const auto greyIn = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 2; x < 18; ++x) n += roots.Near(x, y, Rgb{127, 127, 127}, 4);
    return n;
  };
  EXPECT_EQ(greyIn(kAreaTop + 25, kRowY - 8), 0) << "above the first root";
  EXPECT_EQ(greyIn(kRowY + 8, kRowY + kItem - 8), 0) << "between the two roots";
  // The value edit over the value column.
  ASSERT_TRUE(display_->Xdotool(
      {"mousemove", "300", std::to_string(kRowY), "click", "--repeat", "2", "--delay", "80", "1"}));
  EXPECT_TRUE(display_->WaitFor([](const Image& i) { return i.Near(500, kRowY, Rgb{166, 202, 240}, 2); }, kTimeoutMs));
  Shot("cwatch-value-edit-blue");
  ASSERT_TRUE(Send("@CANCEL").has_value());
  // The fresh window's expanded list as the profile keeps it: the
  // automatic group was in it from the start.
  ASSERT_NO_FATAL_FAILURE(Run("WINDOW CLOSE ALL\n"));
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  CProfile profile;
  std::vector<std::string> expandedList;
  ASSERT_TRUE(profile.Open(Profile(), true, false));
  profile.GetProfileStringArray("C-Watchpoint:1TreeExpand", expandedList);
  EXPECT_NE(std::find(expandedList.begin(), expandedList.end(), "&"), expandedList.end())
      << "the automatic group is expanded";
}

// The tree lies on the system's window colour (white here), the control
// row's cream above it; the check boxes Static, Auto and Hex-dec start at
// cells 0, 13 and 26 of that row.
TEST_F(CWatchEditSession, TheTreeIsOnTheWindowColourAndTheBoxesAtTheirCells) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CWATCH"));
  ASSERT_NO_FATAL_FAILURE(Run("CWP ADD level\n"));
  const Image shown = Settled();
  Shot("cwatch-window-colour");
  // Below the rows, left and right of the split bar, and right of a value.
  for (const auto& [x, y] : {std::pair{60, kAreaTop + 250}, std::pair{400, kAreaTop + 250}, std::pair{700, kRowY}})
    EXPECT_TRUE(shown.Near(x, y, Rgb{0xFF, 0xFF, 0xFF}, 2)) << x << "," << y;
  // The boxes' blue squares along the control row, by their left ends.
  constexpr int kCell = 10;
  std::vector<int> boxes;
  for (int y = kAreaTop; y < kAreaTop + 25 && boxes.size() != 3; ++y) {
    boxes.clear();
    for (int x = 0, in = 0; x < 500; ++x) {
      const Rgb c = shown.At(x, y);
      const int blue = c.b > 150 && c.r < 120 && c.b > c.r + 60;
      if (blue && !in) boxes.push_back(x);
      in = blue;
    }
  }
  ASSERT_EQ(boxes.size(), 3u) << "three checked boxes";
  EXPECT_NEAR(boxes[1] - boxes[0], 13 * kCell, 6);
  EXPECT_NEAR(boxes[2] - boxes[0], 26 * kCell, 6);
}

}  // namespace
