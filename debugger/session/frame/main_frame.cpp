// The main frame's logic: its window on the desktop, the records of other
// programs, the timer, the layout in a profile and the close.
#include "debugger/session/frame/main_frame.h"

#include <algorithm>
#include <cstring>

#include "debugger/session/app_strings.h"
#include "debugger/session/zem_app.h"
#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "debugger/command/string_table.h"
#include "debugger/command/ui_services.h"
#include "debugger/session/frame/pf_keys.h"
#include "debugger/session/frame/window_manager.h"
#include "debugger/core/settings/profile.h"
#include "debugger/target/cio.h"
#include "debugger/target/panel_data.h"
#include "platform/desktop.h"
#include "platform/folder_claim.h"
#include "platform/strformat.h"
#include "platform/window_endpoint.h"

namespace {

// Command text from another program is a command line: no longer than one.
constexpr size_t kMaxExternalCommandChars = 4095;

std::string Key(const char* base, int index) { return platform::StrPrintf("%s%d", base, index); }

bool GetPlacement(const CProfile& profile, const std::string& key, WindowPlacement& out) {
  std::array<uint8_t, WindowPlacement::kBytes> bytes{};
  if (profile.GetProfile(key, bytes.data(), static_cast<int>(bytes.size())) < 0) return false;
  const auto placement = WindowPlacement::Decode(bytes);
  if (!placement || placement->length != WindowPlacement::kBytes) return false;
  out = *placement;
  return true;
}

void SetPlacement(CProfile& profile, const std::string& key, const WindowPlacement& placement) {
  const auto bytes = placement.Encode();
  profile.SetProfile(key, bytes.data(), bytes.size());
}

// A rectangle the frame can be given: corners in order and of a size a
// screen can hold.
bool SaneRect(const FrameRect& r) {
  constexpr int32_t kLimit = 1 << 20;
  return r.left < r.right && r.top < r.bottom && r.left > -kLimit && r.top > -kLimit &&
         r.right < kLimit && r.bottom < kLimit;
}

}  // namespace

CMainFrame::CMainFrame(CZemApp& app, IMainFrameHost& host, CWindowManager& windows,
                       CPfkGuide& guide)
    : m_app(app), m_host(host), m_windows(windows), m_guide(guide) {}

// The application may be gone already: only the endpoint goes here.
CMainFrame::~CMainFrame() = default;

void CMainFrame::CloseEndpoint() {
  if (!m_pEndpoint) return;
  m_app.SetMainWindow(nullptr, 0);
  m_pEndpoint.reset();
}

void CMainFrame::OnCreate() { m_host.LoadBarState(kBarStateSection); }

bool CMainFrame::CreateEndpoint(platform::Desktop& desktop, platform::EventLoop& loop,
                                std::string* error) {
  m_nAsyncMessage = desktop.RegisterWindowMessage(kAsyncMessageName, error);
  auto endpoint = desktop.CreateEndpoint(
      kDebuggerWindowClass, kDebuggerTitle, loop,
      [this](const platform::WindowMessage& message) { return OnWindowMessage(message); }, error);
  if (!endpoint) return false;
  m_pEndpoint = std::move(endpoint);
  m_pDesktop = &desktop;
  m_app.SetMainWindow(&desktop, m_pEndpoint->Handle());
  return true;
}

platform::WindowHandle CMainFrame::Handle() const {
  return m_pEndpoint ? m_pEndpoint->Handle() : 0;
}

int64_t CMainFrame::OnWindowMessage(const platform::WindowMessage& message) {
  if (message.has_copy_data) return OnCopyData(message.copy_kind, message.copy_data) ? 1 : 0;
  if (m_nAsyncMessage != 0 && message.message == m_nAsyncMessage) return OnAsyncMessage();
  if (message.message == platform::kWmClose) {
    // Runs from the event loop, with its confirmation, like the close box.
    m_host.PostClose();
    return 0;
  }
  if (message.message == platform::kWmCommand) {
    // A menu command from another program (the IDE ends the debugger it
    // started with the exit command) runs as if chosen from the menu; the
    // command id is the low word, as in the menus' own messages.
    m_host.PostFrameCommand(static_cast<int>(message.wparam & 0xFFFF));
    return 0;
  }
  return 0;
}

