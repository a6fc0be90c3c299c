// QorQnt's forms under a private Xvfb display: where their OK and CANCEL
// lie, and the new-watch-point form's symbol list taken from the keyboard.
// Screenshots go to the test's artefact folder.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "debugger/app/tests/qorqnt_window_state_session.h"

namespace {

using namespace window_state;

class FormSession : public WindowStateSession {
 protected:
  // WATCH alone, the new-watch-point form open over it; the settled screen.
  void OpenWatchPointForm(Image& shown) {
    ASSERT_NO_FATAL_FAILURE(OpenAlone("WATCH"));
    ASSERT_TRUE(Send("WINDOW NEW _WPS").has_value());
    ASSERT_TRUE(display_->WaitFor([](const Image& i) { return FormTop(i) > kAreaTop; }, kTimeoutMs)) << Log();
    shown = Settled();
  }
};

// The buttons of a row of the screen between x0 and x1: runs of a light
// face (and their labels' dark letters) at least 40 pixels long, split by
// anything else (the form's grey, a border, a white field).
std::vector<std::pair<int, int>> ButtonRuns(const Image& i, int y, int x0, int x1) {
  std::vector<std::pair<int, int>> runs;
  int start = -1, light = 0;
  for (int x = x0; x <= x1; ++x) {
    const Rgb c = x < x1 ? i.At(x, y) : Rgb{0xC0, 0xC0, 0xC0};
    const int lo = std::min({c.r, c.g, c.b}), hi = std::max({c.r, c.g, c.b});
    const bool face = lo >= 215 && hi <= 252, letter = hi < 100;
    if (face || letter) {
      if (start < 0) start = x, light = 0;
      light += face;
      continue;
    }
    if (start >= 0 && x - start >= 40 && light * 2 > x - start) runs.push_back({start, x - 1});
    start = -1;
  }
  return runs;
}

struct ButtonRow {
  int top = -1, bottom = -1;
  std::vector<std::pair<int, int>> runs;  // OK, CANCEL
  int frameBottom = -1;                   // the frame's dark lower edge
};

// The lowest row band of the active form with exactly two buttons side by
// side, between the title bar's ends, and the title bar's left end.
ButtonRow FormButtons(const Image& i, int& left) {
  ButtonRow row;
  const int top = FormTop(i);
  if (top < 0) return row;
  // The title's text and box lie between the navy ends.
  left = i.width;
  int right = 0;
  for (int x = 0; x < i.width; ++x)
    if (i.Near(x, top + 5, Rgb{0, 0, 0x80}, 8)) left = std::min(left, x), right = std::max(right, x);
  // The frame's border left of the title bar, down to its dark last line.
  row.frameBottom = top + 20;
  while (row.frameBottom < i.height - 60 && !i.Near(left - 2, row.frameBottom, Rgb{0x40, 0x40, 0x40}, 4))
    ++row.frameBottom;
  for (int y = top + 20; y < row.frameBottom; ++y) {
    const auto runs = ButtonRuns(i, y, left - 4, right + 30);
    if (runs.size() != 2) continue;
    row.top = row.bottom = y;
    row.runs = runs;
  }
  // The band of the face beside the first button's left end (its label's
  // letters split the runs on their rows).
  const auto face = [&](int y) {
    const Rgb c = i.At(row.runs[0].first + 3, y);
    return std::min({c.r, c.g, c.b}) >= 215 && std::max({c.r, c.g, c.b}) <= 252;
  };
  if (row.runs.empty()) return row;
  while (row.top > top && face(row.top - 1)) --row.top;
  while (row.bottom < row.frameBottom && face(row.bottom + 1)) ++row.bottom;
  // The buttons' full width: the widest pair of the band (not a row by the
  // rounded corners).
  const auto width = [](const std::vector<std::pair<int, int>>& r) { return r[1].second - r[0].first; };
  for (int y = row.top; y <= row.bottom; ++y) {
    const auto runs = ButtonRuns(i, y, row.runs[0].first - 10, row.runs[1].second + 10);
    if (runs.size() == 2 && width(runs) >= width(row.runs) && runs[0].second - runs[0].first >= row.runs[0].second - row.runs[0].first)
      row.runs = runs;
  }
  return row;
}

// The forms' OK and CANCEL lie on their last line, below the fields: in the
// trace condition forms and the H/W trigger form 5 and 14 cells in and 7
// cells wide, in the new-watch-point form halving the line below the
// symbol list.
TEST_F(FormSession, TheFormsButtonsLieOnTheirLastLine) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  constexpr int kCell = 10;
  const auto near = [](int a, int b) { return std::abs(a - b) <= 4; };
  for (const char* form : {"_TRCMASK", "_TRCSEARCH", "_HBP"}) {
    SCOPED_TRACE(form);
    ASSERT_NO_FATAL_FAILURE(OpenAlone("TRACE"));
    ASSERT_TRUE(Send(std::string("WINDOW NEW ") + form).has_value());
    ASSERT_TRUE(display_->WaitFor([](const Image& i) { return FormTop(i) > kAreaTop; }, kTimeoutMs)) << Log();
    const Image shown = Settled();
    Shot(std::string("buttons") + form);
    int left = 0;
    const ButtonRow row = FormButtons(shown, left);
    ASSERT_EQ(row.runs.size(), 2u);
    const auto [ok, cancel] = std::pair(row.runs[0], row.runs[1]);
    EXPECT_TRUE(near(ok.first - left, 5 * kCell)) << ok.first - left;
    EXPECT_TRUE(near(cancel.first - left, 14 * kCell)) << cancel.first - left;
    EXPECT_TRUE(near(ok.second - ok.first + 1, 7 * kCell)) << ok.second - ok.first;
    EXPECT_TRUE(near(cancel.second - cancel.first + 1, 7 * kCell)) << cancel.second - cancel.first;
    // The PC field's white box lies above the buttons.
    int field = -1;
    for (int y = FormTop(shown) + 20; y < row.frameBottom; ++y)
      if (shown.Near(left + 60, y, Rgb{0xFF, 0xFF, 0xFF}, 2)) field = y;
    EXPECT_GT(field, 0);
    EXPECT_LT(field, row.top) << "the field is above the buttons";
    EXPECT_LE(row.frameBottom - row.bottom, 5) << "the buttons end at the frame's border";
    ASSERT_TRUE(Send("@CANCEL").has_value());
    ASSERT_TRUE(display_->WaitFor([](const Image& i) { return FormTop(i) < 0; }, kTimeoutMs));
  }
  Image shown;
  ASSERT_NO_FATAL_FAILURE(OpenWatchPointForm(shown));
  Shot("buttons_WPS");
  int left = 0;
  const ButtonRow row = FormButtons(shown, left);
  ASSERT_EQ(row.runs.size(), 2u);
  const auto [ok, cancel] = std::pair(row.runs[0], row.runs[1]);
  EXPECT_TRUE(near(ok.first, left)) << ok.first - left;
  EXPECT_TRUE(near(ok.second - ok.first, cancel.second - cancel.first)) << ok.second - ok.first;
  EXPECT_TRUE(near(cancel.first, ok.second)) << cancel.first - ok.second;
  // The symbol list's white ends just above the buttons.
  int white = 0;
  for (int y = row.top - 12; y < row.top; ++y) white += shown.Near(left + 150, y, Rgb{0xFF, 0xFF, 0xFF}, 2);
  EXPECT_GT(white, 2) << "the list's rows end just above the buttons";
  EXPECT_LE(row.frameBottom - row.bottom, 5) << "the buttons end at the frame's border";
  ASSERT_TRUE(Send("@CANCEL").has_value());
}

