#include "debugger/app/qorqnt_host.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>

#include "debugger/app/placement_convert.h"
#include "debugger/app/qorqnt_resources.h"
#include "debugger/app/qorqnt_views.h"
#include "debugger/app/target_factory.h"
#include "debugger/core/app/zem_app.h"
#include "debugger/core/command/console.h"
#include "debugger/core/command/dialog_command.h"
#include "debugger/core/command/notify_codes.h"
#include "debugger/core/command/run_state.h"
#include "debugger/core/families/other_command.h"
#include "debugger/core/frame/window_templates.h"
#include "gui/common_dialogs.h"
#include "gui/gtk_stacking.h"
#include "gui/mdi_child.h"
#include "gui/mdi_client.h"
#include "gui/menu_builder.h"
#include "platform/user_folders.h"

namespace qorqnt {

std::optional<std::string> ExternalCommandText(std::string_view record) {
  const size_t end = std::min(record.find('\0'), record.size());
  if (end > kMaxExternalCommandBytes) return std::nullopt;
  return std::string(record.substr(0, end));
}

namespace {

// The texts of the status bar's state panes.
const char* RunStateText(int state) {
  static const char* const kTexts[] = {"CPU BREAK", "CPU RUN",   "CPU HALT",    "CPU HOLD",
                                       "CPU RESET", "CPU ERROR", "CPU RESTART", "CPU HOLDX"};
  return state >= 0 && state < 8 ? kTexts[state] : nullptr;
}
const char* TraceStateText(uint32_t state) {
  static const char* const kTexts[] = {"TRACE STOP", "TRACE WAIT", "TRACE RUN"};
  return state < 3 ? kTexts[state] : nullptr;
}

}  // namespace

// A debugger window's frame: its kind, its number, an empty pane for now.
class DebuggerChild : public gui::MdiChild {
 public:
  DebuggerChild(gui::MdiClient* client, const std::string& title, const wxRect& rect,
                std::string kind, bool form)
      : gui::MdiChild(client, wxString::FromUTF8(title), rect,
                      form ? gui::kMdiCloseBox : gui::kMdiDefaultStyle),
        m_kind(std::move(kind)),
        m_bForm(form) {
    SetContent(MakeWindowContent(this, m_kind));
  }
  const std::string& Kind() const { return m_kind; }
  bool IsForm() const { return m_bForm; }
  int number = 9999;

 private:
  std::string m_kind;
  bool m_bForm;
};

// The main frame: menu bar, accelerators, tool bar, MDI area, status bar.
class MainFrame : public wxFrame {
 public:
  explicit MainFrame(QorQntHost& host)
      : wxFrame(nullptr, wxID_ANY, gui::ToWx(FrameText(kStrFrameTitle)), wxPoint(0, 0),
                wxSize(1000, 720)),
        m_host(host) {
    const gui::Language language = gui::CurrentLanguage();
    SetMenuBar(gui::BuildMenuBar(MainMenuRows(), language));
    SetAcceleratorTable(gui::BuildAccelerators(MainAccelerators()));
    m_tools = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS | wxTB_FLAT);
    gui::AddTools(m_tools, ToolBarRows(), language);
    m_status = CreateStatusBar(3);
    const int widths[3] = {-1, 120, 130};
    m_status->SetStatusWidths(3, widths);
    client = new gui::MdiClient(this);
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { m_host.OnMenu(e.GetId()); });
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { m_host.OnUpdateMenu(e); },
         kMenuCommandFirst, kMenuCommandLast);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) { m_host.OnFrameClose(e); });
  }
  void SetPane(int pane, const char* text) {
    if (text != nullptr && m_status->GetStatusText(pane) != text) m_status->SetStatusText(text, pane);
  }
  wxStatusBar* Status() { return m_status; }
  wxToolBar* Tools() { return m_tools; }
  gui::MdiClient* client = nullptr;

 private:
  QorQntHost& m_host;
  wxToolBar* m_tools = nullptr;
  wxStatusBar* m_status = nullptr;
};

