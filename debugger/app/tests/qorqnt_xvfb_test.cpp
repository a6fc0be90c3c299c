// QorQnt under a private Xvfb display: it starts on the simulator with the
// sample program, a second process finds its window by class and sends
// command lines that run, its windows open, cascade and tile, the layout
// survives a restart (and garbage in the profile), the function keys and
// their guide bar run their commands, and a start without the memory it
// needs says so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "debugger/app/qorqnt_host.h"
#include "debugger/app/tests/error_box.h"
#include "debugger/app/tests/qorqnt_session.h"
#include "debugger/session/ext_if_blocks.h"
#include "debugger/session/frame/main_frame.h"
#include "debugger/core/settings/profile.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "platform/tick.h"
#include "platform/window_wire.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

using namespace qorqnt_session;

// Command lines written to the debugger's window in one write, as from a
// program that sends faster than the debugger's idle loop runs: the
// debugger reads them all in one pass of its event loop. Returns the
// replies in order; fewer when the window could not be reached or did not
// answer within `timeout_ms`.
std::vector<int64_t> SendAtOnce(const std::string& folder, platform::WindowHandle window,
                                const std::vector<std::string>& lines, int timeout_ms) {
  std::vector<int64_t> replies;
  sockaddr_un addr{};
  if (!platform::wire::SocketAddress(folder, window, addr, nullptr)) return replies;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return replies;
  std::string records;
  uint32_t seq = 1;
  for (const std::string& line : lines) {
    platform::WindowMessage m;
    m.message = platform::kWmCopyData;
    m.has_copy_data = true;
    m.copy_data = line + std::string(1, '\0');
    records += platform::wire::EncodeMessage(platform::wire::RecordType::kSend, seq++, m);
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(fd, records.data(), records.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(records.size())) {
    platform::wire::RecordReader reader;
    const int64_t deadline = static_cast<int64_t>(platform::GetTickCount64()) + timeout_ms;
    while (replies.size() < lines.size()) {
      platform::wire::Record record;
      auto status = reader.Next(record, nullptr);
      if (status == platform::wire::RecordReader::Status::kRecord) {
        replies.push_back(record.result);
        continue;
      }
      if (status == platform::wire::RecordReader::Status::kBad) break;
      const int64_t left = deadline - static_cast<int64_t>(platform::GetTickCount64());
      pollfd p{fd, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char buffer[256];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      reader.Append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return replies;
}

TEST_F(QorQntSession, RunsTheSampleAndCommandsFromAnotherProgram) {
  // The start-up batch ran the program to its breakpoint and showed the registers.
  ASSERT_NO_FATAL_FAILURE(Launch());
  EXPECT_NE(Log().find("SBP"), std::string::npos);
  auto result = Send("? 1+2");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 1);
  EXPECT_TRUE(LogHas("* Result : (0003)h")) << Log();
  // Each text alone runs; two that arrive before the next idle pass both
  // run, in the order they came.
  ASSERT_TRUE(Send("? 20+1").has_value());
  EXPECT_TRUE(LogHas("(0021)h")) << Log();
  EXPECT_EQ(SendAtOnce(display_->EndpointFolder(), window_, {"? 40+1", "? 50+2"}, kTimeoutMs),
            (std::vector<int64_t>{1, 1}));
  EXPECT_TRUE(LogHas("(0052)h")) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("(0041)h"), std::string::npos) << log;
  EXPECT_LT(log.find("(0041)h"), log.find("(0052)h")) << log;
  Shot("started");
  // QQ closes without asking; the program ends by itself.
  ASSERT_TRUE(Send("QQ").has_value());
  EXPECT_TRUE(qorqnt_.Wait(kTimeoutMs).has_value()) << Log();
  EXPECT_EQ(qorqnt_.ExitCode().value_or(-1), 0);
}

TEST_F(QorQntSession, RefusesRecordsThatCannotBeCommandLines) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // Too long to be a command line: refused, nothing runs.
  auto refused = Send("? 7+7" + std::string(4096, ' '));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(*refused, 0);
  // Without a terminating zero the record's length ends the text.
  auto unterminated = desktop_->SendCopyData(window_, 0, 0, "? 4+4", kTimeoutMs);
  ASSERT_TRUE(unterminated.has_value());
  EXPECT_TRUE(LogHas("(0008)h")) << Log();
  EXPECT_EQ(Log().find("(000E)h"), std::string::npos);
  EXPECT_TRUE(qorqnt_.Running());
}

TEST_F(QorQntSession, QuitAsksAndCancelKeepsItRunning) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // Q closes with a confirmation: the box is found by its caption.
  auto findBox = [&] { return display_->Xdotool({"search", "--name", "^Confirmation$"}); };
  // Without a window manager the box gets the keyboard from us; the key
  // then goes through the display's own input path.
  auto answer = [&](const char* key) {
    return display_->Xdotool({"search", "--onlyvisible", "--name", "^Confirmation$", "windowfocus"}) &&
           display_->Xdotool({"key", key});
  };
  ASSERT_TRUE(Send("Q").has_value());
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs));
  Shot("asked");
  // Escape cancels: the debugger stays and still runs commands.
  ASSERT_TRUE(answer("Escape"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !findBox(); }, kTimeoutMs));
  EXPECT_TRUE(qorqnt_.Running());
  ASSERT_TRUE(Send("? 5+5").has_value());
  EXPECT_TRUE(LogHas("(000A)h")) << Log();
  // Asked again and confirmed with Enter, it ends.
  ASSERT_TRUE(Send("Q").has_value());
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs));
  ASSERT_TRUE(answer("Return"));
  EXPECT_TRUE(qorqnt_.Wait(kTimeoutMs).has_value()) << Log();
  EXPECT_EQ(qorqnt_.ExitCode().value_or(-1), 0);
}

