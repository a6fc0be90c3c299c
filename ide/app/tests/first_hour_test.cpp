// The first hour from the menus, under a window manager (openbox): a new
// project, a build with an error, the editor at the error line, the fix, the
// debugger on the simulator with no error box, the function keys of a first
// start, the C-watch window from the View menu, and the panel emulator
// started from the IDE showing what the program wrote into the display
// memory. The screenshots of each step are the README's first hour.
#include "ide/app/tests/ide_session_fixture.h"

namespace {

using namespace ide_session;

TEST_F(IdeSession, FirstHourFromTheMenus) {
  platform::Process openbox;
  // The window manager ends with the test, however the test ends.
  struct EndAtExit {
    platform::Process& process;
    ~EndAtExit() {
      if (process.Started() && process.Running()) {
        process.Terminate(SIGTERM);
        process.Wait(kTimeoutMs);
      }
    }
  } end_openbox{openbox};
  ASSERT_TRUE(display_->Start(openbox, {"openbox", "--sm-disable"}, temp_.Path(),
                              temp_.File("openbox.log")));
  // The desktop's viewer, as the programs the IDE starts find it first on
  // their PATH.
  const std::string viewed = temp_.File("viewed.txt");
  WriteScript("xdg-open", "echo \"$@\" >> '" + viewed + "'\n");
  const auto viewer_opened = [&](const std::string& file) {
    return testing_gui::WaitUntil([&] { return ReadFile(viewed).find(file + "\n") != std::string::npos; },
                                  kTimeoutMs);
  };
  ASSERT_NO_FATAL_FAILURE(NewDemoFromTheMenu("01-new-project"));
  // The sample's C variables join the program, for the C-watch window.
  fs::copy_file(tool_ + "/Project/Sample/vars.S", Project() + "/vars.S");
  ASSERT_EQ(Order("add " + Project() + "/vars.S"), 0);

  // The program lights two segments through the display memory (common 0,
  // segments 0 and 1), darkens the others and stops.
  const std::string skeleton = ReadFile(Project() + "/Demo.S");
  const std::string body = "        mov     r1, #0\n";
  ASSERT_NE(skeleton.find(body), std::string::npos) << skeleton;
  std::string fixed = skeleton;
  fixed.replace(fixed.find(body), body.size(),
                "        mov     r2, #0x700\n        mov     r1, #0x11\n        mov     (r2), r1\n"
                "        mov     r1, #0\n        mov     r2, #0x702\n        mov     (r2), r1\n"
                "        mov     r2, #0x704\n        mov     (r2), r1\n"
                "        mov     r2, #0x706\n        mov     (r2), r1\n");
  // After the stop it counts into the display memory, without end.
  const std::string loop = "        add     r1, #1\n        jmpf    main_loop\n";
  ASSERT_NE(fixed.find(loop), std::string::npos) << fixed;
  fixed.replace(fixed.find(loop), loop.size(),
                "        brk\n        mov     r2, #0x702\n1:      add     r1, #1\n"
                "        mov     (r2), r1\n        jmpf    1b\n");
  std::string broken = fixed;
  broken.insert(broken.find("        brk\n"), "        bogus   r1, r2\n");
  temp_.Write("projects/Demo/Demo.S", broken);
  std::string out = Build();
  EXPECT_NE(out.find("Build complete with error"), std::string::npos) << out;
  const int error_line = ConsoleLineWith(out, {"Demo.S:", "bogus"});
  ASSERT_GE(error_line, 0) << out;
  Shot("02-build-error");
  ASSERT_EQ(Order("dclick-console " + std::to_string(error_line)), 0);
  platform::WindowHandle editor = 0;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (editor = desktop_->FindWindow("ScrivoProbeClass")) != 0; },
                                     kTimeoutMs));
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return desktop_->SendCopyData(editor, 0, 0, "line", kTimeoutMs).value_or(-1) > 0; }, kTimeoutMs));
  // The screenshot waits a little for the editor to paint, below the IDE.
  display_->WaitFor([](const testing_gui::Image& i) { return i.Near(600, 740, {0xFF, 0xFF, 0xFF}); }, 5000);
  Shot("03-editor-at-error");
  temp_.Write("projects/Demo/Demo.S", fixed);
  out = Build();
  EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out;
  Shot("04-fixed");
  const platform::WindowHandle editor_window = desktop_->FindWindow("KiwanVavZemEditorClass");
  if (editor_window != 0) desktop_->PostMessage(editor_window, platform::kWmSysCommand, platform::kScClose, 0);

  // The debugger on the simulator, as the debugger dialog sets it.
  ASSERT_NO_FATAL_FAILURE(ChooseTheSimulator());
  // The debugger's console output goes to a log file the test reads.
  const auto send = [&](const std::string& line) { return SendToDebugger(line); };
  const auto start_debugger = [&](int command, const std::string& log_file) {
    StartDebuggerFromTheIde(command, log_file);
  };
  const std::string log_file = temp_.File("debugger.log");
  ASSERT_NO_FATAL_FAILURE(start_debugger(kExecuteDebugger, log_file));
  // The debugger's frame opens beside the IDE's or where it hides the least
  // of it: the pixels below are counted from its top left corner.
  std::optional<testing_gui::ScreenRect> at;
  ASSERT_TRUE(testing_gui::WaitUntil([&] {
    const std::vector<std::string> ids = display_->ShownWindowsNamed("^ZEM Debugger$");
    return !ids.empty() && (at = display_->FrameRect(ids.back())) && at->width > 600;
  }, kTimeoutMs));
  const int dx = at->x, dy = at->y;
  // A marker: the result line of an expression, "(5A5A00)h".
  Shot("05-debugger");
  // HELP opens the debugger's manual in the viewer.
  ASSERT_TRUE(send("HELP"));
  EXPECT_TRUE(viewer_opened(tool_ + "/Manuals/EQorQnt.html")) << ReadFile(viewed);

  // F5 runs to the BRK, F8 steps once: the delivered keys, pressed.
  const auto key = [&](const std::string& k) {
    return display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger$", "windowactivate", "--sync"}) &&
           display_->Xdotool({"key", k});
  };
  // The registers, then a marker, from one batch file.
  const auto pc_after = [&](const std::string& marker) {
    const std::string batch = temp_.Write(marker + ".cmd", "R\n? " + marker + "\n");
    EXPECT_TRUE(testing_gui::WaitUntil([&] {
      send("EX \"" + batch + "\"");
      return testing_gui::WaitUntil(
          [&] { return ReadFile(log_file).find("(" + marker + ")h") != std::string::npos; }, 2000);
    }, kTimeoutMs));
    const std::string log = ReadFile(log_file);
    const size_t at = log.rfind("PC=", log.rfind("(" + marker + ")h"));
    return at == std::string::npos ? std::string() : log.substr(at + 3, 6);
  };
  const std::string start_pc = pc_after("5A5A01");
  ASSERT_TRUE(key("F5"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return pc_after("5A5A02") != start_pc; }, kTimeoutMs))
      << ReadFile(log_file);
  const std::string break_pc = pc_after("5A5A03");
  ASSERT_TRUE(key("F8"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return pc_after("5A5A04") != break_pc; }, kTimeoutMs));
  // The CODE window from the View menu shows where the program stopped.
  ASSERT_TRUE(key("alt+v"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"key", "c"}));
  display_->WaitFor([&](const testing_gui::Image& i) { return !i.Near(dx + 300, dy + 300, {0x80, 0x80, 0x80}); },
                     5000);
  Shot("06-stepped");
  // A double click in CODE's gutter on the highlighted PC row sets a
  // breakpoint there.
  const std::string step_pc = pc_after("5A5A05");
  testing_gui::Image code;
  int pc_row = -1;
  ASSERT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) {
    for (int y = dy + 100; y < dy + 420 && pc_row < 0; ++y)
      if (i.Near(dx + 300, y, {0xA6, 0xCA, 0xF0}, 12)) pc_row = y + 4;
    return pc_row >= 0;
  }, kTimeoutMs, &code));
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(dx + 16), std::to_string(pc_row), "click", "--repeat", "2", "--delay",
                                 "80", "1"}));
  const std::string listed = temp_.Write("sbp.cmd", "SBP LIST\n? 5A5A06\n");
  ASSERT_TRUE(testing_gui::WaitUntil([&] {
    send("EX \"" + listed + "\"");
    const std::string log = ReadFile(log_file);
    const size_t marker = log.rfind("(5A5A06)h");
    return marker != std::string::npos && log.rfind("[" + step_pc + "] Enable", marker) != std::string::npos;
  }, kTimeoutMs)) << ReadFile(log_file);
  Shot("06b-breakpoint");
  ASSERT_TRUE(send("SBP CLEAR ALL"));

  // The C-watch window from the View menu.
  ASSERT_TRUE(key("alt+v"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"key", "h"}));
  // A C variable of vars.S on the watch list, with a value of its own: the
  // third root of the tree, its value right of the split.
  const auto value_pixels = [&](const testing_gui::Image& i) {
    std::string pixels;
    for (int y = dy + 184; y < dy + 198; ++y)
      for (int x = dx + 181; x < dx + 300; ++x) pixels += i.Near(x, y, {0, 0, 0}, 90) ? '#' : '.';
    return pixels;
  };
  const std::string watch = temp_.Write("watch.cmd", "E .level 2A 00\nCWP ADD level\n");
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    send("EX \"" + watch + "\"");
    return display_->WaitFor(
        [&](const testing_gui::Image& i) { return value_pixels(i).find('#') != std::string::npos; }, 2000);
  }, kTimeoutMs)) << "no value shown for level";
  Shot("07-cwatch");

  // The panel emulator from the IDE's Debug menu, linked to the debugger:
  // the two segments the program lit show lit.
  Command(40304);
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return desktop_->FindWindow("KiwanVavZemSegmoClass") != 0; },
                                     kTimeoutMs))
      << Query("messages");
  // Each element is 8 x 8 pixels in the lit colour: two elements lit.
  const testing_gui::Rgb lit{0xFF, 0xFF, 0x80};
  int lit_pixels = 0;
  const auto lit_count = [&](const testing_gui::Image& i) {
    lit_pixels = 0;
    for (int y = 0; y < i.height; ++y)
      for (int x = 0; x < i.width; ++x) lit_pixels += i.Near(x, y, lit, 2) ? 1 : 0;
    return lit_pixels;
  };
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return lit_count(i) == 2 * 64; },
                                kTimeoutMs))
      << lit_pixels;
  Shot("08-panel");
  // Run on, with the panel in front: it follows the counting program while
  // the program runs.
  ASSERT_TRUE(send("G"));
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return lit_count(i) > 2 * 64; }, kTimeoutMs))
      << lit_pixels;
  Shot("09-panel-running");
  // Its Help opens the panel emulator's manual.
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "ZEM Panel Emulator$", "windowactivate",
                                 "--sync"}) &&
              display_->Xdotool({"key", "alt+h"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"key", "Return"}));
  EXPECT_TRUE(viewer_opened(tool_ + "/Manuals/Segmo_E.html")) << ReadFile(viewed);

  // Everything closes; the debugger keeps its windows and keys.
  ASSERT_TRUE(send("QQ"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return desktop_->FindWindow("KiwanVavZemDebuggerClass") == 0; },
                                     kTimeoutMs));
  // The profile is written as the debugger's process ends, after its window.
  std::string profile;
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(temp_.Path(), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->path().filename() == "QorQnt.ZPF") profile = ReadFile(it->path().string());
    return profile.find("CWATCH") != std::string::npos && profile.find("+G NOMSG") != std::string::npos;
  }, kTimeoutMs)) << profile.size();
  const platform::WindowHandle segmo = desktop_->FindWindow("KiwanVavZemSegmoClass");
  if (segmo != 0) desktop_->PostMessage(segmo, platform::kWmSysCommand, platform::kScClose, 0);

  // The debugger on the HEX file (built first, as the IDE offers) and from
  // the Tool menu, on the new project: neither opens an error box.
  ASSERT_EQ(Order("answer yes"), 0);
  ASSERT_NO_FATAL_FAILURE(start_debugger(40302, temp_.File("debugger-hex.log")));
  Shot("10-debugger-hex");
  ASSERT_TRUE(send("QQ"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return desktop_->FindWindow("KiwanVavZemDebuggerClass") == 0; },
                                     kTimeoutMs));
  ASSERT_NO_FATAL_FAILURE(start_debugger(40505, temp_.File("debugger-tool.log")));
  Shot("11-debugger-tool");
  ASSERT_TRUE(send("QQ"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return desktop_->FindWindow("KiwanVavZemDebuggerClass") == 0; },
                                     kTimeoutMs));
  Close();
}

}  // namespace

namespace {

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