bool CMainFrame::OnCopyData(uint64_t kind, std::string_view bytes) {
  if (kind == kCopyDataCommand) {
    // The text ends at its first zero or at the record's end.
    const size_t zero = bytes.find('\0');
    const std::string_view text = bytes.substr(0, zero);
    if (text.size() > kMaxExternalCommandChars) {
      ::DebugTrace(1, "Command text of %u bytes from another program refused\n",
                   static_cast<unsigned>(text.size()));
      return false;
    }
    return m_app.SetExternalCommand(std::string(text));
  }
  CIo* io = m_app.m_pIo ? m_app.m_pIo->Io() : nullptr;
  if (io == nullptr || bytes.size() != kPanelRequestHandleBytes) return false;
  uint32_t requester = 0;
  std::memcpy(&requester, bytes.data(), sizeof requester);
  // The answers go only to a window of this user's desktop.
  if (m_pDesktop != nullptr && !m_pDesktop->IsWindow(requester)) return false;
  return io->ReceivePanelRequest(kind, bytes);
}

int64_t CMainFrame::OnAsyncMessage() {
  if (m_app.m_pIo) {
    platform::ReentrantLock& lock = m_app.m_pIo->Lock();
    lock.Lock();
    lock.Unlock();
  }
  return 0;
}

void CMainFrame::OnTimer() {
  m_app.BringFormToTop();
  if (m_app.m_pIo) m_app.m_pIo->UpdateRunState();
}

bool CMainFrame::OnClose() {
  bool stopped = true;
  bool flashBreaks = false;
  if (m_app.m_pIo) {
    stopped = m_app.m_pIo->ReadRunState().run_state == kRunBreak;
    flashBreaks = m_app.m_pIo->BreaksInFlash();
  }
  const std::string caption(LoadStringText(kStrExitCaption));
  const bool warn = !stopped && flashBreaks;
  if (m_bQuietExit) {
    if (warn) {
      m_host.MessageBox(std::string(LoadStringText(kStrExitWithFlashBreaks)), caption,
                        MessageBoxKind::kOkExclamation);
    }
  } else {
    const int text = warn ? kStrExitWithFlashBreaks : kStrExitQuestion;
    if (!m_host.MessageBox(std::string(LoadStringText(text)), caption,
                           MessageBoxKind::kOkCancelQuestion)) {
      return false;
    }
  }
  ClosingSequence();
  return true;
}

void CMainFrame::ClosingSequence() {
  m_app.PrepareFrameClose();
  if (!m_bLayoutShared) m_host.SaveBarState(kBarStateSection);
  if (m_app.m_pProfile) {
    if (!m_bLayoutShared) SaveLayout(*m_app.m_pProfile, true);
    m_guide.Save(*m_app.m_pProfile);
  }
  // Nothing reaches or leaves the frame's window once it closes.
  CloseEndpoint();
  m_host.DestroyMainFrame();
}

void CMainFrame::OnEndSession() {
  // The session ends whatever the user would answer: nothing is asked, and
  // the frame closes as at any close, so the bars, the layout, the key table
  // and (at the application's end) the profile are written.
  ClosingSequence();
}

void CMainFrame::ClaimLayout(const std::string& settingsFolder) {
  // Held until the frame goes. A folder where the claim cannot be made at
  // all keeps nothing anyway: the layout is ours.
  m_pLayoutClaim = std::make_unique<platform::FolderClaim>(settingsFolder, kLayoutClaimName);
  m_bLayoutShared = m_pLayoutClaim->HeldByAnother();
  if (!m_bLayoutShared) return;
  std::string shown = settingsFolder;
  while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  std::string text =
      platform::StrPrintf(std::string(AppStringText(kStrSettingsShared)).c_str(), shown.c_str());
  ::PrintConsole("%s", text.c_str());
  // The frame may show no console: a box that waits for nobody says it too.
  if (IUiServices* ui = CommandEnv().ui) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    ui->ShowErrorDialog(0, text, false);
  }
}