bool CloseErrorBoxWithEscape(const testing_gui::XvfbDisplay& display) {
  return qorqnt_tests::CloseErrorBox(display, "Escape", kTimeoutMs);
}

// The About box and the quit confirmation show the icon of their kind
// (information, question) left of their text, as the error box shows its own.
TEST_F(QorQntSession, TheAboutAndQuitBoxesShowTheirIcons) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // Pixels unlike the box's own colour in its left part, below the text's
  // first two lines and above the button row: the icon, which is taller.
  auto iconShown = [](const testing_gui::Image& i, const testing_gui::ScreenRect& box) {
    const testing_gui::Rgb plain = i.At(box.x + 4, box.y + 4);
    int drawn = 0;
    for (int y = box.y + 36; y < std::min(box.y + box.height - 40, i.height); ++y) {
      for (int x = std::max(box.x, 0); x < std::min(box.x + 100, i.width); ++x) {
        drawn += testing_gui::ColourDistance(i.At(x, y), plain) > 24 ? 1 : 0;
      }
    }
    return drawn > 40;
  };
  struct Box {
    const char* command;
    const char* title;
    const char* shot;
  };
  for (const Box& box : {Box{"HELP ABOUT", "^About ZEM Debugger$", "about"},
                         Box{"Q", "^Confirmation$", "confirmation"}}) {
    SCOPED_TRACE(box.title);
    ASSERT_TRUE(Send(box.command).has_value());
    std::vector<std::string> ids;
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return !(ids = display_->ShownWindowsNamed(box.title)).empty(); },
                                       kTimeoutMs));
    const std::optional<testing_gui::ScreenRect> rect = display_->FrameRect(ids.front());
    ASSERT_TRUE(rect.has_value());
    EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return iconShown(i, *rect); }, kTimeoutMs))
        << rect->x << "," << rect->y << " " << rect->width << "x" << rect->height;
    Shot(box.shot);
    ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", box.title, "windowfocus"}) &&
                display_->Xdotool({"key", "Escape"}));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return display_->ShownWindowsNamed(box.title).empty(); }, kTimeoutMs));
  }
  EXPECT_TRUE(qorqnt_.Running());
}

