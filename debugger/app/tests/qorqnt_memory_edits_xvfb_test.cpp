// QorQnt's memory and word-space windows under a private Xvfb display: what
// a user types into them reaches the memory the other commands read, and
// what a user sets in RAM comes back after a restart. Screenshots go to
// the test's artefact folder.
#include <filesystem>
#include <string>
#include <vector>

#include "debugger/app/tests/qorqnt_window_state_session.h"

namespace {

using namespace window_state;
using testing_gui::ScreenRect;

class MemoryEditSession : public WindowStateSession {
 protected:
  // The bytes the last "D from to" of the console showed on its line.
  std::string Dumped(const std::string& address) {
    const std::string log = Log(), head = "* " + address + " ";
    const size_t at = log.rfind(head);
    if (at == std::string::npos) return "(no dump line)";
    return log.substr(at + head.size(), log.find('\n', at) - at - head.size());
  }
  // The runs (start, end, value) of a range table RAM stored in the profile.
  std::vector<uint32_t> StoredRuns(const std::string& key) {
    std::vector<uint8_t> bytes(3108);
    CProfile profile;
    std::vector<uint32_t> runs;
    if (!profile.Open(Profile(), true, false) || profile.GetProfile(key, bytes.data(), 3108) < 0) return runs;
    const auto word = [&](size_t at) {
      return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
             uint32_t(bytes[at + 3]) << 24;
    };
    for (size_t r = 0; r < 259; ++r) {
      const uint32_t start = word(r * 12);
      if (r > 0 && start <= runs[runs.size() - 3]) break;
      runs.insert(runs.end(), {start, word(r * 12 + 4), word(r * 12 + 8)});
    }
    return runs;
  }
  // Whether a table holds the run from..to with `value`.
  static bool HasRun(const std::vector<uint32_t>& runs, uint32_t from, uint32_t to, uint32_t value) {
    for (size_t r = 0; r + 2 < runs.size(); r += 3)
      if (runs[r] == from && runs[r + 1] == to && runs[r + 2] == value) return true;
    return false;
  }
};

// A word typed into the word space's bank A (the simulator's memory, one
// byte a word) is what D and RAM read there afterwards.
TEST_F(MemoryEditSession, AWordTypedIntoBankAIsWhatMemoryHolds) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(Run("D 10 11\n"));
  ASSERT_NO_FATAL_FAILURE(OpenAlone("ZEM"));
  Settled();
  // A click gives the pane the keys; the one-operand listing puts its
  // cursor on word A:0010.
  ASSERT_NO_FATAL_FAILURE(Click(300, kAreaTop + 60));
  ASSERT_NO_FATAL_FAILURE(Run("#D A:10\n"));
  Settled();
  ASSERT_NO_FATAL_FAILURE(Type("00AB"));
  Settled();
  Shot("zem-bank-a-typed");
  ASSERT_NO_FATAL_FAILURE(Run("D 10 10\n"));
  EXPECT_EQ(Dumped("00000010").substr(0, 2), "AB") << Log();
  ASSERT_NO_FATAL_FAILURE(OpenAlone("RAM"));
  Settled();
  Shot("zem-bank-a-in-ram");
}

// The word space's column header shares the control row with the bank
// selector, from the pane's column on: its text on the selector's row, its
// "+0" over the first word, and the first address beside the first words.
TEST_F(MemoryEditSession, TheWordHeaderSitsInTheControlRowBesideTheBankSelector) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("ZEM"));
  const Image shown = Settled();
  Shot("zem-header");
  // The dark bands (top, bottom) between x0 and x1 from the window's top.
  const auto bands = [&](int x0, int x1) {
    std::vector<std::pair<int, int>> out;
    for (int y = kAreaTop; y < kAreaTop + 120; ++y) {
      bool dark = false;
      for (int x = x0; x < x1 && !dark; ++x) dark = shown.At(x, y).r < 90 && shown.At(x, y).g < 90;
      if (dark && (out.empty() || out.back().second < y - 1)) out.push_back({y, y});
      if (dark) out.back().second = y;
    }
    return out;
  };
  // The leftmost dark column between y0 and y1 from x0.
  const auto inkFrom = [&](int x0, int y0, int y1) {
    for (int x = x0; x < x0 + 200; ++x)
      for (int y = y0; y <= y1; ++y)
        if (shown.At(x, y).r < 90 && shown.At(x, y).g < 90) return x;
    return -1;
  };
  const auto selector = bands(8, 30), words = bands(100, 400);
  ASSERT_GE(selector.size(), 2u);
  ASSERT_GE(words.size(), 2u);
  const auto middle = [](std::pair<int, int> b) { return (b.first + b.second) / 2; };
  EXPECT_LE(std::abs(middle(words[0]) - middle(selector[0])), 3)
      << "the header at y " << words[0].first << ", the selector's text at y " << selector[0].first;
  EXPECT_LE(std::abs(middle(words[1]) - middle(selector[1])), 3) << "the first address beside the first words";
  // " +0  " over "0000": the '+' a cell right of the word's first digit
  // (on the second line, away from the cursor's block).
  ASSERT_GE(words.size(), 3u);
  const int plus = inkFrom(80, words[0].first, words[0].second);
  const int digit = inkFrom(80, words[2].first, words[2].second);
  const int cell = (inkFrom(digit + 4 * 10, words[2].first, words[2].second) - digit) / 5;
  EXPECT_NEAR(plus - digit, cell, 3) << "'+' at x " << plus << ", the first digit at x " << digit;
}