void CMainFrame::SaveLayout(CProfile& profile, bool withFrame) {
  if (withFrame) {
    WindowPlacement placement;
    if (m_host.GetFramePlacement(placement)) SetPlacement(profile, kKeyFramePlacement, placement);
    const int32_t autoPopup = m_app.m_bAutoPopup;
    profile.SetProfile(kKeyAutoPopup, &autoPopup, sizeof autoPopup);
  }
  int32_t count = 0;
  for (CDocBas* doc : m_windows.DocumentsTopFirst()) {
    if (doc->tmpl->IsForm()) continue;
    WindowPlacement placement;
    if (!m_windows.Host().GetChildPlacement(doc->frame, placement)) continue;
    const std::string name(doc->tmpl->kind);
    profile.SetProfile(Key("ChildWindowName", count), name.c_str(), name.size() + 1);
    SetPlacement(profile, Key("ChildWindowPos", count), placement);
    const int32_t number = doc->number;
    profile.SetProfile(Key("ChildWindowNum", count), &number, sizeof number);
    ++count;
  }
  profile.SetProfile(kKeyWindowCount, &count, sizeof count);
}

bool CMainFrame::RestoreLayout(CProfile& profile, bool withFrame) {
  WindowPlacement saved;
  if (withFrame) {
    int32_t autoPopup = 0;
    if (profile.GetProfile(kKeyAutoPopup, &autoPopup, sizeof autoPopup) >= 0) {
      m_app.m_bAutoPopup = autoPopup != 0 ? 1 : 0;
    }
    WindowPlacement current;
    m_host.GetFramePlacement(current);
    if (!GetPlacement(profile, kKeyFramePlacement, saved)) return false;
    if (!SaneRect(saved.normal)) {
      // A damaged record: the frame keeps where it is.
      saved.normal = current.normal;
    }
    current.flags = saved.flags;
    // All of the frame on the screen, not just a corner of it: its close
    // box, guide bar and status bar in sight.
    current.normal = platform::MoveOntoScreen(saved.normal, m_host.Screen());
    current.show = kShowHide;
    m_host.SetFramePlacement(current);
    saved.normal = current.normal;
    saved.flags = current.flags;
    // The frame ends up shown: a hidden or unknown show command is not.
    if (saved.show == kShowHide || saved.show > 11) saved.show = kShowNormal;
    saved.minimised = current.minimised;
    saved.maximised = current.maximised;
  }

  m_windows.CloseAllWindows();

  int32_t count = 0;
  if (profile.GetProfile(kKeyWindowCount, &count, sizeof count) < 0) count = 0;
  // No more windows are opened than may stay open.
  count = std::clamp<int32_t>(count, 0, kMaxOpenWindows);
  for (int i = count - 1; i >= 0; --i) {
    char name[kMaxWindowNameBytes + 1] = {};
    WindowPlacement placement;
    if (profile.GetProfile(Key("ChildWindowName", i), name,
                           -static_cast<int>(kMaxWindowNameBytes)) < 0 ||
        !GetPlacement(profile, Key("ChildWindowPos", i), placement)) {
      continue;
    }
    const std::string kind(name, strnlen(name, kMaxWindowNameBytes));
    const WindowTemplate* tmpl = nullptr;
    for (const WindowTemplate* t : m_windows.Templates()) {
      if (kind == t->kind) {
        tmpl = t;
        break;
      }
    }
    // Form windows are never saved, so a stored one is no layout of ours.
    if (tmpl == nullptr || tmpl->IsForm()) continue;
    CDocBas* doc = m_windows.OpenWindow(*tmpl);
    if (doc == nullptr) continue;
    if (SaneRect(placement.normal)) m_windows.Host().SetChildPlacement(doc->frame, placement);
    int32_t number = 0;
    if (profile.GetProfile(Key("ChildWindowNum", i), &number, sizeof number) >= 0 && number > 0 &&
        number < 9999) {
      doc->number = number;
    }
  }

  if (withFrame) {
    m_windows.Host().ArrangeMinimisedChildren();
    m_host.SetFramePlacement(saved);
  }
  return true;
}