TEST_F(QorQntSession, AnErrorBoxIsModelessAndClosesWithEscape) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  auto findBox = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^ERROR$"}); };
  ASSERT_TRUE(Send("ERROR BOTH").has_value());
  ASSERT_TRUE(Send("NOSUCHWORD").has_value());
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs)) << Log();
  Shot("error-box");
  // The box waits for nobody: commands still run while it is open.
  ASSERT_TRUE(Send("? 6+6").has_value());
  EXPECT_TRUE(LogHas("(000C)h")) << Log();
  EXPECT_TRUE(CloseErrorBoxWithEscape(*display_));
  EXPECT_TRUE(qorqnt_.Running());
}

// A command line from another program in bytes that are not UTF-8 (a
// code-page text) keeps its text in the error box: the box for it is as
// large as the one for the same command in plain letters.
TEST_F(QorQntSession, AnErrorBoxKeepsATextThatIsNotUtf8) {
  // The chip's boot program beside the program: its start-up opens no box
  // of its own that could be measured instead.
  std::filesystem::create_directories(temp_.File("DEBUGGER"));
  std::filesystem::copy_file(QENTRA_COUNTER_ELF, temp_.File("DEBUGGER/TQ71F000.elf"),
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_TRUE(Send("ERROR BOTH").has_value());
  auto boxHeight = [&]() -> int {
    platform::ProcessOptions find;
    find.argv = {"xdotool", "search", "--onlyvisible", "--name", "^ERROR$", "getwindowgeometry",
                 "--shell"};
    find.env = display_->Environment();
    find.err = platform::StreamMode::kNull;
    std::string out;
    if (platform::RunAndCapture(find, out) != 0) return 0;
    const size_t at = out.find("HEIGHT=");
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 7);
  };
  int heights[2] = {0, 0};
  const std::string lines[2] = {"AbNOSUCH", "\xff\xfeNOSUCH"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Send(lines[i]).has_value());
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return (heights[i] = boxHeight()) > 0; }, kTimeoutMs))
        << Log();
    Shot(i == 0 ? "error-box-plain" : "error-box-code-page");
    ASSERT_TRUE(CloseErrorBoxWithEscape(*display_));
  }
  EXPECT_EQ(heights[1], heights[0]);
}

TEST_F(QorQntSession, WindowsOpenCascadeAndTile) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // CODE last, on top: it spans the area's width (REGISTER and RAM keep to
  // their content's), so its close box is at the area's right end.
  RunBatch("windows.cmd", "WINDOW NEW RAM\nWINDOW NEW REGISTER\nWINDOW NEW CODE\nWINDOW CASCADE\n? 99\n",
           "(0099)h");
  // The last opened window is on top, active, furthest down the stack.
  Image shot;
  const bool cascaded = display_->WaitFor(
      [&](const Image& i) {
        // Three title bars step down from the top left of the work area;
        // the active one is the third.
        int activeRows = 0;
        for (int y = 0; y < 400; ++y) activeRows += i.Near(300, y, kActiveTitle) ? 1 : 0;
        return activeRows > 5 && TitleBands(i, 300) == 3;
      },
      kTimeoutMs, &shot);
  Shot("cascaded");
  EXPECT_TRUE(cascaded);
  ASSERT_TRUE(Send("WINDOW TILE").has_value());
  // Tiled: three windows, one above the other (REGISTER no wider than its
  // content, so the column is near the left).
  const bool tiled =
      display_->WaitFor([&](const Image& i) { return TitleBands(i, 100) == 3; }, kTimeoutMs, &shot);
  Shot("tiled");
  EXPECT_TRUE(tiled);
  // The top band's close box closes that window; the debugger goes on.
  const std::vector<int> tops = TitleTops(shot, 100);
  ASSERT_FALSE(tops.empty());
  ASSERT_TRUE(display_->Click(985, tops.front() + 10));
  EXPECT_TRUE(
      display_->WaitFor([&](const Image& i) { return TitleBands(i, 100) == 2; }, kTimeoutMs, &shot));
  Shot("closed");
  ASSERT_TRUE(Send("? 98").has_value());
  EXPECT_TRUE(LogHas("(0098)h")) << Log();
}