// The new-watch-point form's symbol list takes a range with Shift and the
// arrow keys: a click on the first symbol, two Shift+Down, and OK give
// WATCH three entries; a double click on a fourth adds it.
TEST_F(FormSession, TheSymbolListTakesARangeFromTheKeyboardAndADoubleClick) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  Image shown;
  ASSERT_NO_FATAL_FAILURE(OpenWatchPointForm(shown));
  int left = 0;
  const ButtonRow row = FormButtons(shown, left);
  ASSERT_EQ(row.runs.size(), 2u);
  // The list's first row: the first white in the labels' column, below
  // the fields (which begin at cell 11).
  const int x = left + 104;
  int list = FormTop(shown) + 20;
  while (list < row.top && !shown.Near(x, list, Rgb{0xFF, 0xFF, 0xFF}, 2)) ++list;
  ASSERT_GT(list, FormTop(shown) + 100);
  ASSERT_LT(list, row.top - 50);
  ASSERT_NO_FATAL_FAILURE(Click(x, list + 12));
  // The click selected the first row: its highlight shows.
  const auto highlighted = [&](const Image& i, int y) { return !i.Near(x, y, Rgb{0xFF, 0xFF, 0xFF}, 40); };
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return highlighted(i, list + 12); }, kTimeoutMs));
  ASSERT_TRUE(Key("shift+Down"));
  ASSERT_TRUE(Key("shift+Down"));
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return highlighted(i, list + 12 + 2 * 25); }, kTimeoutMs));
  Shot("wps-range");
  ASSERT_TRUE(Send("@OK").has_value());
  const auto watchRows = [](const Image& i) { return TextRows(i, 4, 300, kAreaTop + 36, kAreaTop + 36 + 5 * 19); };
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return FormTop(i) < 0 && watchRows(i) == 3; }, kTimeoutMs));
  Shot("wps-range-watched");
  const Image watched = Settled();
  EXPECT_EQ(watchRows(watched), 3);
  // A double click on a symbol sends it at once.
  ASSERT_TRUE(Send("WINDOW NEW _WPS").has_value());
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FormTop(i) == FormTop(shown); }, kTimeoutMs)) << Log();
  Settled();
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(x), std::to_string(list + 12 + 3 * 25), "click",
                                 "--repeat", "2", "--delay", "80", "1"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return FormTop(i) < 0 && watchRows(i) == 4; }, kTimeoutMs));
  Shot("wps-double-click-watched");
}

