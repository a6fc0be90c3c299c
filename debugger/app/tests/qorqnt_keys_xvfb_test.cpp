// QorQnt's keyboard under a window manager: where the keys go when a window
// is activated, when the last one has closed, and in a text field.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>
#include <string>
#include <vector>

#include "debugger/app/tests/qorqnt_session.h"

namespace {

using namespace qorqnt_session;

class KeysSession : public QorQntSession {
 protected:
  bool UnderWindowManager() const override { return true; }
  // Starts the program with the chip's boot program beside it (else its
  // start-up leaves an error box over the windows).
  void Start() {
    std::filesystem::create_directories(temp_.File("DEBUGGER"));
    std::filesystem::copy_file(QENTRA_COUNTER_ELF, temp_.File("DEBUGGER/TQ71F000.elf"),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(Launch());
    // Under the window manager the frame can show at its least size first
    // and take its own a moment later; a window opened in between takes
    // three fifths of that least size.
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return FrameSize(*display_).first >= 900; }, kTimeoutMs))
        << FrameSize(*display_).first;
  }
  // Lines run as a batch file, waited for by a marker the console prints
  // (a USER window shows the console instead of the program's output).
  void RunLines(const std::string& lines) {
    const std::string marker = std::to_string(7000 + ++batches_);
    const std::string batch = temp_.Write("k" + marker + ".cmd", lines + "? " + marker + "\n");
    ASSERT_TRUE(Send("EX \"" + batch + "\"").has_value());
    ASSERT_TRUE(ConsoleHas("(" + marker + ")h")) << Console();
  }
  void FocusFrame() {
    ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger", "windowfocus", "--sync"}));
  }
  void Click(int x, int y) {
    ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}));
  }
  bool Key(const std::string& key) { return display_->Xdotool({"key", key}); }
  void TypeLine(const std::string& text) {
    ASSERT_TRUE(display_->Xdotool({"type", "--delay", "40", text}));
    ASSERT_TRUE(Key("Return"));
  }
  // USER alone, tiled, its command line clicked into.
  void TypeIntoUserAlone() {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(RunLines("WINDOW CLOSE ALL\nWINDOW NEW USER\nWINDOW TILE\n"));
    const int line = SettledUserCommandLineY(*display_);
    ASSERT_GT(line, 0);
    Click(200, line);
  }
  // A line typed that fails, until `boxes` error boxes show.
  void TypeFailingLine(const std::string& text, size_t boxes) {
    ASSERT_NO_FATAL_FAILURE(TypeLine(text));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return display_->ShownWindowsNamed("^ERROR$").size() == boxes; },
                                       kTimeoutMs));
  }
  // The settled screen's title bars in column x, top to bottom.
  std::vector<int> Titles(int x, size_t count) {
    Image i;
    std::vector<int> tops;
    display_->WaitFor(
        [&](const Image& shot) {
          tops = TitleTops(shot, x);
          return tops.size() == count;
        },
        kTimeoutMs, &i);
    return tops;
  }
  // Text another program puts on the clipboard; it serves it until the
  // display ends.
  void Copied(const std::string& text) {
    clippers_.emplace_back();
    ASSERT_TRUE(display_->Start(clippers_.back(),
                                {"xclip", "-selection", "clipboard", "-i", temp_.Write("clip.txt", text)},
                                temp_.Path(), temp_.File("xclip.log")));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return ClipboardText(*display_) == text; }, kTimeoutMs));
  }
  // The active window's title bar: its top and its left and right ends.
  static bool ActiveTitle(const Image& i, int& top, int& left, int& right) {
    for (int y = 30; y < i.height - 60; ++y) {
      int first = -1, last = -1;
      for (int x = 0; x < i.width; ++x)
        if (i.Near(x, y, kActiveTitle)) {
          if (first < 0) first = x;
          last = x;
        }
      if (first >= 0 && last - first > 100) {
        top = y, left = first, right = last;
        return true;
      }
    }
    return false;
  }
  // The new-watch-point form's length field, the fourth white field down
  // the fields' column (pattern, type, display, length): its middle's y,
  // and the form's left edge; -1 when the form does not show.
  int LengthField(int& left) {
    int top = 0, right = 0, field = -1;
    display_->WaitFor(
        [&](const Image& i) {
          if (!ActiveTitle(i, top, left, right)) return false;
          // The fields' column, from cell 11.
          const int x = left + 130;
          int runs = 0, start = -1;
          field = -1;
          for (int y = top + 20; y < top + 200 && field < 0; ++y) {
            const bool white = i.Near(x, y, Rgb{0xFF, 0xFF, 0xFF}, 2);
            if (white && start < 0) start = y;
            if (!white && start >= 0) {
              if (y - start >= 10 && y - start < 40 && ++runs == 4) field = (start + y) / 2;
              start = -1;
            }
          }
          return field > 0;
        },
        kTimeoutMs);
    return field;
  }
  int batches_ = 0;
  std::vector<platform::Process> clippers_;
};