TEST_F(QorQntSession, LayoutAndBarsSurviveARestart) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunBatch("layout.cmd",
           "KD OFF\nWINDOW NEW CODE\nWINDOW NEW REGISTER\nWINDOW NEW RAM\nWINDOW TILE\n? 77\n",
           "(0077)h");
  // Tiled with the guide bar hidden: the windows reach the status bar
  // (REGISTER no wider than its content: the column is near the left).
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return TitleBands(i, 100) == 3 && !GuideShown(i); }, kTimeoutMs));
  Image before;
  ASSERT_TRUE(display_->Grab(before));
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  ASSERT_TRUE(std::filesystem::exists(Profile()));

  // The breakpoint is kept with the program's state: the second start-up
  // only shows the registers.
  temp_.Write("start.cmd", "R\n");
  ASSERT_NO_FATAL_FAILURE(Launch());
  // The three windows come back where they were, tiled, with nothing
  // arranged anew; the guide bar stays hidden.
  Image after;
  const bool restored = display_->WaitFor(
      [&](const Image& i) {
        return TitleBands(i, 100) == 3 && TitleTops(i, 100) == TitleTops(before, 100) && !GuideShown(i);
      },
      kTimeoutMs, &after);
  Shot("restored");
  EXPECT_TRUE(restored);
  ASSERT_TRUE(Send("? 78").has_value());
  EXPECT_TRUE(LogHas("(0078)h")) << Log();
  bool barHidden = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp_.File("config"))) {
    if (entry.is_regular_file() && temp_.Read(std::filesystem::relative(entry.path(), temp_.Path()).string())
                                           .find("Bar1260=0") != std::string::npos) {
      barHidden = true;
    }
  }
  EXPECT_TRUE(barHidden) << "the guide bar's state is kept in the per-user store";
}

TEST_F(QorQntSession, GarbageLayoutEntriesRestoreASaneLayout) {
  {
    CProfile profile;
    profile.Open(Profile(), false, true);
    auto set32 = [&](const std::string& key, int32_t v) { profile.SetProfile(key, &v, 4); };
    auto setName = [&](int i, const std::string& name) {
      profile.SetProfile("ChildWindowName" + std::to_string(i), name.c_str(), name.size() + 1);
    };
    auto setPos = [&](int i, FrameRect r) {
      WindowPlacement p;
      p.normal = r;
      const auto b = p.Encode();
      profile.SetProfile("ChildWindowPos" + std::to_string(i), b.data(), b.size());
    };
    WindowPlacement frame;
    frame.show = 77;                          // no show command
    frame.normal = {5000, 5000, -3000, -300};  // corners swapped, off the screen
    const auto fb = frame.Encode();
    profile.SetProfile(kKeyFramePlacement, fb.data(), fb.size());
    set32(kKeyWindowCount, 1000000);
    setName(0, "CODE");
    setPos(0, {10, 10, 410, 310});
    setName(1, "NOSUCHKIND");
    setPos(1, {0, 0, 10, 10});
    setName(2, "RAM");
    setPos(2, {0x7fffff00, 0, 0x7fffffff, 10});
    setName(3, "REGISTER");
    profile.SetProfile("ChildWindowPos3", "short", 5);
    ASSERT_TRUE(profile.Close());
  }
  ASSERT_NO_FATAL_FAILURE(Launch());
  // The frame is on the screen with its menu bar, the one good window shows,
  // and commands run.
  Image shot;
  const bool sane = display_->WaitFor(
      [&](const Image& i) {
        const Rgb bg = i.At(5, 5);
        return bg != Rgb{0, 0, 0} && TitleBands(i, 200) >= 1;
      },
      kTimeoutMs, &shot);
  Shot("garbage");
  EXPECT_TRUE(sane);
  ASSERT_TRUE(Send("? 66").has_value());
  EXPECT_TRUE(LogHas("(0066)h")) << Log();
  EXPECT_TRUE(qorqnt_.Running());
}