// The window words the frame serves until the frame logic's WINdow command
// takes them over: NEW opens a window of a kind, CASCADE and TILE arrange.
// Every other line goes on to the commands of the slot it took.
class WindowWords : public ICommandFamily {
 public:
  WindowWords(QorQntHost& host, ICommandFamily* next) : m_host(host), m_next(next) {}
  int OnCommand(CDialogCommand& command) override {
    if (command.Match(0, "WINdow") != 0) {
      if (command.Match(1, "CASCADE") == -1) return m_host.CascadeChildren(), 1;
      if (command.Match(1, "TILE") == -1) return m_host.TileChildrenHorizontally(), 1;
      if (command.Match(1, "ARRANGE") == -1) return m_host.ArrangeMinimisedChildren(), 1;
      if (command.Match(1, "NEXT") == -1) return m_host.ActivateNextChild(), 1;
      if (command.Match(1, "NEW") == 2 && command.TokenCount() == 3) {
        std::string kind = command.m_astrTokens[2];
        for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        m_names.push_back(kind + ":");
        m_kinds.push_back(kind);
        WindowTemplate tmpl;
        tmpl.document = m_names.back().c_str();
        tmpl.kind = m_kinds.back().c_str();
        m_host.OpenChildFrame(tmpl);
        return 1;
      }
    }
    return m_next != nullptr ? m_next->OnCommand(command) : 0;
  }

 private:
  QorQntHost& m_host;
  ICommandFamily* m_next;
  std::deque<std::string> m_names, m_kinds;  // the templates' texts live on
};

QorQntHost::QorQntHost(std::string programPath, std::vector<std::string> arguments)
    : m_strProgramPath(std::move(programPath)), m_arguments(std::move(arguments)) {}

QorQntHost::~QorQntHost() = default;

bool QorQntHost::Start() {
  gui::DisableMenuBarKey();
  m_desktop = std::make_unique<platform::Desktop>(platform::RuntimeFolder());
  m_nAsyncMessage = m_desktop->RegisterWindowMessage(kAsyncMessageName);
  // The console is written to standard output until a USER window shows it.
  TheConsole().m_pUserView = &m_console;
  m_app = std::make_unique<CZemApp>(*this);
  if (!m_app->InitInstance()) {
    m_app->ExitInstance();
    m_app.reset();
    if (m_frame != nullptr) m_frame->Destroy();
    return false;
  }
  TheConsole().m_pUserView = &m_console;
  m_windowWords = std::make_unique<WindowWords>(*this, m_app->m_pOtherCommand.get());
  m_app->SetCommandFamily(kFamilyOther, m_windowWords.get());
  m_shell = std::make_unique<gui::AppShell>(*this);
  m_shell->SetWheelArea(m_frame->client);
  m_loop.SetAfterCallback([this] {
    if (m_shell) m_shell->WakeIdle();
  });
  m_shell->Start();
  return true;
}

void QorQntHost::Shutdown() {
  if (m_shell) m_shell->Stop();
  m_endpoint.reset();
  if (m_app) {
    m_app->SetCommandFamily(kFamilyOther, nullptr);
    m_app->ExitInstance();
    m_app.reset();
  }
  TheConsole().m_pUserView = nullptr;
}

uint32_t QorQntHost::RegisterWindowMessage(std::string_view name) {
  return m_desktop->RegisterWindowMessage(name);
}

void QorQntHost::CreateSplash() {
  if (m_splash != nullptr) return;
  m_splash = new wxFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(360, 140),
                         wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_SIMPLE);
  auto* panel = new wxPanel(m_splash);
  panel->SetBackgroundColour(wxColour(0x00, 0x00, 0x80));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  for (std::string_view line : {FrameText(kStrFrameTitle), FrameText(kStrSplashLine)}) {
    auto* text = new wxStaticText(panel, wxID_ANY, gui::ToWx(line));
    text->SetForegroundColour(*wxWHITE);
    sizer->Add(text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 12);
  }
  panel->SetSizer(sizer);
  m_splash->Centre(wxBOTH);
  m_splash->Show();
  m_splash->Update();
}

void QorQntHost::DestroySplash() {
  if (m_splash == nullptr) return;
  m_splash->Destroy();
  m_splash = nullptr;
}

std::unique_ptr<ITargetIo> QorQntHost::CreateTarget(bool emulation, IoHost& host) {
  return debugger_front::MakeTarget(emulation, host);
}