// Activating USER, by its title bar or by a function key running WINDOW
// USER, gives its command line the keyboard: a line typed next runs.
TEST_F(KeysSession, ActivatingUserGivesItsCommandLineTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(RunLines(
      "KD F2 USR \"WINDOW USER\"\nWINDOW CLOSE ALL\nWINDOW NEW USER\nWINDOW NEW REGISTER\nWINDOW TILE\n"));
  // REGISTER tiled above USER.
  const std::vector<int> tops = Titles(100, 2);
  Shot("user-below-register");
  ASSERT_EQ(tops.size(), 2u);
  Click(100, tops[1] + 8);
  Shot("user-activated-by-title");
  ASSERT_NO_FATAL_FAILURE(TypeLine("? 4242"));
  EXPECT_TRUE(ConsoleHas("(4242)h")) << Console();
  // REGISTER up again, then F2 brings USER back with its keyboard.
  Click(100, tops[0] + 8);
  ASSERT_TRUE(Key("F2"));
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return i.Near(100, tops[1] + 8, kActiveTitle); }, kTimeoutMs));
  ASSERT_NO_FATAL_FAILURE(TypeLine("? 4343"));
  EXPECT_TRUE(ConsoleHas("(4343)h")) << Console();
  Shot("user-activated-by-key");
}

// A form that closes gives the keyboard to the window that becomes active
// below it: a line typed after Escape closed the breakpoint form runs in
// USER's command line.
TEST_F(KeysSession, AClosedFormLeavesTheKeyboardToTheWindowBelow) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(RunLines("WINDOW CLOSE ALL\nWINDOW NEW USER\n"));
  const std::vector<int> tops = Titles(100, 1);
  ASSERT_EQ(tops.size(), 1u);
  Click(100, tops[0] + 8);
  ASSERT_NO_FATAL_FAILURE(TypeLine("SBP"));
  // The form comes up active in the middle of the window area.
  int top = 0, left = 0, right = 0;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return ActiveTitle(i, top, left, right) && left > 200; }, kTimeoutMs))
      << "no breakpoint form";
  Shot("breakpoint-form-open");
  ASSERT_TRUE(Key("Escape"));
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return i.Near(100, tops[0] + 8, kActiveTitle); }, kTimeoutMs))
      << "USER did not become active";
  ASSERT_NO_FATAL_FAILURE(TypeLine("? 4545"));
  EXPECT_TRUE(ConsoleHas("(4545)h")) << Console();
  Shot("breakpoint-form-closed");
}