TEST_F(QorQntSession, FunctionKeysAndTheGuideBarRunTheirCommands) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunBatch("keys.cmd", "KD F2 SUM \"? 2+40\"\nKD F3 TEN \"? 3+D\"\n? 55\n", "(0055)h");
  // The guide bar shows the labels: dark text on the second and third
  // buttons and on the fifth (Go, from the first start's keys), none on the
  // fourth.
  auto inked = [](const Image& i, int x0) {
    int dark = 0;
    for (int x = x0 + 10; x < x0 + 90; ++x) {
      for (int y = kGuideY - 8; y <= kGuideY + 8; ++y) dark += i.At(x, y).r < 0x60 ? 1 : 0;
    }
    return dark;
  };
  Image shot;
  const bool labelled = display_->WaitFor(
      [&](const Image& i) {
        return inked(i, 100) > 10 && inked(i, 200) > 10 && inked(i, 300) == 0 && inked(i, 400) > 10;
      },
      kTimeoutMs, &shot);
  Shot("guide");
  EXPECT_TRUE(labelled);
  // F2 on the keyboard runs its command.
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger$", "windowfocus"}));
  ASSERT_TRUE(display_->Xdotool({"key", "F2"}));
  EXPECT_TRUE(LogHas("(0042)h")) << Log();
  // The guide's third button runs F3's.
  ASSERT_TRUE(display_->Click(250, kGuideY));
  EXPECT_TRUE(LogHas("(0010)h")) << Log();

  // Held Shift shows the Shift labels: only the fifth button has one.
  RunBatch("shift.cmd", "KD SF5 UP \"? 5+5\"\n? 56\n", "(0056)h");
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger$", "windowfocus"}));
  ASSERT_TRUE(display_->Xdotool({"keydown", "shift"}));
  const bool shifted = display_->WaitFor(
      [&](const Image& i) { return inked(i, 400) > 10 && inked(i, 100) == 0; }, kTimeoutMs, &shot);
  Shot("guide-shift");
  ASSERT_TRUE(display_->Xdotool({"keyup", "shift"}));
  EXPECT_TRUE(shifted);
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) { return inked(i, 300) == 0 && inked(i, 100) > 10; }, kTimeoutMs));

  // KD alone opens the key table's sheet; Escape leaves the table as it was.
  ASSERT_TRUE(Send("KD").has_value());
  auto findSheet = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^Set PF-Key$"}); };
  ASSERT_TRUE(testing_gui::WaitUntil(findSheet, kTimeoutMs));
  Shot("sheet");
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^Set PF-Key$", "windowfocus"}) &&
              display_->Xdotool({"key", "Escape"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !findSheet(); }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger$", "windowfocus"}));
  ASSERT_TRUE(display_->Xdotool({"key", "F2"}));
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return Log().find("(0042)h") != Log().rfind("(0042)h"); }, kTimeoutMs))
      << "F2 runs its command once more";
}

// A guide button runs its key's command of the shift keys held as it is
// clicked: plain, Shift, Ctrl and both.
TEST_F(QorQntSession, AGuideButtonRunsTheCommandOfTheKeysHeld) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunBatch("f4.cmd",
           "KD F4 P \"? 4A0\"\nKD SF4 S \"? 4A1\"\nKD CF4 C \"? 4A2\"\nKD AF4 A \"? 4A3\"\n? 57\n",
           "(0057)h");
  const struct {
    std::vector<std::string> held;
    const char* result;
  } kCases[] = {
      {{}, "(04A0)h"}, {{"shift"}, "(04A1)h"}, {{"ctrl"}, "(04A2)h"}, {{"shift", "ctrl"}, "(04A3)h"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.result);
    for (const std::string& key : c.held) ASSERT_TRUE(display_->Xdotool({"keydown", key}));
    ASSERT_TRUE(display_->Click(350, kGuideY));
    for (const std::string& key : c.held) ASSERT_TRUE(display_->Xdotool({"keyup", key}));
    EXPECT_TRUE(LogHas(c.result)) << Log();
  }
}

}  // namespace