std::unique_ptr<CExtIf> QorQntHost::CreateExternalInterface(int version) {
  return debugger_front::MakeExternalInterface(version);
}

bool QorQntHost::CreateMainFrame() {
  m_frame = new MainFrame(*this);
  m_frame->client->SetOrderChanged([this] {
    if (m_app) m_app->RebuildViewList();
  });
  m_frame->Show();
  std::string error;
  // Other programs find the debugger by this class.
  m_endpoint = m_desktop->CreateEndpoint(
      kDebuggerWindowClass, m_frame->GetTitle().utf8_string(), m_loop,
      [this](const platform::WindowMessage& m) { return OnWindowMessage(m); }, &error);
  if (!m_endpoint) {
    ::DebugTrace(1, "window endpoint: %s\n", error.c_str());
  }
  UpdateStatePanes();
  return true;
}

int64_t QorQntHost::OnWindowMessage(const platform::WindowMessage& message) {
  if (!m_app) return 0;
  if (message.has_copy_data) {
    if (message.copy_kind == 0) {
      // A command line for the next idle pass; a newer one replaces it.
      std::optional<std::string> text = ExternalCommandText(message.copy_data);
      if (!text) return 0;
      m_app->SetExternalCommand(*text);
      if (m_shell) m_shell->WakeIdle();
    }
    // Panel data subscriptions (kinds from 1) are answered by the target.
    return 1;
  }
  if (message.message == m_nAsyncMessage && m_app->m_pIo) {
    // Waits until no other thread holds the target.
    std::lock_guard<platform::ReentrantLock> hold(m_app->m_pIo->Lock());
    return 0;
  }
  return 0;
}

int QorQntHost::FrameworkIdle(int) {
  UpdateStatePanes();
  return 0;
}

void QorQntHost::UpdateStatePanes() {
  if (m_frame == nullptr || !m_app || !m_app->m_pIo) return;
  m_frame->SetPane(1, RunStateText(m_app->m_pIo->ReadRunState().run_state));
  m_frame->SetPane(2, TraceStateText(m_app->m_pIo->TraceState()));
}

void QorQntHost::PostedEventsWaiting() {
  if (m_shell) m_shell->WakeIdle();
}

bool QorQntHost::MouseButtonsDown() {
  const wxMouseState state = wxGetMouseState();
  return state.LeftIsDown() || state.MiddleIsDown() || state.RightIsDown();
}

void QorQntHost::CloseMainFrameQuietly() {
  m_bQuietExit = true;
  PostClose();
}

void QorQntHost::CloseMainFrame() { PostClose(); }

void QorQntHost::PostClose() {
  if (m_frame != nullptr) m_frame->CallAfter([this] { m_frame->Close(); });
}

void QorQntHost::ShowAbout() {
  gui::ShowMessageBox(m_frame, std::string(FrameText(kStrFrameTitle)), "About", gui::kMbOk);
}

bool QorQntHost::BarVisible(int bar) {
  return BarVisible(static_cast<FrameBar>(bar));
}

void QorQntHost::SetStatusText(const std::string& text) {
  if (m_frame != nullptr) m_frame->Status()->SetStatusText(wxString::FromUTF8(text), 0);
}

void QorQntHost::PostFrameCommand(int id) {
  if (m_frame != nullptr) m_frame->CallAfter([this, id] { OnMenu(id); });
}

void QorQntHost::OnMenu(int id) {
  if (!m_app) return;
  if (id == kIdAppExit) return m_app->OnAppExit();
  if (id == kIdAppAbout) return m_app->OnAppAbout();
  if (id >= kPfKeyFirst && id <= kPfKeyLast) return m_app->OnPfKeyCommand(id);
  if (id >= kMenuCommandFirst && id <= kMenuCommandLast) m_app->OnMenuCommand(id);
}

void QorQntHost::OnUpdateMenu(wxUpdateUIEvent& event) {
  if (!m_app) return;
  const MenuItemState state = m_app->OnUpdateMenuCommand(event.GetId());
  event.Enable(state.enabled);
  if (state.check >= 0) event.Check(state.check != 0);
}