// With the last window closed the function keys and Ctrl+letters still run
// their commands, and F10 set to a command opens no menu.
TEST_F(KeysSession, FrameKeysWorkAfterTheLastWindowClosed) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(RunLines(
      "KD F1 ONE \"? 1111\"\nKD ^K \"? 2222\"\nKD F10 TEN \"? 3333\"\nWINDOW CLOSE ALL\nWINDOW NEW USER\nWINDOW TILE\n"));
  const std::vector<int> tops = Titles(300, 1);
  Shot("user-alone");
  ASSERT_EQ(tops.size(), 1u);
  // USER closed by its close box, the frame keeping the keyboard.
  Click(300, tops[0] + 8);
  Image user;
  display_->Grab(user);
  int close = -1;
  for (int x = user.width - 1; x > 300 && close < 0; --x)
    if (user.Near(x, tops[0] + 8, kActiveTitle)) close = x;
  ASSERT_GT(close, 300);
  Click(close - 12, tops[0] + 8);
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return TitleBands(i, 300) == 0; }, kTimeoutMs));
  Shot("last-window-closed");
  ASSERT_TRUE(Key("F1"));
  EXPECT_TRUE(ConsoleHas("(1111)h")) << Console();
  ASSERT_TRUE(Key("ctrl+k"));
  EXPECT_TRUE(ConsoleHas("(2222)h")) << Console();
  ASSERT_TRUE(Key("F10"));
  EXPECT_TRUE(ConsoleHas("(3333)h")) << Console();
  // Once a later line has run, still no menu is open.
  ASSERT_NO_FATAL_FAILURE(RunLines(""));
  EXPECT_EQ(display_->ShownWindowsOfType("_MENU").size(), 0u);
  Shot("f10-ran");
}

// Every text field takes the platform's paste keys: Ctrl+V in USER's
// command line, Shift+Insert in the new-watch-point form's length field,
// which keeps what is left of "12x5" before the first non-digit.
TEST_F(KeysSession, TextFieldsTakeThePasteKeys) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(RunLines("WINDOW CLOSE ALL\nWINDOW NEW USER\nWINDOW TILE\n"));
  const int line = SettledUserCommandLineY(*display_);
  ASSERT_GT(line, 0);
  ASSERT_NO_FATAL_FAILURE(Copied("? 4545"));
  Click(200, line);
  ASSERT_TRUE(Key("ctrl+v"));
  ASSERT_TRUE(Key("Return"));
  EXPECT_TRUE(ConsoleHas("(4545)h")) << Console();

  ASSERT_TRUE(Send("WINDOW NEW _WPS").has_value());
  int left = 0;
  const int field = LengthField(left);
  Shot("wps-form");
  ASSERT_GT(field, 0) << left;
  const int x = left + 130;
  ASSERT_NO_FATAL_FAILURE(Copied("12x5"));
  Click(x, field);
  ASSERT_TRUE(Key("End"));
  ASSERT_TRUE(Key("shift+Home"));
  ASSERT_TRUE(Key("shift+Insert"));
  // The field's text, copied with its own key, is what it kept.
  ASSERT_TRUE(Key("End"));
  ASSERT_TRUE(Key("shift+Home"));
  ASSERT_TRUE(Key("ctrl+c"));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return ClipboardText(*display_) == "12"; }, kTimeoutMs))
      << "the clipboard holds \"" << ClipboardText(*display_) << "\"";
  Shot("wps-length-pasted");
}

// Escape closes a menu of the menu bar that a click opened: the click after
// it reaches the window under the pointer, and the line typed next runs in
// USER's command line instead of overtyping the RAM bytes that had the
// keyboard before the menu opened.
TEST_F(KeysSession, EscapeClosesTheMenuAndTheNextClickIsTheWindows) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(RunLines("WINDOW CLOSE ALL\nWINDOW NEW USER\nWINDOW NEW RAM\nWINDOW TILE\n"));
  const int line = SettledUserCommandLineY(*display_);
  ASSERT_GT(line, 0);
  // RAM tiled above USER: a byte of its line 20 takes the keyboard.
  const std::vector<int> tops = Titles(100, 2);
  ASSERT_EQ(tops.size(), 2u);
  Click(300, tops[0] + 115);
  Shot("ram-byte-clicked");
  // The Edit menu's white face, left of its key names, below the bar.
  const auto menuShown = [](const Image& i) {
    for (int y = 60; y < 150; y += 10)
      if (!i.Near(150, y, Rgb{0xFF, 0xFF, 0xFF}, 2)) return false;
    return true;
  };
  Click(60, 31);
  ASSERT_TRUE(display_->WaitFor(menuShown, kTimeoutMs));
  Shot("edit-menu-open");
  ASSERT_TRUE(Key("Escape"));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return !menuShown(i); }, kTimeoutMs)) << "the menu closed";
  Shot("edit-menu-closed");
  Click(200, line);
  ASSERT_NO_FATAL_FAILURE(TypeLine("? 4646"));
  EXPECT_TRUE(ConsoleHas("(4646)h")) << Console();
  ASSERT_NO_FATAL_FAILURE(RunLines("D 20 L10\n"));
  EXPECT_NE(Console().find("* 00000020 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"), std::string::npos)
      << Console();
  Shot("line-ran-in-user");
}