namespace {

TEST_F(QorQntSession, TheUserWindowIsTheConsoleAndRunsTypedCommands) {
  Launch();
  const std::string log = temp_.File("user.log");
  // One window, tiled: it fills the window area, its command line at the
  // bottom, just above the status bar.
  const std::string batch = temp_.Write("user.cmd", "LI \"" + log + "\"\nWINDOW NEW USER\nWINDOW TILE\n? 77\n");
  ASSERT_TRUE(Send("EX \"" + batch + "\"").has_value());
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return temp_.Read("user.log").find("(0077)h") != std::string::npos; },
                                     kTimeoutMs));
  // Clicked once the tiled window has settled.
  Image shot;
  const int commandY = SettledUserCommandLineY(*display_);
  ASSERT_GT(commandY, 0);
  ASSERT_TRUE(display_->Click(300, commandY));
  ASSERT_TRUE(display_->Xdotool({"type", "--delay", "20", "? 1+2"}));
  ASSERT_TRUE(display_->Xdotool({"key", "Return"}));
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return temp_.Read("user.log").find("* Result : (0003)h") != std::string::npos; }, kTimeoutMs))
      << temp_.Read("user.log");
  // What the console printed shows in the window's output, not on standard
  // output any more.
  const bool shown = display_->WaitFor(
      [&](const Image& i) {
        int dark = 0;
        for (int y = 60; y < commandY - 20; ++y) {
          for (int x = 5; x < 300; ++x) dark += i.Near(x, y, Rgb{0, 0, 0}, 90);
        }
        return dark > 100;
      },
      kTimeoutMs, &shot);
  Shot("user");
  EXPECT_TRUE(shown);
  EXPECT_EQ(Log().find("(0003)h"), std::string::npos);
}

}  // namespace