void QorQntHost::OnFrameClose(wxCloseEvent& event) {
  if (m_bClosing) return;
  if (!m_bQuietExit && event.CanVeto() && m_app) {
    if (!MessageBox(std::string(FrameText(kStrExitQuestion)),
                    std::string(FrameText(kStrConfirmCaption)), MessageBoxKind::kOkCancelQuestion)) {
      event.Veto();
      return;
    }
  }
  m_bClosing = true;
  // The closing sequence: the windows hear it, the outside interface closes,
  // the target takes its breakpoints out of flash before it goes.
  if (m_app) {
    m_app->Notify(ZN_FRAME_CLOSING, 0, true);
    if (m_app->m_pExtIf) m_app->m_pExtIf->Close();
    if (m_app->m_pIo) m_app->m_pIo->PrepareClose();
  }
  if (m_shell) m_shell->Stop();
  DestroySplash();
  m_frame->Destroy();
}

// ---- IWindowSystem

DebuggerChild* QorQntHost::ReadyChild(gui::MdiChild* child) const {
  return m_ready.count(child) != 0 ? static_cast<DebuggerChild*>(child) : nullptr;
}

std::vector<FrameEntry> QorQntHost::FramesTopFirst() {
  std::vector<FrameEntry> out;
  if (m_frame == nullptr) return out;
  for (gui::MdiChild* child : m_frame->client->ChildrenTopFirst()) {
    // A child still being made has told the area but is not ours yet.
    auto* dc = ReadyChild(child);
    if (dc != nullptr) out.push_back({child, dc->IsForm(), nullptr, child});
  }
  return out;
}

void QorQntHost::RenumberWindowTitles() {
  if (m_frame == nullptr) return;
  // Per kind, by window number (then opening order), numbered from 1.
  std::map<std::string, std::vector<DebuggerChild*>> kinds;
  const auto& order = m_frame->client->ChildrenTopFirst();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (auto* child = ReadyChild(*it)) kinds[child->Kind()].push_back(child);
  }
  for (auto& [kind, children] : kinds) {
    std::stable_sort(children.begin(), children.end(),
                     [](const DebuggerChild* a, const DebuggerChild* b) { return a->number < b->number; });
    for (size_t i = 0; i < children.size(); ++i) {
      children[i]->number = static_cast<int>(i) + 1;
      children[i]->SetTitle(wxString::FromUTF8(kind + ":" + std::to_string(i + 1)));
    }
  }
}

void QorQntHost::BringFrameToTop(FrameHandle frame) { BringChildToTop(frame, true); }

// ---- IUiServices

bool QorQntHost::ShowFileDialog(FileDialogKind kind, const std::string& default_ext,
                                const std::string& filter, std::string& path) {
  return gui::ShowFileDialog(
      m_frame, kind == FileDialogKind::kOpen ? gui::FileDialogMode::kOpen : gui::FileDialogMode::kSaveAs,
      default_ext, filter, path);
}

void QorQntHost::ShowErrorDialog(int, const std::string& text, bool modal) {
  const std::string caption(FrameText(kStrErrorCaption));
  if (modal) {
    gui::ShowMessageBox(m_frame, text, caption, gui::kMbOk | gui::kMbIconExclamation);
    return;
  }
  // A modeless box owns itself; several may be open.
  auto* box = new wxDialog(m_frame, wxID_ANY, gui::ToWx(caption));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(box, wxID_ANY, wxString::FromUTF8(text)), 0, wxALL, 12);
  sizer->Add(box->CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 8);
  box->SetSizerAndFit(sizer);
  box->Bind(wxEVT_BUTTON, [box](wxCommandEvent&) { box->Destroy(); }, wxID_OK);
  box->Bind(wxEVT_CLOSE_WINDOW, [box](wxCloseEvent&) { box->Destroy(); });
  box->Show();
}

bool QorQntHost::ShowConfirmation(int, const std::string& text) {
  return gui::ShowMessageBox(m_frame, text, std::string(FrameText(kStrConfirmationCaption)),
                             gui::kMbOkCancel | gui::kMbIconQuestion) == gui::kIdOk;
}