// A pick from a form field's list leaves the picked text without an edit
// selection and the keyboard with the form: a letter typed next does not
// replace the picked name in the breakpoint form's field.
TEST_F(KeysSession, APickFromAFormFieldsListGivesTheKeyboardToTheForm) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(RunLines("WINDOW CLOSE ALL\n"));
  ASSERT_TRUE(Send("WINDOW NEW _SBP").has_value());
  int top = 0, left = 0, right = 0;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return ActiveTitle(i, top, left, right); }, kTimeoutMs));
  // The address field on the form's top row, its list's arrow at its right
  // end (cells 18 to 20).
  const int field = top + 39;
  Click(left + 190, field);
  Shot("symbol-list-open");
  ASSERT_TRUE(Key("Down"));
  ASSERT_TRUE(Key("Return"));
  Shot("symbol-picked");
  ASSERT_TRUE(Key("x"));
  // What the field holds, copied with its own key.
  Click(left + 100, field);
  ASSERT_TRUE(Key("End"));
  ASSERT_TRUE(Key("shift+Home"));
  ASSERT_TRUE(Key("ctrl+c"));
  std::string held;
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] {
        held = ClipboardText(*display_);
        return held.size() > 1;
      },
      kTimeoutMs))
      << "the clipboard holds \"" << held << "\"";
  EXPECT_EQ(held.find('x'), std::string::npos) << held;
  Shot("symbol-kept");
}

// An error box is modeless and leaves the keyboard where it was: the line
// typed after the one that failed runs whole in the command line, with the
// box still open over the windows.
TEST_F(KeysSession, TypingGoesOnInTheCommandLineWhileAnErrorBoxIsOpen) {
  ASSERT_NO_FATAL_FAILURE(TypeIntoUserAlone());
  ASSERT_NO_FATAL_FAILURE(TypeFailingLine("NOSUCHWORD", 1));
  Shot("error-box-open");
  ASSERT_NO_FATAL_FAILURE(TypeLine("? 4747"));
  EXPECT_TRUE(ConsoleHas("(4747)h")) << Console();
  EXPECT_EQ(display_->ShownWindowsNamed("^ERROR$").size(), 1u);
  Shot("typed-beside-the-box");
}