namespace {

// The light lines of a docked bar's gripper.
constexpr Rgb kGripLine{0xCD, 0xC7, 0xC2};

TEST_F(QorQntSession, AToolBarMovedToTheLeftEdgeStaysThereAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // A bar docks at an edge when the pointer leaves the frame over it: the
  // frame moves off the screen's corner first (still whole on the screen,
  // where a restart keeps it).
  constexpr int kFrameX = 20, kFrameY = 20;
  ASSERT_TRUE(display_->Xdotool(
      {"search", "--onlyvisible", "--name", "^ZEM Debugger$", "windowmove", std::to_string(kFrameX),
       std::to_string(kFrameY)}));
  ASSERT_TRUE(display_->WaitFor([](const Image& i) { return i.Near(10, 300, Rgb{0, 0, 0}); }, kTimeoutMs));
  // Left of the window area, below the top bars: the area's grey while no
  // bar docks there, a bar's light face once the Debug bar does.
  const int probeX = kFrameX + 20, probeY = kFrameY + 300;
  auto barOnTheLeft = [&](const Image& i) {
    const Rgb c = i.At(probeX, probeY);
    return c.r > 0xC0 && c.g > 0xC0 && c.b > 0xC0;
  };
  Image shot;
  ASSERT_TRUE(display_->Grab(shot));
  ASSERT_TRUE(shot.Near(probeX, probeY, kInactiveTitle)) << "nothing docks on the left at first";
  // The Debug bar's gripper (the second bar's pair of raised lines, 4 px
  // apart), dragged straight to just left of the frame.
  const int gripRow = kFrameY + 36;
  std::vector<int> grips;
  for (int x = kFrameX; x + 4 < shot.width; ++x) {
    if (shot.Near(x, gripRow, kGripLine, 6) && shot.Near(x + 4, gripRow, kGripLine, 6)) grips.push_back(x + 4);
  }
  ASSERT_GE(grips.size(), 2u) << "the bars' grippers along the bar row";
  const std::string gripX = std::to_string(grips[1]), gripY = std::to_string(gripRow);
  // The docking library reads the pointer's state as it handles each step of
  // the drag, so each step waits for the program to have taken the one
  // before (a message round trip); a loaded machine may still let the press
  // and the release reach it as one click, and then the drag is made again.
  auto step = [&](const std::vector<std::string>& args) {
    return display_->Xdotool(args) && Send("? 0").has_value();
  };
  bool docked = false;
  for (int attempt = 0; attempt < 3 && !docked; ++attempt) {
    ASSERT_TRUE(step({"mousemove", gripX, gripY, "mousedown", "1"}));
    ASSERT_TRUE(step({"mousemove", std::to_string(grips[1] - 3), gripY}));
    ASSERT_TRUE(step({"mousemove", std::to_string(kFrameX - 10), std::to_string(probeY)}));
    ASSERT_TRUE(step({"mousemove", std::to_string(kFrameX - 8), std::to_string(probeY + 2)}));
    ASSERT_TRUE(step({"mouseup", "1"}));
    docked = display_->WaitFor(barOnTheLeft, attempt < 2 ? 5000 : kTimeoutMs, &shot);
  }
  Shot("bar-docked-left");
  ASSERT_TRUE(docked);
  // Its buttons still run their commands while it docks there.
  ASSERT_TRUE(Send("? 61").has_value());
  EXPECT_TRUE(LogHas("(0061)h")) << Log();
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  EXPECT_NE(UserStoreText(temp_).find("Bar1061Dock=left"), std::string::npos) << UserStoreText(temp_);

  temp_.Write("start.cmd", "R\n");
  ASSERT_NO_FATAL_FAILURE(Launch());
  const bool restored = display_->WaitFor(barOnTheLeft, kTimeoutMs, &shot);
  Shot("bar-left-restored");
  EXPECT_TRUE(restored);
  ASSERT_TRUE(Send("? 62").has_value());
  EXPECT_TRUE(LogHas("(0062)h")) << Log();
}

// A tool bar left floating over the frame comes back over it at the next
// start, not hidden behind the frame it belongs to.
TEST_F(ManagedSession, AFloatingBarComesBackOverTheFrame) {
  const std::string store = temp_.File("config/qentra/QorQnt/settings.ini");
  std::filesystem::create_directories(std::filesystem::path(store).parent_path());
  temp_.Write(std::filesystem::relative(store, temp_.Path()).string(),
              "[2.02\\FrameToolBarState]\nBar1061Dock=float 300 300\nBar1060=1\nBar1061=1\nBar1062=1\n");
  ASSERT_NO_FATAL_FAILURE(Launch());
  // The bar's light face where the empty window area's grey would show.
  const auto barShown = [](const Image& i) {
    int light = 0, all = 0;
    for (int y = 310; y < 340; y += 2)
      for (int x = 310; x < 450; x += 2, ++all) light += i.At(x, y).r > 200;
    return 2 * light > all;
  };
  Image shot;
  const bool shown = display_->WaitFor(barShown, kTimeoutMs, &shot);
  Shot("floating-bar-restored");
  EXPECT_TRUE(shown);
  ASSERT_TRUE(Send("? 64").has_value());
  EXPECT_TRUE(LogHas("(0064)h")) << Log();
}

TEST_F(QorQntSession, DamagedBarPlacesLeaveTheBarsWhereTheyStart) {
  // Written as a user's store would hold them, with places no bar can take.
  const std::string store = temp_.File("config/qentra/QorQnt/settings.ini");
  std::filesystem::create_directories(std::filesystem::path(store).parent_path());
  temp_.Write(std::filesystem::relative(store, temp_.Path()).string(),
              "[2.02\\FrameToolBarState]\nBar1060Dock=left 99 0 0\nBar1061Dock=sideways 0 0 0\n"
              "Bar1062Dock=float 9999999 12\nBar1060=1\nBar1061=1\nBar1062=1\n");
  ASSERT_NO_FATAL_FAILURE(Launch());
  Image shot;
  // The window area's grey reaches the frame's left edge: no bar went there.
  const bool sane = display_->WaitFor([](const Image& i) { return i.Near(20, 300, kInactiveTitle); },
                                      kTimeoutMs, &shot);
  Shot("bar-damaged-places");
  EXPECT_TRUE(sane);
  ASSERT_TRUE(Send("? 63").has_value());
  EXPECT_TRUE(LogHas("(0063)h")) << Log();
}

// Too little memory for the start: said on standard error, the code of a
// failed start (the toolkit's -1), and no file left half-written in the
// settings folder. (The sanitizers need more address space than any such
// limit: not run under them.)
TEST_F(QorQntSession, RunningOutOfMemoryAtStartIsSaid) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  for (const char* limit_kb : {"80000", "150000"}) {
    SCOPED_TRACE(limit_kb);
    platform::Process qorqnt;
    ASSERT_TRUE(display_->Start(
        qorqnt, {"sh", "-c", std::string("ulimit -v ") + limit_kb + " && exec \"$@\"", "sh", QENTRA_QORQNT_PROGRAM},
        temp_.Path(), temp_.File("memory.log"), {"QTMZ71_INI_PATH=" + temp_.File("QTMZ71.INI")}));
    ASSERT_TRUE(qorqnt.Wait(kTimeoutMs).has_value());
    const std::string log = temp_.Read("memory.log");
    EXPECT_EQ(qorqnt.ExitCode().value_or(-1), 255) << log;
    EXPECT_NE(log.find("QorQnt: out of memory; the debugger stops\n"), std::string::npos) << log;
    // A temporary file of a save would be ".<name>.<pid>.XXXXXX".
    for (const auto& e : std::filesystem::recursive_directory_iterator(temp_.File("settings"))) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name.rfind(".", 0) == std::string::npos || name == ".lock" || name == ".layout.lock") << e.path();
    }
  }
}

