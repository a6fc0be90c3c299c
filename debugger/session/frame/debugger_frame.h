// The frame logic of the windowed debugger in one piece, as the window
// layer wires it: the window manager, the function keys, the main frame
// and the frame words over the window layer's hosts, and the answers the
// window layer's IAppHost gives the application by forwarding to it.
#pragma once

#include <memory>
#include <string>

#include "debugger/session/frame/frame_host.h"
#include "debugger/session/frame/frame_words.h"
#include "debugger/session/frame/main_frame.h"
#include "debugger/session/frame/pf_keys.h"
#include "debugger/session/frame/window_manager.h"

class CZemApp;

namespace platform {
class Desktop;
class EventLoop;
}  // namespace platform

struct FrameHosts {
  IMdiHost* mdi = nullptr;
  IMainFrameHost* frame = nullptr;
  IGuideBarHost* guide = nullptr;
  IClipboard* clipboard = nullptr;
  platform::Desktop* desktop = nullptr;  // the user's desktop; null: no window endpoint
};

class CDebuggerFrame {
 public:
  // Made with the application, before its InitInstance; every host but
  // the desktop is required.
  CDebuggerFrame(CZemApp& app, FrameHosts hosts);
  ~CDebuggerFrame();

  CWindowManager& Windows() { return *m_pWindows; }
  CPfkGuide& Guide() { return *m_pGuide; }
  CMainFrame& Frame() { return *m_pFrame; }
  CFrameWords& Words() { return *m_pWords; }

  // ---- What IAppHost forwards
  // RegisterDocTemplate.
  void RegisterDocTemplate(int id) { m_pWindows->RegisterTemplate(id); }
  // CreateMainFrame, once the toolkit's frame exists: the bars' saved
  // state, the frame's window on the desktop (served by `loop`), the key
  // table and the saved layout. False when no layout was restored: the
  // frame then shows in the toolkit's own state.
  bool OnMainFrameCreated(platform::EventLoop* loop, std::string* error = nullptr);
  // BarVisible(bar 0-4), CanOpenNewWindow, HasWindowTemplate.
  bool BarVisible(int bar);
  bool CanOpenNewWindow(const std::string& kind);
  bool HasWindowTemplate(const std::string& name);
  // PfKeyCommand.
  void PfKeyCommand(int id) { m_pGuide->OnKey(id); }
  // CloseMainFrame (quiet false) and CloseMainFrameQuietly (quiet true):
  // the close runs from the event loop.
  void CloseMainFrame(bool quiet);

 private:
  CZemApp& m_app;
  FrameHosts m_hosts;
  std::unique_ptr<CWindowManager> m_pWindows;
  std::unique_ptr<CPfkGuide> m_pGuide;
  std::unique_ptr<CMainFrame> m_pFrame;
  std::unique_ptr<CFrameWords> m_pWords;
};
