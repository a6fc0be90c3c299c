// The frame logic on the headless debugger: a fake MDI client that keeps
// child frames in Z order with recording views, a fake main frame with
// bars, placements and scripted message boxes, a fake guide bar and
// clipboard, and a rig that wires them to the application as the window
// layer would.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debugger/session/tests/headless_host.h"
#include "debugger/session/frame/debugger_frame.h"
#include "debugger/session/frame/frame_host.h"
#include "debugger/session/frame/frame_words.h"
#include "debugger/session/frame/main_frame.h"
#include "debugger/session/frame/pf_keys.h"
#include "debugger/session/frame/window_manager.h"

namespace frame_test {

// A view that also records its state and clipboard calls.
class FrameView : public headless::FakeView {
 public:
  using FakeView::FakeView;
  void Cut() override { calls.push_back("cut"); }
  void Copy() override { calls.push_back("copy"); }
  void Paste() override { calls.push_back("paste"); }
  void LoadState(const std::string& title, CProfile&) override { calls.push_back("load " + title); }
  void SaveState(const std::string& title, CProfile&) override { calls.push_back("save " + title); }
  std::vector<std::string> calls;
};

class FakeMdi : public IMdiHost {
 public:
  struct Child {
    std::string kind;
    std::string title;
    WindowPlacement placement;
    bool minimised = false;
    std::unique_ptr<FrameView> view;
  };

  OpenedChild OpenChildFrame(const WindowTemplate& tmpl) override;
  void DestroyChildFrame(FrameHandle frame) override;
  std::vector<FrameHandle> ChildFramesTopFirst() override;
  void SetChildTitle(FrameHandle frame, const std::string& title) override;
  void BringChildToTop(FrameHandle frame, bool restore) override;
  bool GetChildPlacement(FrameHandle frame, WindowPlacement& placement) override;
  void SetChildPlacement(FrameHandle frame, const WindowPlacement& placement) override;
  void ActivateNextChild() override { calls.push_back("next"); }
  void CascadeChildren() override { calls.push_back("cascade"); }
  void TileChildrenHorizontally() override { calls.push_back("tile"); }
  void ArrangeMinimisedChildren() override { calls.push_back("arrange"); }
  void ShowWindowList() override { calls.push_back("window list"); }

  Child* Find(FrameHandle frame);
  // The kinds (or titles) of the open children, topmost first.
  std::vector<std::string> Kinds() const;
  std::vector<std::string> Titles() const;

  CWindowManager* manager = nullptr;
  std::vector<std::unique_ptr<Child>> children;  // topmost first
  std::vector<std::string> calls;
  std::vector<headless::EventRecord> events;  // what the views received
  bool refuse_open = false;
  int opened = 0;
};

class FakeFrameHost : public IMainFrameHost {
 public:
  struct Box {
    std::string text;
    std::string caption;
    MessageBoxKind kind;
  };
  bool GetFramePlacement(WindowPlacement& out) override {
    out = placement;
    return true;
  }
  void SetFramePlacement(const WindowPlacement& in) override {
    placement = in;
    placements_set.push_back(in);
  }
  ScreenArea Screen() override { return screen; }
  void MoveFrame(int32_t x, int32_t y, int32_t w, int32_t h) override {
    placement.normal = {x, y, x + w, y + h};
    calls.push_back("move");
  }
  bool BarVisible(FrameBar bar) override { return bars[static_cast<int>(bar)]; }
  void ShowBar(FrameBar bar, bool show) override { bars[static_cast<int>(bar)] = show; }
  void SaveBarState(const std::string& section) override {
    calls.push_back("save bars " + section);
  }
  void LoadBarState(const std::string& section) override {
    calls.push_back("load bars " + section);
  }
  void PostFrameCommand(int id) override { posted.push_back(id); }
  void PostClose() override { calls.push_back("post close"); }
  bool MessageBox(const std::string& text, const std::string& caption,
                  MessageBoxKind kind) override {
    boxes.push_back({text, caption, kind});
    return answer_ok;
  }
  void DestroyMainFrame() override { calls.push_back("destroy"); }
  bool RaiseOtherWindow(platform::WindowHandle window) override {
    raised.push_back(window);
    return true;
  }

  WindowPlacement placement{44, 0, kShowNormal, {-1, -1}, {-1, -1}, {10, 20, 810, 620}};
  std::vector<WindowPlacement> placements_set;
  ScreenArea screen{{0, 0, 1280, 1024}, 32, 32};
  bool bars[kFrameBarCount] = {true, true, true, true, true};
  std::vector<std::string> calls;
  std::vector<int> posted;
  std::vector<Box> boxes;
  bool answer_ok = true;
  std::vector<platform::WindowHandle> raised;
};

class FakeGuideBar : public IGuideBarHost {
 public:
  void SetGuideLabels(const std::array<std::string, 10>& l) override {
    labels = l;
    ++relabels;
  }
  HeldModifiers Modifiers() override { return held; }
  bool ShowPfKeySheet(PfKeyTable& table) override { return sheet ? sheet(table) : false; }

  std::array<std::string, 10> labels;
  int relabels = 0;
  HeldModifiers held;
  std::function<bool(PfKeyTable&)> sheet;
};

class FakeClipboard : public IClipboard {
 public:
  bool SetText(const std::string& t) override {
    if (!opens) return false;
    text = t;
    return true;
  }
  std::optional<std::string> GetText() override { return text; }
  std::optional<std::string> text;
  bool opens = true;
};

// The frame logic around a headless debugger.
struct FrameRig {
  // `withWindows` false leaves out everything but the application and
  // the guide's table, as the console front end has it.
  explicit FrameRig(bool withWindows = true) : with_windows(withWindows) {}
  // The application goes first: it still reaches the frame logic as it ends.
  ~FrameRig() { d.app.reset(); }
  bool Start(const headless::HeadlessDebugger::Options& options = {});
  // Runs a line through the executor and returns the console it printed.
  std::string Run(const std::string& line);
  // The idle calls until nothing is pending (renumbering, external text).
  void Idle() { d.RunUntilIdle(); }

  bool with_windows;
  FakeMdi mdi;
  FakeFrameHost frame_host;
  FakeGuideBar bar;
  FakeClipboard clipboard;
  platform::Desktop* desktop = nullptr;
  headless::HeadlessDebugger d;
  // The pieces, wired as the window layer wires them (CDebuggerFrame), or
  // the guide and the words alone as the console front end has them.
  std::unique_ptr<CDebuggerFrame> debugger_frame;
  std::unique_ptr<CPfkGuide> own_guide;
  std::unique_ptr<CFrameWords> own_words;
  CWindowManager* windows = nullptr;
  CPfkGuide* guide = nullptr;
  CMainFrame* frame = nullptr;
  CFrameWords* words = nullptr;
};

}  // namespace frame_test
