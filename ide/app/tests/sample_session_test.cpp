// The tool folder's sample project in the IDE and the debugger: it opens,
// builds as delivered and debugs on the simulator; its panel shows the
// display bytes as digits; a C variable of it shows in the C-watch window.
#include "ide/app/tests/ide_session_fixture.h"

namespace {

using namespace ide_session;

// The sample project of the tool folder opens in the IDE, builds as it is
// delivered, and the debugger starts on it on the simulator, with the
// project's batch file, without an error box.
TEST_F(IdeSession, TheSampleProjectOpensBuildsAndDebugs) {
  // The sample folder is the test's own copy: the build writes into it.
  const fs::path sample = fs::path(tool_) / "Project/Sample";
  for (const auto& e : fs::directory_iterator(sample)) {
    const fs::path copy = e.path().string() + ".copy";
    fs::copy_file(e.path(), copy);
    fs::rename(copy, e.path());
  }
  StartIde({(sample / "Sample.zpx").string()});
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) {
    return t.find("counter.S") != std::string::npos && t.find("vars.S") != std::string::npos;
  })) << Query("tree") << Query("messages");
  const std::string out = Build();
  EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(sample / "Debug/Sample.elf"));
  Shot("sample-built");
  ASSERT_NO_FATAL_FAILURE(ChooseTheSimulator());
  const std::string log_file = temp_.File("debugger.log");
  ASSERT_NO_FATAL_FAILURE(StartDebuggerFromTheIde(kExecuteDebugger, log_file));
  // An error box may come a moment after the start-up: the debugger has
  // run a later command when none has come.
  ASSERT_TRUE(testing_gui::WaitUntil([&] {
    SendToDebugger("? 5A5A07");
    return testing_gui::WaitUntil([&] { return ReadFile(log_file).find("(5A5A07)h") != std::string::npos; }, 2000);
  }, kTimeoutMs)) << ReadFile(log_file);
  EXPECT_FALSE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ERROR$"}));
  EXPECT_EQ(ReadFile(log_file).find("ERROR"), std::string::npos) << ReadFile(log_file);
  Shot("sample-debugged");
  ASSERT_TRUE(SendToDebugger("QQ"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return desktop_->FindWindow("KiwanVavZemDebuggerClass") == 0; },
                                     kTimeoutMs));
  Close();
}

}  // namespace

namespace {

// The sample project's panel: Segmo opens the delivered panel file and shows
// the display bytes the debugger holds as seven-segment digits, 0 to 7.
TEST_F(IdeSession, TheSamplePanelShowsTheDisplayBytesAsDigits) {
  const std::string batch = temp_.Write("digits.cmd", "F 700 707 0\nE 700 3F 06 5B 4F 66 6D 7D 07\n? 5A5A\n");
  platform::Process qorqnt, segmo;
  ASSERT_NO_FATAL_FAILURE(StartDebugger(qorqnt, batch, temp_.File("qorqnt.log")));
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return ReadFile(temp_.File("qorqnt.log")).find("(5A5A)h") != std::string::npos; }, kTimeoutMs))
      << ReadFile(temp_.File("qorqnt.log"));
  ASSERT_TRUE(display_->Start(segmo, {tool_ + "/Segmo", tool_ + "/Project/Sample/Sample.zpe"}, temp_.Path(),
                              temp_.File("segmo.log")));
  // The lit segments of 0 to 7 (36 of them, 30 pixels each) and the unlit
  // rest of the 64 elements (the points are 9 pixels).
  const testing_gui::Rgb lit{0xFF, 0xFF, 0x80}, unlit{0x40, 0x40, 0x40};
  int lit_pixels = 0, unlit_pixels = 0;
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) {
    lit_pixels = unlit_pixels = 0;
    for (int y = 0; y < i.height; ++y) {
      for (int x = 0; x < i.width / 2; ++x) {
        lit_pixels += i.Near(x, y, lit, 2) ? 1 : 0;
        unlit_pixels += i.Near(x, y, unlit, 2) ? 1 : 0;
      }
    }
    return lit_pixels == 36 * 30 && unlit_pixels == 20 * 30 + 8 * 9;
  }, kTimeoutMs)) << lit_pixels << " " << unlit_pixels << "\n" << ReadFile(temp_.File("segmo.log"));
  Shot("sample-panel");
}

}  // namespace

namespace {

// A C variable of the sample in the C-watch window: put on the watch list,
// copied by name from the Edit keys, and its value column follows the
// variable's memory.
TEST_F(IdeSession, TheCWatchWindowShowsASampleVariable) {
  const std::string log_file = temp_.File("debugger.log");
  const std::string batch = temp_.Write(
      "watch.cmd", "LI \"" + log_file + "\"\nE .level 2A 00\nWINDOW CWATCH\nCWP ADD level\n? 5A5A\n");
  platform::Process qorqnt;
  ASSERT_NO_FATAL_FAILURE(StartDebugger(qorqnt, batch, temp_.File("qorqnt.log")));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return ReadFile(log_file).find("(5A5A)h") != std::string::npos; },
                                     kTimeoutMs))
      << ReadFile(temp_.File("qorqnt.log"));
  // The watch entry is the third root, below Static and Auto; its value
  // column begins at the split.
  const auto value_pixels = [](const testing_gui::Image& i) {
    std::string pixels;
    for (int y = 142; y < 158; ++y)
      for (int x = 157; x < 300; ++x) pixels += i.Near(x, y, {0, 0, 0}, 90) ? '#' : '.';
    return pixels;
  };
  testing_gui::Image tree;
  ASSERT_TRUE(display_->WaitFor(
      [&](const testing_gui::Image& i) { return value_pixels(i).find('#') != std::string::npos; }, kTimeoutMs,
      &tree));
  Shot("cwatch-level");
  const std::string shown = value_pixels(tree);
  ASSERT_TRUE(display_->Click(80, 150));
  std::string copied;
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    display_->Xdotool({"key", "ctrl+Insert"});
    platform::ProcessOptions o;
    o.argv = {"xclip", "-o", "-selection", "clipboard"};
    o.env = display_->Environment();
    o.err = platform::StreamMode::kNull;
    copied.clear();
    platform::RunAndCapture(o, copied);
    return copied == "level";
  }, kTimeoutMs)) << copied;
  const platform::WindowHandle debugger = desktop_->FindWindow("KiwanVavZemDebuggerClass");
  ASSERT_NE(debugger, 0u);
  ASSERT_TRUE(desktop_->SendCopyData(debugger, 0, 0, std::string("E .level 2B 00") + '\0', kTimeoutMs));
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return value_pixels(i) != shown; }, kTimeoutMs));
  Shot("cwatch-level-changed");
}

}  // namespace
