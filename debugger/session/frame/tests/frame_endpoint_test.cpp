// The main frame's window as other programs reach it: found by its class,
// sent command text and panel subscriptions, and answered with panel
// records through the same desktop.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "debugger/session/frame/tests/frame_fixture.h"
#include "debugger/target/panel_data.h"
#include "platform/desktop.h"

namespace frame_test {
namespace {

struct EndpointRig {
  EndpointRig() : desktop(runtime.Path()) {
    rig.desktop = &desktop;
    rig.d.UseSimulator();
  }
  bool Start() {
    if (!rig.Start()) return false;
    rig.Idle();
    std::string error;
    const bool ok = rig.frame->CreateEndpoint(desktop, loop, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  // Serves the frame's window until `done`, as the GUI's event loop would.
  bool ServeUntil(const std::function<bool()>& done) { return loop.RunUntil(done, 20000); }

  testing_support::TempFolder runtime;
  platform::Desktop desktop;
  platform::PollLoop loop;
  FrameRig rig;
};

TEST(FrameEndpoint, AnotherProgramFindsTheFrameAndItsCommandRuns) {
  EndpointRig e;
  ASSERT_TRUE(e.Start());
  std::atomic<int> replies{-1};
  // The other program: its own connection, another thread.
  std::thread other([&] {
    platform::Desktop peer(e.runtime.Path());
    const platform::WindowHandle frame = peer.FindWindow(kDebuggerWindowClass);
    if (frame == 0) return;
    const auto sent = peer.SendCopyData(
        frame, 0, kCopyDataCommand, std::string("WINDOW AUTOPOPUP DISABLE\0ignored", 32), 20000);
    replies = sent ? static_cast<int>(*sent) : -2;
  });
  ASSERT_TRUE(e.ServeUntil([&] { return replies != -1; }));
  other.join();
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(e.rig.d.app->m_bAutoPopup, 1);  // not before the idle loop runs it
  e.rig.Idle();
  EXPECT_EQ(e.rig.d.app->m_bAutoPopup, 0);
}

TEST(FrameEndpoint, APanelSubscriptionIsAnsweredAndBadOnesRefused) {
  EndpointRig e;
  ASSERT_TRUE(e.Start());
  // The panel emulator's window, served on a thread of its own.
  platform::PollLoop panelLoop;
  std::atomic<bool> got{false};
  std::atomic<size_t> recordBytes{0};
  std::unique_ptr<platform::WindowEndpoint> panel;
  std::atomic<bool> stop{false};
  std::atomic<platform::WindowHandle> panelHandle{0};
  std::thread panelThread([&] {
    platform::Desktop own(e.runtime.Path());
    panel =
        own.CreateEndpoint("PanelClass", "panel", panelLoop, [&](const platform::WindowMessage& m) {
          if (m.has_copy_data && m.copy_kind == kPanelRecordKind) {
            recordBytes = m.copy_data.size();
            got = true;
          }
          return 0;
        });
    panelHandle = panel ? panel->Handle() : 1;
    panelLoop.RunUntil([&] { return stop.load(); }, 60000);
    panel.reset();
  });
  while (panelHandle == 0) std::this_thread::yield();
  ASSERT_NE(panelHandle.load(), 1u);

  auto handleBytes = [](uint32_t h) { return std::string(reinterpret_cast<const char*>(&h), 4); };
  // Refused: too short, too long, a kind past the request bits, a window
  // that does not exist.
  EXPECT_FALSE(e.rig.frame->OnCopyData(1, "abc"));
  EXPECT_FALSE(e.rig.frame->OnCopyData(1, handleBytes(panelHandle) + "x"));
  EXPECT_FALSE(e.rig.frame->OnCopyData(33, handleBytes(panelHandle)));
  EXPECT_FALSE(e.rig.frame->OnCopyData(1, handleBytes(0x12345678)));
  EXPECT_TRUE(e.rig.frame->OnCopyData(1, handleBytes(panelHandle)));
  // The idle pass answers with the panel record, sent by the frame's window.
  for (int i = 0; i < 3000 && !got; ++i) {
    e.rig.d.app->OnIdle(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(got);
  EXPECT_GE(recordBytes.load(), sizeof(PanelDataRecordHeader));
  stop = true;
  panelLoop.Wake();
  panelThread.join();
}

}  // namespace
}  // namespace frame_test