// The columns of the active form's title bar (navy) in its first row of
// pixels below `top`, searched out from the middle of the screen.
void TitleColumns(const Image& shown, int top, int& left, int& right) {
  const Rgb navy{0, 0, 0x80};
  left = right = 500;
  while (left > 0 && shown.Near(left - 1, top + 1, navy, 8)) --left;
  while (right + 1 < shown.width && shown.Near(right + 1, top + 1, navy, 8)) ++right;
}

// The new-watch-point form is 22 cells wide, as wide as its labels and
// fields: each of its five fields lies in its row over cells 11 to 22, its
// drop-down button ending at the form's right edge.
TEST_F(FormSession, TheWatchPointFormsFieldsFillCellsElevenToTwentyTwo) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  Image shown;
  ASSERT_NO_FATAL_FAILURE(OpenWatchPointForm(shown));
  Shot("wps-fields");
  constexpr int kCell = 10;
  const Rgb grey{0xC0, 0xC0, 0xC0};
  // The client's columns are those of the title bar's navy.
  const int top = FormTop(shown);
  int left = 0, right = 0;
  TitleColumns(shown, top, left, right);
  EXPECT_NEAR(right - left + 1, 22 * kCell, 2);
  // The fields' rows: white runs a field high in the column of cell 12.
  std::vector<int> rows;
  for (int y = top + 20, start = -1; y < top + 260 && rows.size() < 5; ++y) {
    const bool white = shown.Near(left + 12 * kCell, y, Rgb{0xFF, 0xFF, 0xFF}, 2);
    if (white && start < 0) start = y;
    if (!white && start >= 0) {
      if (y - start >= 10 && y - start < 40) rows.push_back((start + y) / 2);
      start = -1;
    }
  }
  ASSERT_EQ(rows.size(), 5u);
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    // Right of the label, the first pixel that is not the form's grey is
    // the field's border; the last one before the frame's is its button's.
    int first = left + 10 * kCell;
    while (first < right && shown.Near(first, rows[r], grey, 2)) ++first;
    int last = right + 3;
    while (last > first && (shown.Near(last, rows[r], grey, 2) || shown.Near(last, rows[r], Rgb{0x40, 0x40, 0x40}, 4))) --last;
    EXPECT_NEAR(first - left, 11 * kCell, 2);
    EXPECT_NEAR(last - left + 1, 22 * kCell, 2);
  }
  ASSERT_TRUE(Send("@CANCEL").has_value());
}

