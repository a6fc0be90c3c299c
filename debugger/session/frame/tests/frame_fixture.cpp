/*
 * Keeps fake child frames in one vector whose front is the topmost window, and wires the frame
 * logic to a headless debugger. Opening inserts at the front, raising rotates to the front, and
 * closing tells the window manager before the child goes. Start only sets callbacks and then
 * starts the debugger; the frame logic is built in one of them, because it needs the application
 * object.
 */
#include "debugger/session/frame/tests/frame_fixture.h"

#include <algorithm>

#include "debugger/command/executor.h"
#include "debugger/session/frame/qnt_app.h"

namespace frame_test {

OpenedChild FakeMdi::OpenChildFrame(const WindowTemplate& tmpl) {
  if (refuse_open) return {};
  auto child = std::make_unique<Child>();
  child->kind = tmpl.kind;
  child->view = std::make_unique<FrameView>(tmpl.kind, events);
  // Steps 20 per window and wraps after ten: the first child gets 0, the second 20, the eleventh 0
  // again.
  const int32_t offset = 20 * (opened++ % 10);
  child->placement.normal = {offset, offset, offset + 300, offset + 200};
  // Taken before the move below, which leaves `child` empty. The vector keeps ownership; the
  // caller gets plain pointers.
  OpenedChild opened_child{child.get(), child->view.get()};
  children.insert(children.begin(), std::move(child));
  return opened_child;
}

void FakeMdi::DestroyChildFrame(FrameHandle frame) {
  auto it = std::find_if(children.begin(), children.end(),
                         [frame](const auto& c) { return c.get() == frame; });
  if (it == children.end()) return;
  // The child and its view still exist during this call. `it` is used again afterwards, so the
  // manager must not add or remove children here.
  if (manager != nullptr) manager->OnChildFrameClosing(frame);
  children.erase(it);
}

std::vector<FrameHandle> FakeMdi::ChildFramesTopFirst() {
  std::vector<FrameHandle> frames;
  for (const auto& c : children) frames.push_back(c.get());
  return frames;
}

FakeMdi::Child* FakeMdi::Find(FrameHandle frame) {
  for (const auto& c : children) {
    if (c.get() == frame) return c.get();
  }
  return nullptr;
}

void FakeMdi::SetChildTitle(FrameHandle frame, const std::string& title) {
  if (Child* c = Find(frame)) c->title = title;
}

void FakeMdi::BringChildToTop(FrameHandle frame, bool restore) {
  auto it = std::find_if(children.begin(), children.end(),
                         [frame](const auto& c) { return c.get() == frame; });
  if (it == children.end()) return;
  if (restore) (*it)->minimised = false;
  // Keeps the order of the others: raising C in A, B, C, D gives C, A, B, D.
  std::rotate(children.begin(), it, it + 1);
  calls.push_back(std::string("raise ") + (restore ? "restored " : "") + children.front()->title);
}

bool FakeMdi::GetChildPlacement(FrameHandle frame, WindowPlacement& placement) {
  Child* c = Find(frame);
  if (c == nullptr) return false;
  placement = c->placement;
  return true;
}

void FakeMdi::SetChildPlacement(FrameHandle frame, const WindowPlacement& placement) {
  if (Child* c = Find(frame)) c->placement = placement;
}

std::vector<std::string> FakeMdi::Kinds() const {
  std::vector<std::string> kinds;
  for (const auto& c : children) kinds.push_back(c->kind);
  return kinds;
}

std::vector<std::string> FakeMdi::Titles() const {
  std::vector<std::string> titles;
  for (const auto& c : children) titles.push_back(c->title);
  return titles;
}

bool FrameRig::Start(const headless::HeadlessDebugger::Options& options) {
  d.make_app = [](IAppHost& host) { return std::make_unique<CQntApp>(host); };
  // Anything the hosts take from the rig, such as `desktop`, must be set before Start.
  d.on_app_made = [this](CZemApp& app) {
    if (with_windows) {
      debugger_frame = std::make_unique<CDebuggerFrame>(
          app, FrameHosts{&mdi, &frame_host, &bar, &clipboard, desktop});
      windows = &debugger_frame->Windows();
      guide = &debugger_frame->Guide();
      frame = &debugger_frame->Frame();
      words = &debugger_frame->Words();
      mdi.manager = windows;
      d.host.window_system = windows;
      d.host.on_template = [this](int id) { debugger_frame->RegisterDocTemplate(id); };
    } else {
      // Null hosts: the key table works, but there is no bar to label.
      own_guide = std::make_unique<CPfkGuide>(nullptr, nullptr);
      FrameParts parts;
      parts.guide = own_guide.get();
      parts.desktop = desktop;
      own_words = std::make_unique<CFrameWords>(app, parts);
      guide = own_guide.get();
      words = own_words.get();
    }
    d.host.frame_words = words;
  };
  return d.Start(options);
}

std::string FrameRig::Run(const std::string& line) {
  const std::string before = d.Console();
  ExecuteCommand(line);
  const std::string after = d.Console();
  // The console text normally grows, so 120 characters before and 150 after give the last 30. If
  // it got shorter, the whole text is returned.
  return after.size() >= before.size() ? after.substr(before.size()) : after;
}

}  // namespace frame_test
