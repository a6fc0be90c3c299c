// The forms over the debugger windows in QorQnt under a private Xvfb
// display: they open centred and close with their buttons, and what is
// chosen or typed in them runs: a watch point for WATCH, the trace mask,
// a trigger that stops the run. Screenshots go to the test's artefact
// folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "debugger/app/tests/qorqnt_windows_session.h"

namespace {

using namespace qorqnt_windows;

// The forms open centred over the work area and their CANCEL closes them;
// OK of the new-watch-point form sends the chosen symbol to WATCH.
TEST_F(WindowsSession, FormsOpenCentredAndCloseWithTheirButtons) {
  const auto formTop = [](const Image& i) { return FormTop(i); };
  for (const char* form : {"_HBP", "_SBP", "_TRCMASK"}) {
    SCOPED_TRACE(form);
    ASSERT_TRUE(Send(std::string("WINDOW NEW ") + form).has_value());
    ASSERT_TRUE(
        display_->WaitFor([&](const Image& i) { return formTop(i) > kAreaTop; }, kTimeoutMs))
        << Log();
    Shot(std::string("form") + form);
    ASSERT_TRUE(Send("@CANCEL").has_value());
    EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return formTop(i) < 0; }, kTimeoutMs))
        << Log();
  }
  Run("WINDOW NEW WATCH\nWINDOW TILE\n");
  ASSERT_TRUE(Send("WINDOW NEW _WPS").has_value());
  Image shown;
  int top = -1;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return (top = formTop(i)) > kAreaTop; },
                                kTimeoutMs, &shown));
  Shot("form_WPS");
  // The symbol list below the six control rows: its first entry chosen.
  int list = -1;
  for (int y = top + 30; y < shown.height - 60 && list < 0; ++y)
    if (shown.Near(500, y, Rgb{0xFF, 0xFF, 0xFF}, 2) &&
        shown.Near(500, y + 10, Rgb{0xFF, 0xFF, 0xFF}, 2) && y > top + 150)
      list = y;
  ASSERT_GT(list, 0);
  Click(500, list + 12);
  ASSERT_TRUE(Send("@OK").has_value());
  // The form goes and WATCH lists the symbol on its first line.
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        return formTop(i) < 0 && TextRows(i, 4, 300, kAreaTop + 36, kAreaTop + 60) == 1;
      },
      kTimeoutMs));
  Shot("watch-from-form");
}

// The new-watch-point form's symbol list scrolls with the wheel down to
// its last symbol, which can then be picked: WATCH gets the row WP adds.
TEST_F(WindowsSession, TheWheelScrollsTheSymbolListToItsLastSymbol) {
  Run("WINDOW NEW WATCH\nWINDOW TILE\n");
  ASSERT_TRUE(Send("WINDOW NEW _WPS").has_value());
  Image shown;
  int top = -1;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return (top = FormTop(i)) > kAreaTop; },
                                kTimeoutMs, &shown));
  int list = -1;
  for (int y = top + 150; y < shown.height - 60 && list < 0; ++y)
    if (shown.Near(500, y, Rgb{0xFF, 0xFF, 0xFF}, 2) &&
        shown.Near(500, y + 10, Rgb{0xFF, 0xFF, 0xFF}, 2))
      list = y;
  ASSERT_GT(list, 0);
  // The sample's seven data symbols in rows of 25 pixels: five show at a time.
  constexpr int kRow = 25, kShown = 5;
  const auto rows = [&](const Image& i) {
    return TextRows(i, 210, 400, list, list + kShown * kRow);
  };
  ASSERT_EQ(rows(shown), kShown);
  const auto listPixels = [&](const Image& i) {
    std::vector<Rgb> out;
    for (int y = list; y < list + kShown * kRow; ++y)
      for (int x = 210; x < 400; ++x) out.push_back(i.At(x, y));
    return out;
  };
  const std::vector<Rgb> before = listPixels(shown);
  ASSERT_TRUE(display_->Xdotool({"mousemove", "400", std::to_string(list + 2 * kRow), "click",
                                 "--repeat", "6", "--delay", "100", "5"}));
  Image scrolled;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return listPixels(i) != before && rows(i) == kShown; }, kTimeoutMs,
      &scrolled));
  Shot("wps-list-scrolled");
  // At the end the last symbol is the bottom row, whole: pick it and OK.
  Click(400, list + (kShown - 1) * kRow + kRow / 2);
  ASSERT_TRUE(Send("@OK").has_value());
  Image picked;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        return FormTop(i) < 0 && TextRows(i, 4, 300, kAreaTop + 36, kAreaTop + 60) == 1;
      },
      kTimeoutMs, &picked));
  Shot("wps-last-symbol-watched");
  // The form's first type is CHAR.
  EXPECT_TRUE(WatchRowIsWps("TYPE:CHAR state", picked)) << Log();
}

