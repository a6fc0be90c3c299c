/*
 * Builds the window manager, the key guide, the main frame and the frame words over the window
 * layer's hosts, then answers the application by forwarding to them. The constructor wires the
 * parts; OnMainFrameCreated does the start-up work that needs the toolkit's frame and reports
 * whether a layout was restored. The settings profile is the state start-up depends on: without it
 * no keys are loaded and no layout is restored.
 */
#include "debugger/session/frame/debugger_frame.h"

#include "debugger/session/zem_app.h"
#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "debugger/command/ui_services.h"
#include "debugger/core/settings/profile.h"

CDebuggerFrame::CDebuggerFrame(CZemApp& app, FrameHosts hosts) : m_app(app), m_hosts(hosts) {
  // The window manager and the guide come first because CMainFrame is handed references to both.
  // The mdi and frame hosts are dereferenced here, so neither may be null.
  m_pWindows = std::make_unique<CWindowManager>(*hosts.mdi, &app, app.m_pProfile.get());
  m_pGuide = std::make_unique<CPfkGuide>(hosts.guide, hosts.frame);
  m_pFrame = std::make_unique<CMainFrame>(app, *hosts.frame, *m_pWindows, *m_pGuide);
  FrameParts parts;
  parts.guide = m_pGuide.get();
  parts.windows = m_pWindows.get();
  parts.frame = m_pFrame.get();
  parts.frame_host = hosts.frame;
  parts.mdi = hosts.mdi;
  parts.clipboard = hosts.clipboard;
  parts.desktop = hosts.desktop;
  m_pWords = std::make_unique<CFrameWords>(app, parts);
}

// Members go in reverse order of declaration, so the main frame is gone before the guide and the
// window manager it was given by reference.
CDebuggerFrame::~CDebuggerFrame() = default;

bool CDebuggerFrame::OnMainFrameCreated(platform::EventLoop* loop, std::string* error) {
  m_pFrame->OnCreate();
  if (m_hosts.desktop != nullptr && loop != nullptr &&
      !m_pFrame->CreateEndpoint(*m_hosts.desktop, *loop, error)) {
    // Other programs cannot reach this debugger; it still runs.
    ::DebugTrace(1, "Main window not registered: %s\n", error != nullptr ? error->c_str() : "");
  }
  if (!m_app.m_pProfile) return false;
  if (m_app.m_strSettingsNote.empty()) {
    m_pFrame->ClaimLayout(m_app.m_strSettingsDir);
  } else if (IUiServices* ui = CommandEnv().ui) {
    // Nothing is kept in another user's folder, nor in one that cannot be
    // written, not even the claim; the frame may show no console: a box
    // that waits for nobody says it too.
    ui->ShowErrorDialog(0, m_app.m_strSettingsNote, false);
  }
  // Runs with or without a settings note: only the claim on the layout depends on the note.
  m_pGuide->Load(*m_app.m_pProfile);
  return m_pFrame->RestoreLayout(*m_app.m_pProfile, true);
}

bool CDebuggerFrame::BarVisible(int bar) {
  // The range is tested before the cast: 0 to 4 name a bar, while -1 or 5 answer false without
  // reaching the host.
  if (bar < 0 || bar >= kFrameBarCount) return false;
  return m_hosts.frame->BarVisible(static_cast<FrameBar>(bar));
}

bool CDebuggerFrame::CanOpenNewWindow(const std::string& kind) {
  return m_pWindows->FindWindowTemplate(kind) != nullptr;
}

bool CDebuggerFrame::HasWindowTemplate(const std::string& name) {
  return m_pWindows->FindTemplateByName(name) != nullptr;
}

void CDebuggerFrame::CloseMainFrame(bool quiet) {
  // The flag is set before the close is posted, since the close runs later, from the event loop.
  m_pFrame->SetQuietExit(quiet);
  m_hosts.frame->PostClose();
}