void QorQntHost::Beep() { wxBell(); }
bool QorQntHost::PollKeyDown() { return gui::TakePendingKeyPress(); }
void QorQntHost::BeginWaitCursor() { wxBeginBusyCursor(); }
void QorQntHost::EndWaitCursor() {
  if (wxIsBusy()) wxEndBusyCursor();
}

// ---- IMdiHost

gui::MdiChild* QorQntHost::ChildOf(FrameHandle frame) const {
  if (m_frame == nullptr) return nullptr;
  for (gui::MdiChild* child : m_frame->client->ChildrenTopFirst()) {
    if (child == frame) return child;
  }
  return nullptr;
}

OpenedChild QorQntHost::OpenChildFrame(const WindowTemplate& tmpl) {
  if (m_frame == nullptr) return {};
  gui::MdiClient* client = m_frame->client;
  const int n = static_cast<int>(client->ChildrenTopFirst().size());
  const wxSize area = client->GetClientSize();
  const int step = client->CascadeStep();
  wxRect rect(step * (n % 8), step * (n % 8), std::max(area.x * 3 / 5, 200),
              std::max(area.y * 3 / 5, 120));
  if (tmpl.IsForm()) rect = rect.CentreIn(wxRect(wxPoint(0, 0), area));
  auto* child = new DebuggerChild(client, tmpl.document, rect, tmpl.kind, tmpl.IsForm());
  child->SetCloseRequest([this](gui::MdiChild* c) { DestroyChildFrame(c); });
  m_ready.insert(child);
  if (m_app) {
    m_app->RebuildViewList();
    m_app->m_bRenumberTitles = 1;
  }
  if (m_shell) m_shell->WakeIdle();
  return {child, nullptr};
}

void QorQntHost::DestroyChildFrame(FrameHandle frame) {
  gui::MdiChild* child = ChildOf(frame);
  if (child == nullptr) return;
  m_ready.erase(child);
  delete child;
  if (m_app) {
    m_app->RebuildViewList();
    m_app->m_bRenumberTitles = 1;
  }
}

std::vector<FrameHandle> QorQntHost::ChildFramesTopFirst() {
  std::vector<FrameHandle> out;
  if (m_frame == nullptr) return out;
  for (gui::MdiChild* child : m_frame->client->ChildrenTopFirst()) out.push_back(child);
  return out;
}

void QorQntHost::SetChildTitle(FrameHandle frame, const std::string& title) {
  if (gui::MdiChild* child = ChildOf(frame)) child->SetTitle(wxString::FromUTF8(title));
}

void QorQntHost::BringChildToTop(FrameHandle frame, bool restore) {
  if (gui::MdiChild* child = ChildOf(frame)) m_frame->client->Activate(child, restore);
}

bool QorQntHost::GetChildPlacement(FrameHandle frame, WindowPlacement& placement) {
  gui::MdiChild* child = ChildOf(frame);
  if (child == nullptr) return false;
  placement = ToRecord(child->GetPlacement());
  return true;
}

void QorQntHost::SetChildPlacement(FrameHandle frame, const WindowPlacement& placement) {
  if (gui::MdiChild* child = ChildOf(frame)) child->SetPlacement(FromRecord(placement));
}

void QorQntHost::ActivateNextChild() {
  if (m_frame != nullptr) m_frame->client->ActivateNext();
}
void QorQntHost::CascadeChildren() {
  if (m_frame != nullptr) m_frame->client->Cascade();
}
void QorQntHost::TileChildrenHorizontally() {
  if (m_frame != nullptr) m_frame->client->Tile(true);
}
void QorQntHost::ArrangeMinimisedChildren() {
  if (m_frame != nullptr) m_frame->client->ArrangeIcons();
}

// ---- IMainFrameHost

bool QorQntHost::GetFramePlacement(WindowPlacement& placement) {
  if (m_frame == nullptr) return false;
  const wxRect r = m_frame->GetRect();
  placement = WindowPlacement{};
  placement.show = m_frame->IsIconized() ? kShowMinimised
                   : m_frame->IsMaximized() ? kShowMaximised
                                            : kShowNormal;
  placement.normal = {r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1};
  return true;
}