// Error boxes open one beside the other, not each over the one before, and
// none takes the keyboard from the command line. A box the user has reached,
// by a click on it or on its title or through the window manager, takes the
// keys as any dialog does: Return (its OK) or Escape closes it.
TEST_F(KeysSession, ErrorBoxesOpenApartAndAReachedOneClosesByKey) {
  ASSERT_NO_FATAL_FAILURE(TypeIntoUserAlone());
  ASSERT_NO_FATAL_FAILURE(TypeFailingLine("NOSUCHWORD", 1));
  ASSERT_NO_FATAL_FAILURE(TypeFailingLine("NOSUCHWORD2", 2));
  ASSERT_NO_FATAL_FAILURE(TypeFailingLine("NOSUCHWORD3", 3));
  std::vector<std::string> boxes = display_->ShownWindowsNamed("^ERROR$");
  ASSERT_EQ(boxes.size(), 3u);
  // Where each box settles once the window manager has placed it.
  auto place = [&](const std::string& id) { return display_->FrameRect(id).value_or(testing_gui::ScreenRect{}); };
  auto apart = [&](const std::string& a, const std::string& b) {
    const testing_gui::ScreenRect ra = place(a), rb = place(b);
    return ra.width > 0 && rb.width > 0 && ra.x != rb.x && ra.y != rb.y;
  };
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return apart(boxes[0], boxes[1]) && apart(boxes[1], boxes[2]) && apart(boxes[0], boxes[2]); },
      kTimeoutMs))
      << "boxes at " << place(boxes[0]).y << ", " << place(boxes[1]).y << ", " << place(boxes[2]).y;
  Shot("three-error-boxes");
  ASSERT_NO_FATAL_FAILURE(TypeLine("? 4848"));
  EXPECT_TRUE(ConsoleHas("(4848)h")) << Console();
  // The box on top first (the lowest one), then the ones below it.
  std::sort(boxes.begin(), boxes.end(),
            [&](const std::string& a, const std::string& b) { return place(a).y > place(b).y; });
  enum class Reach { kBody, kTitle, kWindowManager };
  struct Case {
    Reach reach;
    const char* key;
  };
  const Case cases[] = {{Reach::kBody, "Return"}, {Reach::kTitle, "Return"}, {Reach::kWindowManager, "Escape"}};
  for (size_t n = 0; n < 3; ++n) {
    const std::string& box = boxes[n];
    SCOPED_TRACE(testing::Message() << "case " << n << ", " << cases[n].key);
    auto gone = [&] {
      const std::vector<std::string> shown = display_->ShownWindowsNamed("^ERROR$");
      return std::find(shown.begin(), shown.end(), box) == shown.end();
    };
    // A key the box did not hold yet is lost: reach it and press again.
    EXPECT_TRUE(testing_gui::WaitUntil(
        [&] {
          const std::optional<testing_gui::ScreenRect> area =
              cases[n].reach == Reach::kBody ? display_->WindowRect(box) : display_->FrameRect(box);
          if (cases[n].reach == Reach::kWindowManager) {
            display_->Xdotool({"windowactivate", box});
          } else if (area) {
            // Beside the text and buttons, or on the title bar's middle.
            const int x = cases[n].reach == Reach::kBody ? area->x + 4 : area->x + area->width / 2;
            display_->Xdotool({"mousemove", std::to_string(x), std::to_string(area->y + 4), "click", "1"});
          }
          Key(cases[n].key);
          return testing_gui::WaitUntil(gone, 2000);
        },
        kTimeoutMs));
  }
  EXPECT_TRUE(display_->ShownWindowsNamed("^ERROR$").empty());
  Shot("error-boxes-closed");
}

// The mask form's OK with no TRACE window sends a mask of all X, which is
// taken: no error, the mask off.
TEST_F(KeysSession, TheMaskFormsOkWithoutATraceWindowIsTaken) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(RunLines("WINDOW CLOSE ALL\n"));
  ASSERT_TRUE(Send("WINDOW NEW _TRCMASK").has_value());
  int top = 0, left = 0, right = 0;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return ActiveTitle(i, top, left, right); }, kTimeoutMs));
  Shot("mask-form");
  // Its OK button, on the form's last line from 5 cells in.
  Click(left + 84, top + 83);
  ASSERT_NO_FATAL_FAILURE(RunLines(""));
  Shot("mask-ok-without-trace");
  EXPECT_EQ(Console().find("21051"), std::string::npos) << Console();
  EXPECT_TRUE(display_->ShownWindowsNamed("ERROR").empty());
  EXPECT_TRUE(display_->WaitFor(
      [](const Image& i) {
        int top = 0, left = 0, right = 0;
        return !ActiveTitle(i, top, left, right);
      },
      kTimeoutMs))
      << "the form closed";
}

// The text bands (rows with dark ink between x0 and x1) above row `bottom`,
// lowest first, each as its top and bottom row.
std::vector<std::pair<int, int>> TextBands(const Image& i, int x0, int x1, int top, int bottom) {
  std::vector<std::pair<int, int>> bands;
  int end = -1;
  for (int y = bottom; y >= top; --y) {
    int dark = 0;
    for (int x = x0; x < x1; ++x) {
      const Rgb c = i.At(x, y);
      dark += c.r < 90 && c.g < 90 && c.b < 90;
    }
    if (dark > 0 && end < 0) end = y;
    if (dark == 0 && end >= 0) {
      bands.emplace_back(y + 1, end);
      end = -1;
    }
  }
  return bands;
}