// The breakpoint form is its field, 20 cells wide on the top row, and OK
// and CANCEL, 10 cells each, side by side on the line below it.
TEST_F(FormSession, TheBreakpointFormIsTwentyCellsOfFieldAndTwoButtons) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_TRUE(Send("WINDOW NEW _SBP").has_value());
  ASSERT_TRUE(display_->WaitFor([](const Image& i) { return FormTop(i) > kAreaTop; }, kTimeoutMs)) << Log();
  const Image shown = Settled();
  Shot("sbp-form");
  constexpr int kCell = 10;
  const Rgb grey{0xC0, 0xC0, 0xC0};
  const int top = FormTop(shown);
  int left = 0, right = 0;
  TitleColumns(shown, top, left, right);
  EXPECT_NEAR(right - left + 1, 20 * kCell, 2);
  // The field's row: white a field high at cell 5; the field, its drop
  // button included, ends at the form's right edge.
  int field = -1;
  for (int y = top + 20, start = -1; y < top + 80 && field < 0; ++y) {
    const bool white = shown.Near(left + 5 * kCell, y, Rgb{0xFF, 0xFF, 0xFF}, 2);
    if (white && start < 0) start = y;
    if (!white && start >= 0) {
      if (y - start >= 10) field = (start + y) / 2;
      start = -1;
    }
  }
  ASSERT_GT(field, 0);
  int last = right + 3;
  while (last > left && (shown.Near(last, field, grey, 2) || shown.Near(last, field, Rgb{0x40, 0x40, 0x40}, 4))) --last;
  EXPECT_NEAR(last - left + 1, 20 * kCell, 3);
  int frameLeft = 0;
  const ButtonRow row = FormButtons(shown, frameLeft);
  ASSERT_EQ(row.runs.size(), 2u);
  EXPECT_GT(row.top, field) << "the buttons lie below the field";
  const auto [ok, cancel] = std::pair(row.runs[0], row.runs[1]);
  EXPECT_NEAR(ok.first - left, 0, 4);
  EXPECT_NEAR(cancel.first - left, 10 * kCell, 4);
  EXPECT_NEAR(cancel.second - left + 1, 20 * kCell, 4);
  ASSERT_TRUE(Send("@CANCEL").has_value());
}

}  // namespace

namespace {

// A form window covered by another comes forward by itself once the
// program has had no input for about three seconds (sixteen ticks of the
// frame's timer), and stays there: the timer, which sleeps while nothing
// it looks at can change, must not sleep before.
TEST_F(FormSession, ACoveredFormComesForwardAfterAQuietSpell) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  Image shown;
  ASSERT_NO_FATAL_FAILURE(OpenWatchPointForm(shown));
  Shot("popup-form-shown");
  const int top = FormTop(shown);
  // The labels of the form's first fields, below its title bar: where the
  // keyboard is in the form changes nothing there.
  int left = shown.width, right = 0;
  for (int x = 0; x < shown.width; ++x)
    if (shown.Near(x, top + 5, Rgb{0, 0, 0x80}, 8)) left = std::min(left, x), right = std::max(right, x);
  ASSERT_LT(left + 100, right);
  const auto body = [&](const Image& i) { return Region(i, left + 2, left + 100, top + 24, top + 80); };
  // WATCH, tiled under the form, is clicked left of it: it comes over the form.
  ASSERT_GT(left, 60);
  ASSERT_NO_FATAL_FAILURE(Click(left / 2, kAreaTop + 60));
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return body(i) != body(shown); }, kTimeoutMs))
      << "the click did not cover the form";
  Shot("popup-form-covered");
  // Without further input the form shows again, and is still there later.
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return body(i) == body(shown); }, kTimeoutMs))
      << "the covered form did not come forward";
  Shot("popup-form-forward");
  EXPECT_EQ(body(Settled()), body(shown));
  ASSERT_TRUE(Send("@CANCEL").has_value());
}

}  // namespace