void QorQntHost::SetFramePlacement(const WindowPlacement& placement) {
  if (m_frame == nullptr) return;
  const FrameRect& r = placement.normal;
  m_frame->SetSize(r.left, r.top, std::max(r.Width(), 200), std::max(r.Height(), 150));
  if (placement.show == kShowMaximised) m_frame->Maximize(true);
  if (placement.show == kShowMinimised) m_frame->Iconize(true);
  if (placement.show != kShowHide) m_frame->Show();
}

ScreenArea QorQntHost::Screen() {
  ScreenArea area;
  wxRect all;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetGeometry());
  if (!all.IsEmpty()) area.virtual_screen = {all.x, all.y, all.GetRight() + 1, all.GetBottom() + 1};
  return area;
}

void QorQntHost::MoveFrame(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (m_frame != nullptr) m_frame->SetSize(x, y, width, height);
}

bool QorQntHost::BarVisible(FrameBar bar) {
  if (m_frame == nullptr) return false;
  switch (bar) {
    case FrameBar::kTool:
    case FrameBar::kDebug:
    case FrameBar::kWindow:
      return m_frame->Tools()->IsShown();
    case FrameBar::kStatus:
      return m_frame->Status()->IsShown();
    default:
      return false;
  }
}

void QorQntHost::ShowBar(FrameBar bar, bool show) {
  if (m_frame == nullptr) return;
  if (bar == FrameBar::kStatus) {
    m_frame->Status()->Show(show);
  } else if (bar != FrameBar::kPfGuide) {
    m_frame->Tools()->Show(show);
  }
  m_frame->SendSizeEvent();
}

bool QorQntHost::MessageBox(const std::string& text, const std::string& caption,
                            MessageBoxKind kind) {
  long style = gui::kMbOk | gui::kMbIconInformation;
  if (kind == MessageBoxKind::kOkExclamation) style = gui::kMbOk | gui::kMbIconExclamation;
  if (kind == MessageBoxKind::kOkCancelQuestion) style = gui::kMbOkCancel | gui::kMbIconQuestion;
  return gui::ShowMessageBox(m_frame, text, caption, style) == gui::kIdOk;
}

void QorQntHost::DestroyMainFrame() {
  if (m_frame != nullptr) m_frame->Destroy();
}

bool QorQntHost::RaiseOtherWindow(platform::WindowHandle) {
  // Window managers refuse focus stealing: the raise is left to the other
  // program, which the caller messages next.
  return false;
}

// ---- IClipboard

bool QorQntHost::SetText(const std::string& text) {
  wxClipboardLocker lock;
  if (!lock) return false;
  return wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
}

std::optional<std::string> QorQntHost::GetText() {
  wxClipboardLocker lock;
  if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return std::nullopt;
  wxTextDataObject data;
  if (!wxTheClipboard->GetData(data)) return std::nullopt;
  return data.GetText().utf8_string();
}

// ---- gui::IShellClient

int QorQntHost::Idle(int count) {
  if (!m_app) return 0;
  m_app->DeliverPostedEvents();
  return m_app->OnIdle(count);
}

int QorQntHost::IdleWaitMs() {
  return m_app && m_app->IdleOnlyWaiting() ? m_app->IdleWaitMs() : 0;
}

void QorQntHost::Timer() {
  if (!m_app) return;
  m_app->BringFormToTop();
  if (m_app->m_pIo) m_app->m_pIo->UpdateRunState();
  UpdateStatePanes();
}

bool QorQntHost::FilterInput(gui::InputKind kind, int key) {
  if (!m_app) return false;
  InputKind k = InputKind::kOther;
  switch (kind) {
    case gui::InputKind::kKeyDown: k = InputKind::kKeyDown; break;
    case gui::InputKind::kKeyUp: k = InputKind::kKeyUp; break;
    case gui::InputKind::kMouseMove: k = InputKind::kMouseMove; break;
    case gui::InputKind::kButtonDown: k = InputKind::kButtonDown; break;
    case gui::InputKind::kButtonUp: k = InputKind::kButtonUp; break;
    case gui::InputKind::kWheel: k = InputKind::kWheel; break;
    case gui::InputKind::kDoubleClick: k = InputKind::kDoubleClick; break;
    default: break;
  }
  return m_app->PreTranslateInput(k, key == WXK_ESCAPE ? kKeyEscape : key);
}

}  // namespace qorqnt
