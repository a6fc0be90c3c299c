// The debugger's main frame as logic: the window class other programs find
// it by, the records they send it (command text, panel subscriptions), the
// 200 ms timer, the layout kept in a profile, and the close with its
// confirmation and closing sequence. The window layer owns the real frame
// (IMainFrameHost) and calls these handlers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "debugger/session/frame/frame_host.h"
#include "debugger/session/frame/placement.h"
#include "platform/event_loop.h"
#include "platform/window_message.h"

class CPfkGuide;
class CProfile;
class CWindowManager;
class CZemApp;

namespace platform {
class Desktop;
class FolderClaim;
class WindowEndpoint;
}  // namespace platform

inline constexpr const char* kDebuggerWindowClass = "KiwanVavZemDebuggerClass";
inline constexpr const char* kIdeWindowClass = "KiwanVavZemIdeClass";
inline constexpr const char* kAsyncMessageName = "KiwanZemAsyncMessage";
inline constexpr const char* kDebuggerTitle = "ZEM Debugger";
// The bars' state in the per-user store, below the application's key.
inline constexpr const char* kBarStateSection = "2.02\\FrameToolBarState";
inline constexpr int kFrameTimerMs = 200;
// A copy-data record of kind 0 carries command text.
inline constexpr uint64_t kCopyDataCommand = 0;

// The layout keys of a profile.
inline constexpr const char* kKeyFramePlacement = "FrameWndPlacement";
inline constexpr const char* kKeyAutoPopup = "AutoPopup";
inline constexpr const char* kKeyWindowCount = "NumberOfWindow";
inline constexpr size_t kMaxWindowNameBytes = 100;
// The file of the settings folder through which the debugger that keeps
// its window layout there claims it.
inline constexpr const char* kLayoutClaimName = ".layout.lock";

class CMainFrame {
 public:
  CMainFrame(CZemApp& app, IMainFrameHost& host, CWindowManager& windows, CPfkGuide& guide);
  ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // The frame was made: the bars' saved state is applied. The host starts
  // its 200 ms timer (OnTimer) itself.
  void OnCreate();
  // Registers the frame under its window class, so other programs find it;
  // its messages run on `loop`'s thread through OnWindowMessage. False with
  // `error` when it cannot be registered.
  bool CreateEndpoint(platform::Desktop& desktop, platform::EventLoop& loop,
                      std::string* error = nullptr);
  // The frame's handle (0 before CreateEndpoint) and the desktop it is on.
  platform::WindowHandle Handle() const;
  // Unregisters the frame's window (the closing sequence does it); the
  // desktop must outlive the frame and the application.
  void CloseEndpoint();
  platform::Desktop* Desktop() const { return m_pDesktop; }

  // A message from another program (or this one) to the frame.
  int64_t OnWindowMessage(const platform::WindowMessage& message);
  // A copy-data record: kind 0 is command text for the idle loop, 1 and up
  // a panel subscription with the requester's 4-byte handle. True when the
  // record was taken; malformed ones are refused.
  bool OnCopyData(uint64_t kind, std::string_view bytes);
  // "KiwanZemAsyncMessage": waits until no other thread holds the target's
  // lock.
  int64_t OnAsyncMessage();
  // Every tick of the 200 ms timer.
  void OnTimer();
  // The close: asks (unless the quiet-exit flag is set), then runs the
  // closing sequence and the framework's close. False when the user
  // refused and everything stays open.
  bool OnClose();
  // The user logs off or the system shuts down: the closing sequence runs
  // without asking and without the notice about breakpoints in flash.
  void OnEndSession();

  // Takes the settings folder's layout for this debugger. When another
  // debugger's frame holds it, the console and a modeless box say so, and
  // this one's closing
  // sequence leaves the layout and the bars' state as that one keeps them
  // (one layout per folder: the last to close would replace the other's).
  void ClaimLayout(const std::string& settingsFolder);

  void SaveLayout(CProfile& profile, bool withFrame);
  // False when a layout with the frame was asked and the profile has none.
  bool RestoreLayout(CProfile& profile, bool withFrame);

  void SetQuietExit(bool quiet) { m_bQuietExit = quiet ? 1 : 0; }
  bool QuietExit() const { return m_bQuietExit != 0; }
  uint32_t AsyncMessage() const { return m_nAsyncMessage; }

 private:
  void ClosingSequence();

  CZemApp& m_app;
  IMainFrameHost& m_host;
  CWindowManager& m_windows;
  CPfkGuide& m_guide;
  uint32_t m_bQuietExit = 0;
  uint32_t m_nAsyncMessage = 0;
  platform::Desktop* m_pDesktop = nullptr;
  std::unique_ptr<platform::WindowEndpoint> m_pEndpoint;
  std::unique_ptr<platform::FolderClaim> m_pLayoutClaim;
  bool m_bLayoutShared = false;
};