// Whether two bands of the screen show the same pixels, row by row.
bool SameBands(const Image& i, std::pair<int, int> a, std::pair<int, int> b, int x0, int x1) {
  if (a.second - a.first != b.second - b.first) return false;
  for (int dy = 0; dy <= a.second - a.first; ++dy)
    for (int x = x0; x < x1; ++x) {
      const Rgb p = i.At(x, a.first + dy), q = i.At(x, b.first + dy);
      if (p.r != q.r || p.g != q.g || p.b != q.b) return false;
    }
  return true;
}

// Commands that print nothing but their echo each show once in USER's
// output: the last echo is not drawn a second time below itself.
TEST_F(KeysSession, AnEchoAloneShowsOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(RunLines("WINDOW CLOSE ALL\nWINDOW NEW USER\nWINDOW NEW CODE\n"));
  // CODE opened over USER, a little lower: USER comes forward by its title.
  const std::vector<int> tops = Titles(100, 2);
  ASSERT_EQ(tops.size(), 2u);
  Click(100, tops[0] + 8);
  for (const char* line : {"? 4242", "CODE AUTO", "CODE AUTO", "CODE MIX ON"}) ASSERT_NO_FATAL_FAILURE(TypeLine(line));
  ASSERT_TRUE(ConsoleHas("CODE MIX ON")) << Console();
  // The screen at rest: two grabs half a second apart agree.
  Image last, now;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] {
        display_->Grab(now);
        if (!last.rgb.empty() && now.rgb == last.rgb) return true;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return false;
      },
      kTimeoutMs));
  Shot("user-after-echoes");
  // Left of CODE's edge only USER shows: its command line, and the output's
  // text bands above it.
  constexpr int kX0 = 4;
  const int line = UserCommandLineY(now, 12);
  ASSERT_GT(line, 0);
  const auto bands = TextBands(now, kX0, 200, tops[0] + 20, line - 14);
  ASSERT_GE(bands.size(), 3u);
  EXPECT_FALSE(SameBands(now, bands[0], bands[1], kX0, 200))
      << "the output's last two rows (" << bands[1].first << " and " << bands[0].first << ") show the same text";
}

// An entry picked from USER's command history with the mouse runs with
// Return, and the line typed next runs too: the keyboard stays in the
// command line after the list closes.
TEST_F(KeysSession, AnEntryPickedFromTheCommandHistoryRunsWithReturn) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(RunLines("WINDOW CLOSE ALL\nWINDOW NEW USER\nWINDOW TILE\n"));
  const int line = SettledUserCommandLineY(*display_);
  ASSERT_GT(line, 0);
  Click(200, line);
  for (const char* typed : {"? 7101", "? 7102", "? 7103"}) ASSERT_NO_FATAL_FAILURE(TypeLine(typed));
  ASSERT_TRUE(ConsoleHas("(7103)h")) << Console();
  // The arrow right of the field's white.
  Image field;
  display_->Grab(field);
  int end = 200;
  while (end + 1 < field.width && field.Near(end + 1, line, Rgb{0xFF, 0xFF, 0xFF}, 2)) ++end;
  Click(end + 19, line);
  // The list opens below the field, its first entry (the newest) marked.
  int top = -1, bottom = -1;
  const bool listed = display_->WaitFor(
      [&](const Image& i) {
        top = bottom = -1;
        for (int y = line + 12; y < std::min(i.height, line + 120); ++y) {
          const Rgb c = i.At(100, y);
          if (c.b > 180 && c.r < 120 && c.g > 80 && c.g < 180) {
            if (top < 0) top = y;
            bottom = y;
          } else if (top >= 0) {
            break;
          }
        }
        return top > 0 && bottom - top > 10;
      },
      kTimeoutMs);
  Shot("history-listed");
  ASSERT_TRUE(listed);
  // The second entry, one row below the first.
  Click(100, bottom + (bottom - top) / 2 + 2);
  const auto count = [&](const std::string& text) {
    const std::string log = Console();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  ASSERT_EQ(count("(7102)h"), 1u);
  Shot("history-picked");
  ASSERT_TRUE(Key("Return"));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return count("(7102)h") == 2; }, kTimeoutMs)) << Console();
  ASSERT_NO_FATAL_FAILURE(TypeLine("? 7104"));
  EXPECT_TRUE(ConsoleHas("(7104)h")) << Console();
  Shot("history-ran");
}

}  // namespace