// Marks and hidden bytes set in RAM come back when the debugger starts
// again with the window open and a start-up batch that loads nothing (the
// chip's companion program that the start loads is no program the user
// chose); its mode too.
TEST_F(MemoryEditSession, RamMarksAndHiddenBytesComeBackAfterARestart) {
  // The sample chip's companion program, which the start (CPU *) loads.
  std::filesystem::create_directories(temp_.File("DEBUGGER"));
  std::filesystem::copy_file(temp_.File("counter.elf"), temp_.File("DEBUGGER/TQ71F000.elf"));
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("RAM"));
  ASSERT_NO_FATAL_FAILURE(Run("RAM MARK 10 1F\nRAM DISABLE 20 2F\nRAM MODE1\n"));
  const std::string set = Pane(Settled());
  Shot("ram-marked");
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  ASSERT_TRUE(HasRun(StoredRuns("RAM:1/Mark"), 0x10, 0x1F, 1));
  temp_.Write("start.cmd", "LI \"" + temp_.File("user.log") + "\"\n? 999\n");
  ASSERT_NO_FATAL_FAILURE(Launch());
  Settled();
  Shot("ram-restarted");
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  EXPECT_TRUE(HasRun(StoredRuns("RAM:1/Mark"), 0x10, 0x1F, 1)) << "the mark is kept";
  EXPECT_TRUE(HasRun(StoredRuns("RAM:1/Enable"), 0x20, 0x2F, 0)) << "the hidden bytes stay hidden";
  int32_t mode = -1;
  CProfile profile;
  ASSERT_TRUE(profile.Open(Profile(), true, false));
  profile.GetProfile("RAM:1/Mode", &mode, sizeof mode);
  EXPECT_EQ(mode, 1);
}

// RAM's "Access Flag" menu shows the window's access-flag mode: with mode 0
// (OFF) its last item, "Disable", carries the check mark and the others
// none (all five stay disabled).
TEST_F(MemoryEditSession, TheAccessFlagMenuChecksDisableForModeZero) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("RAM"));
  Settled();
  // The pane's menu by a right click on its first byte, then its
  // "&RAM Access Flag" sub-menu by its letter.
  const size_t menus = MenusShown();
  bool open = false;
  for (int press = 0; press < 3 && !open; ++press) {
    ASSERT_TRUE(display_->Xdotool({"mousemove", "87", std::to_string(kAreaTop + 66), "click", "3"}));
    open = testing_gui::WaitUntil([&] { return MenusShown() > menus; }, 5000);
  }
  ASSERT_TRUE(open);
  ASSERT_TRUE(Key("r"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return MenusShown() > menus + 1; }, kTimeoutMs));
  const Image shown = Settled();
  Shot("ram-access-flag-menu");
  // The sub-menu is the menu furthest right.
  ScreenRect sub;
  for (const std::string& id : display_->ShownWindowsOfType("_MENU"))
    if (const auto r = display_->FrameRect(id); r && r->x >= sub.x) sub = *r;
  ASSERT_GT(sub.height, 20);
  // The ink in the left part of each of the five items, where an item that
  // can carry a check mark shows its box (the labels start further right),
  // and the mark in it.
  const std::vector<int> ink = qorqnt_tests::MenuCheckInk(shown, sub, 5);
  for (int k = 0; k < 4; ++k) EXPECT_GT(ink[4], ink[static_cast<size_t>(k)] + 25) << "item " << k;
  ASSERT_TRUE(Key("Escape"));
  ASSERT_TRUE(Key("Escape"));
}

}  // namespace