// The mask form over a traced run: the PC bits typed into its PC field and
// OK (Enter) leave TRACE with the rows of the routine's first instruction.
TEST_F(WindowsSession, TheMaskFormFiltersTheTraceRows) {
  const uint32_t routine = PrintedValue("? .add_step");
  ASSERT_EQ(routine, 0x8016u);
  Run("TRACE START\nG\nWAIT\nWINDOW NEW TRACE\nWINDOW TILE\n");
  // Left of the guide bar's fifth button, whose first-start label is text too.
  const auto rows = [&](const Image& i) { return TextRows(i, 20, 380, kAreaTop + 20, 700); };
  int before = 0;
  ASSERT_TRUE(
      display_->WaitFor([&](const Image& i) { return (before = rows(i)) >= 10; }, kTimeoutMs))
      << before;
  Shot("mask-trace-all");
  ASSERT_TRUE(Send("WINDOW NEW _TRCMASK").has_value());
  // The PC field: the one wide white box on a row of the form.
  Image form;
  int top = -1, pcRow = -1;
  std::pair<int, int> pc;
  const bool shown = display_->WaitFor(
      [&](const Image& i) {
        if ((top = FormTop(i)) < 0) return false;
        const auto [x0, x1] = TitleSpan(i, top + 5);
        pcRow = FindFieldRow(i, top + 20, x0, x1, 250,
                             [&](const std::vector<std::pair<int, int>>& runs) {
                               if (runs.size() != 1 || runs[0].second - runs[0].first > 400)
                                 return false;
                               pc = runs[0];
                               return true;
                             });
        return pcRow > 0 && pcRow < top + 200;
      },
      kTimeoutMs, &form);
  Shot("mask-form");
  ASSERT_TRUE(shown) << top << " " << pcRow;
  Click(pc.first + 5, pcRow + 6);
  Type("000000001000000000010110");  // 0x008016, bit 23 first
  Shot("mask-form-typed");
  ASSERT_TRUE(Key("Return"));
  // The routine ran three times.
  int after = 0;
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) { return FormTop(i) < 0 && (after = rows(i)) == 3; }, kTimeoutMs))
      << after;
  Shot("mask-trace-filtered");
}

// A write trigger on the stack word the first call pushes, set in the
// trigger form: the run stops in the routine instead of at the program's end.
TEST_F(WindowsSession, ATriggerSetInTheFormStopsTheRun) {
  // The stack pointer at the call: R prints "SP=xxxx".
  Run("R\n");
  const std::string registers = Log();
  const size_t at = registers.rfind("SP=");
  ASSERT_NE(at, std::string::npos) << registers;
  const auto spValue = testing_support::NumberIn(registers.substr(at + 3, 4), 16);
  ASSERT_TRUE(spValue.has_value()) << temp_.File("console.log") << " held \"" << registers << "\"";
  const uint32_t sp = static_cast<uint32_t>(*spValue);
  Run("HBP BREAK\n");
  ASSERT_TRUE(Send("WINDOW NEW _HBP").has_value());
  // TG0's line: the mode box, then the address box and the two data boxes.
  Image form;
  int top = -1, line = -1;
  std::vector<std::pair<int, int>> boxes;
  const bool shown = display_->WaitFor(
      [&](const Image& i) {
        if ((top = FormTop(i)) < 0) return false;
        const auto [x0, x1] = TitleSpan(i, top + 5);
        line = FindFieldRow(
            i, top + 20, x0, x1, 30, [&](const std::vector<std::pair<int, int>>& runs) {
              // Six, nine and ten cells of about ten pixels.
              if (runs.size() != 4) return false;
              const auto width = [&](size_t k) { return runs[k].second - runs[k].first + 1; };
              if (width(0) < 40 || width(0) > 75 || width(1) < 65 || width(1) > 100 ||
                  width(2) < 75 || width(3) < 75)
                return false;
              boxes = runs;
              return true;
            });
        return line > 0;
      },
      kTimeoutMs, &form);
  Shot("hbp-form");
  ASSERT_TRUE(shown) << top << " " << line;
  // A press on the mode field puts the cursor there: the field shows it
  // over its whole label. The form's first press may only take the focus
  // from the combo, so press again until the field shows the cursor.
  const int modeX = (boxes[0].first + boxes[0].second) / 2;
  const auto cursorOnMode = [&](const Image& i) {
    return !i.Near(boxes[0].first + 2, line + 1, Rgb{0xFF, 0xFF, 0xFF}, 2);
  };
  for (int press = 0; press < 3; ++press) {
    Click(modeX, line + 6);
    if (display_->WaitFor(cursorOnMode, 3000)) break;
  }
  const bool onMode = display_->WaitFor(cursorOnMode, kTimeoutMs);
  Shot("hbp-form-pressed");
  ASSERT_TRUE(onMode) << modeX << "," << line;
  // W: Write, and the cursor moves on to the address's first digit.
  char address[9];
  std::snprintf(address, sizeof address, "%08X", sp);
  Type(std::string("w") + address);
  Shot("hbp-form-typed");
  ASSERT_TRUE(Key("Return"));
  // The form closes once its lines have run.
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FormTop(i) < 0; }, kTimeoutMs));
  Run("G\nWAIT\nR\n");
  EXPECT_TRUE(LogHas("PC=008016")) << Log();
  Run("HBP LIST\n");
  Shot("hbp-stopped");
}

}  // namespace