// A program outside the suite has a command run through the first kind's
// shared block while the debugger, stopped, is left alone with no window
// open (as after a first start): the answer comes without any input.
TEST_F(QorQntSession, AnOutsideProgramsCommandRunsWhileNoWindowIsOpen) {
  qorqnt_tests::SimulatorSetup(temp_, "LI \"" + temp_.File("session.log") + "\"\nLOAD counter.elf\nR\n")
      .Key("ZPI_VERSION", "100")
      .Write(temp_);
  ASSERT_NO_FATAL_FAILURE(Launch());
  // The block as the outside program opens it.
  const std::string path = display_->EndpointFolder() + "/objects/" + kExtIfStateBlockName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  void* view = ::mmap(nullptr, sizeof(ExtIfStateBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  ASSERT_NE(view, MAP_FAILED);
  auto* block = static_cast<ExtIfStateBlock*>(view);
  std::atomic_ref<uint32_t> request(block->dwRequest);
  // The start-up's idle work has had time to end: the request meets the
  // debugger at rest.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::strcpy(block->szCommand, "? 1+1");
  request.store(1);
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return request.load() == 0; }, kTimeoutMs)) << Log();
  EXPECT_NE(std::string(block->szCommand).find("* Result : (0002)h"), std::string::npos)
      << block->szCommand;
  ::munmap(view, sizeof(ExtIfStateBlock));
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
}

// Under an address-space limit a few times what the debugger uses, it
// starts, runs its start-up batch and answers a command: its threads do not
// each reserve an allocation arena the limit has no room for.
TEST_F(QorQntSession, StartsAndRunsUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  // Which threads came to reserve an arena first varied: a few starts.
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    qorqnt_ = platform::Process();
    // Each a first start: the console on standard output, no layout kept.
    std::filesystem::remove(temp_.File("console.log"));
    std::filesystem::remove(Profile());
    ASSERT_TRUE(display_->Start(
        qorqnt_, {"sh", "-c", "ulimit -v 250000 && exec \"$@\"", "sh", QENTRA_QORQNT_PROGRAM},
        temp_.Path(), temp_.File("console.log"), {"QTMZ71_INI_PATH=" + temp_.File("QTMZ71.INI")}));
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return (window_ = desktop_->FindWindow(kDebuggerWindowClass)) != 0; }, kTimeoutMs))
        << Log();
    ASSERT_TRUE(LogHas("PC")) << Log();
    ASSERT_TRUE(Send("? 63").has_value());
    EXPECT_TRUE(LogHas("(0063)h")) << Log();
    EXPECT_EQ(Log().find("out of memory"), std::string::npos) << Log();
    ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  }
}

}  // namespace
