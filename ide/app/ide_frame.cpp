// The main frame's construction and windows, its start (settings, chip
// database, window endpoint, build console), the build console and the search
// pane as the event loop and the work timer drive them, and the frame's
// placement (pulled back onto the screen by gui/frame_placement) and close.
// The project and its tree are in ide_frame_project.cpp, the commands in
// ide_frame_commands.cpp.
//
// Keys typed into the build console go to the running build's standard input
// (Enter as a line end); they show only if the build echoes them. A double
// click on a "file:line:" line of the console opens the editor there.
#include "ide/app/ide_frame.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <thread>

#include "gui/common_dialogs.h"
#include "gui/frame_placement.h"
#include "gui/key_state.h"
#include "gui/menu_builder.h"
#include "gui/screen_placement.h"
#include "ide/app/search_results.h"
#include "ide/app/wx_utf8.h"
#include "ide/core/ide_models.h"
#include "ide/core/ide_resources.h"
#include "ide/core/build_commands.h"
#include "ide/core/ide_paths.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/user_folders.h"
#include "platform/window_message.h"

namespace ideapp {

using enum ide::CommandId;
using enum ide::StringId;
using ide::Text;

namespace {

constexpr int kTickMs = 100;
// The longest one pass of the event loop spends on bringing the console's
// window up to date; the rest follows in the next idle passes.
constexpr std::chrono::milliseconds kConsoleBudget{15};
// Likewise for the search in project files: files are searched for this
// long in each pass while a search runs (a text's search threads are
// waited for this long), and its results shown at once.
constexpr std::chrono::milliseconds kSearchBudget{20};
// A text is searched for by threads of the search's own, one for every two
// processors, up to four: a pass only takes what they found.
unsigned SearchWorkers() {
  return std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
}
// While either is behind, a timer of this period runs them as well: the
// toolkit lays out new text in idle work of its own that comes before the
// program's idle passes, and a timer comes before that.
constexpr int kWorkTickMs = 25;
constexpr int kWorkTimerId = 9001;
constexpr int kSettleTimerId = 9002;

// What a typed key sends to a build's input: its character as UTF-8, Enter
// as a line end, Backspace, Tab, Escape and the Ctrl letters as their
// control codes; nothing for the keys that move about the text.
std::optional<std::string> TypedBytes(int code, wxChar unicode) {
  switch (code) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return std::string("\n");
    case WXK_BACK: return std::string("\b");
    case WXK_TAB: return std::string("\t");
    case WXK_ESCAPE: return std::string("\x1b");
    default: break;
  }
  if (code > 0 && code < 32) return std::string(1, static_cast<char>(code));
  if (unicode == WXK_NONE || unicode < 32) return std::nullopt;
  return wxString(unicode).utf8_string();
}

// The character of an X key symbol: Latin-1 symbols are their own code
// points and Unicode symbols carry theirs below 0x01000000; others have none.
wxChar SymbolCharacter(uint32_t symbol) {
  if ((symbol >= 0x20 && symbol <= 0x7e) || (symbol >= 0xa0 && symbol <= 0xff))
    return static_cast<wxChar>(symbol);
  if ((symbol & 0xff000000u) == 0x01000000u) return static_cast<wxChar>(symbol & 0x00ffffffu);
  return WXK_NONE;
}

// Small pictures for the tree: a coloured tile with a letter per item type.
wxImageList* MakeImages() {
  auto* list = new wxImageList(16, 16, true, 21);
  for (int type = 0; type <= 20; ++type) {
    wxBitmap bmp(16, 16);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxColour c(128, 128, 128);
    const char* letter = "";
    switch (type) {
      case 1: c = wxColour(0, 110, 200), letter = "S"; break;
      case 2: c = wxColour(0, 140, 70), letter = "C"; break;
      case 3: c = wxColour(0, 120, 120), letter = "+"; break;
      case 4: c = wxColour(120, 90, 40), letter = "O"; break;
      case 5: c = wxColour(140, 60, 140), letter = "L"; break;
      case 6: c = wxColour(200, 120, 0), letter = "P"; break;
      case 7: c = wxColour(200, 60, 60), letter = "G"; break;
      case 8: c = wxColour(90, 90, 160), letter = "K"; break;
      case 9:
      case 10: c = wxColour(150, 150, 150), letter = "i"; break;
      case 17:
      case 18: c = wxColour(220, 180, 60), letter = ""; break;
      case 19: c = wxColour(60, 60, 60), letter = "Q"; break;
      default: break;
    }
    dc.SetPen(wxPen(c.ChangeLightness(70)));
    dc.SetBrush(wxBrush(c));
    if (type == 17 || type == 18) {
      dc.DrawRectangle(1, 4, 14, 10);
      dc.DrawRectangle(1, 2, 6, 3);
    } else {
      dc.DrawRoundedRectangle(1, 1, 14, 14, 2);
    }
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFontInfo(7).Bold());
    const wxSize ext = dc.GetTextExtent(letter);
    dc.DrawText(letter, (16 - ext.x) / 2, (16 - ext.y) / 2);
    dc.SelectObject(wxNullBitmap);
    list->Add(bmp);
  }
  return list;
}

}  // namespace

class TreeDropTarget : public wxFileDropTarget {
 public:
  explicit TreeDropTarget(IdeFrame& frame) : frame_(frame) {}
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override {
    std::vector<std::string> files;
    for (const wxString& n : names) files.push_back(Utf8(n));
    frame_.DropFiles(x, y, files);
    return true;
  }

 private:
  IdeFrame& frame_;
};

IdeFrame::IdeFrame(const StartOptions& options)
    : wxFrame(nullptr, wxID_ANY, gui::ToWx(Text(kStrAppTitle)), wxDefaultPosition,
              wxSize(980, 700)),
      options_(options),
      tick_(this),
      work_tick_(this, kWorkTimerId),
      settle_timer_(this, kSettleTimerId) {
  search_.SetWorkers(SearchWorkers());
  BuildWindows();
  Bind(wxEVT_MENU, &IdeFrame::OnCommandEvent, this);
  Bind(wxEVT_BUTTON, &IdeFrame::OnCommandEvent, this);
  Bind(wxEVT_UPDATE_UI, &IdeFrame::OnUpdateUi, this);
  Bind(wxEVT_CLOSE_WINDOW, &IdeFrame::OnClose, this);
  Bind(wxEVT_IDLE, &IdeFrame::OnIdle, this);
  Bind(wxEVT_TIMER, &IdeFrame::OnTick, this);
  // The rectangle the placement record keeps is the one the frame has when
  // it is neither maximised nor minimised.
  auto remember = [this](wxEvent& e) {
    e.Skip();
    if (!IsShown() || IsIconized()) return;
    // While a restored placement is being applied the frame passes through
    // the sizes the toolkit gives it while mapping it: they are not the
    // user's. It is maximised only once it has its own size, since the
    // window manager gives a maximised frame back, when it is restored, the
    // size it had when it was maximised.
    if (restored_place_) return;
    if (settling_size_) {
      if (GetSize() != *settling_size_) return;
      EndSettling();
      return;
    }
    if (!IsMaximized()) normal_rect_ = GetRect();
  };
  Bind(wxEVT_SIZE, [remember](wxSizeEvent& e) { remember(e); });
  Bind(wxEVT_MOVE, [remember](wxMoveEvent& e) { remember(e); });
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    e.Skip();
    if (e.IsShown() && restored_place_) CallAfter([this] { ApplyRestoredPlace(); });
  });
}

IdeFrame::~IdeFrame() {
  gui::WatchLockKeys(nullptr);
  tick_.Stop();
  work_tick_.Stop();
  settle_timer_.Stop();
  endpoint_.reset();
  commands_.reset();
  console_.reset();
}

void IdeFrame::BuildWindows() {
  SetMenuBar(gui::BuildMenuBar(ide::MainMenu(), gui::CurrentLanguage()));
  SetAcceleratorTable(gui::BuildAccelerators(ide::Accelerators()));
  wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS | wxTB_FLAT);
  gui::AddTools(bar, ide::ToolBar(), gui::CurrentLanguage());
  bar->Realize();
  CreateStatusBar(3);
  const int widths[] = {-1, 60, 60};
  SetStatusWidths(3, widths);
  ShowLockKeys();
  gui::WatchLockKeys([this] { CallAfter([this] { ShowLockKeys(); }); });

  outer_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxSP_LIVE_UPDATE | wxSP_3D);
  tree_ = new wxTreeCtrl(outer_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN);
  tree_->AssignImageList(MakeImages());
  tree_->SetDropTarget(new TreeDropTarget(*this));
  inner_ = new wxSplitterWindow(outer_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxSP_LIVE_UPDATE | wxSP_3D);
  auto* searchPane = new wxPanel(inner_);
  auto* consolePane = new wxPanel(inner_);
  BuildSearchPane(searchPane);
  BuildConsolePane(consolePane);
  inner_->SplitHorizontally(searchPane, consolePane, 220);
  inner_->SetMinimumPaneSize(60);
  outer_->SplitVertically(tree_, inner_, 240);
  outer_->SetMinimumPaneSize(60);

  tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent&) { RunCommand(kCmdEditFile); });
  tree_->Bind(wxEVT_TREE_ITEM_MENU, &IdeFrame::OnTreeMenu, this);
  tree_->Bind(wxEVT_TREE_BEGIN_DRAG, &IdeFrame::OnTreeBeginDrag, this);
  tree_->Bind(wxEVT_TREE_END_DRAG, &IdeFrame::OnTreeEndDrag, this);
  tree_->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
    int flags = 0;
    const wxTreeItemId id = tree_->HitTest(e.GetPosition(), flags);
    if (id.IsOk()) tree_->SelectItem(id);
    e.Skip();
  });
}

void IdeFrame::BuildSearchPane(wxWindow* parent) {
  parent->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* button = new wxButton(parent, gui::ToolkitId(kCmdSearch), gui::ToWx(Text(kStrSearch)),
                              wxDefaultPosition, wxSize(100, -1));
  nocase_ = new wxCheckBox(parent, 902, gui::ToWx(Text(kStrIgnoreCase)));
  row->Add(button, 0, wxRIGHT, 10);
  row->Add(nocase_, 0, wxALIGN_CENTER_VERTICAL);
  top->Add(row, 0, wxALL, 2);
  combo_ = new wxComboBox(parent, 903, "", wxDefaultPosition, wxDefaultSize, 0, nullptr,
                          wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
  top->Add(combo_, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
  wxFont mono(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).FaceName(gui::ToWx(Text(kStrFontFace))));
  results_ = new SearchResults(parent, 905, mono);
  results_->ShowText(Text(kStrSearchPrompt));
  top->Add(results_, 1, wxEXPAND | wxALL, 2);
  parent->SetSizer(top);
  combo_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnSearch(); });
  results_->OnDoubleClick([this](long row) { CallAfter([this, row] { SearchDoubleClick(row); }); });
}

void IdeFrame::BuildConsolePane(wxWindow* parent) {
  parent->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(parent, wxID_ANY, gui::ToWx(Text(kStrBuildOutput))), 0, wxALL, 3);
  console_view_ = new wxTextCtrl(parent, 904, "", wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL |
                                     wxTE_DONTWRAP | wxTE_NOHIDESEL);
  wxFont mono(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).FaceName(gui::ToWx(Text(kStrFontFace))));
  console_view_->SetFont(mono);
  console_view_->SetDefaultStyle(wxTextAttr(wxColour(0, 0, 0)));
  top->Add(console_view_, 1, wxEXPAND);
  parent->SetSizer(top);
  console_view_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
    long pos = 0;
    if (console_view_->HitTest(e.GetPosition(), &pos) != wxTE_HT_UNKNOWN) {
      long x = 0, y = 0;
      if (console_view_->PositionToXY(pos, &x, &y)) CallAfter([this, y] { ConsoleDoubleClick(y); });
    }
  });
  // Typed characters go to the running child's input and are not shown
  // (the child echoes them if it wants); the console has no input line of
  // its own. Keys that move about the text keep doing so.
  // A read-only text control gets no character events for printable keys
  // from the toolkit, so those are taken at key down, from the key's symbol
  // with the shift state applied; keys with Ctrl or Alt go on to the
  // accelerators and, when no accelerator takes them, arrive as characters.
  console_view_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.ControlDown() || e.AltDown() || e.MetaDown()) {
      e.Skip();
      return;
    }
    const std::optional<std::string> bytes = TypedBytes(e.GetKeyCode(), SymbolCharacter(e.GetRawKeyCode()));
    if (!bytes) {
      e.Skip();
      return;
    }
    if (console_) console_->SendInput(*bytes);
  });
  console_view_->Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
    // Alt with a letter no accelerator took opens the menu it underlines.
    if (e.AltDown() || e.MetaDown()) {
      e.Skip();
      return;
    }
    const std::optional<std::string> bytes = TypedBytes(e.GetKeyCode(), e.GetUnicodeKey());
    if (!bytes) {
      e.Skip();
      return;
    }
    if (console_) console_->SendInput(*bytes);
  });
}

bool IdeFrame::Start() {
  // The programs it starts and steers find each other in the runtime
  // folder: without a safe one the IDE does not start.
  const std::string runtime = gui::SessionFolderOrExplain("IdeQnts");
  if (runtime.empty()) return false;
  // The INI file is the IDE's own, shared with the launcher and the
  // debugger it starts.
  const std::string program = ide::NormalisePath(options_.program_path);
  const std::string ini = ide::ChooseIniPath(program, platform::ConfigFolder());
  platform::SetEnv(ide::kIniPathVariable, ini);
  settings_ = ide::ReadIdeSettings(ini, ide::GetFolderOf(program));
  auto message = [this](const std::string& text) { Message(text); };
  if (!ide::LoadChipList(chips_, settings_.db_folder, message)) return false;
  // A shared installation its user cannot write goes on with the headers it
  // has; the user is told once when they do not match the chip database.
  std::string stale;
  if (!ide::WriteChipHeaders(platform::JoinPath(settings_.tool_folder, "KiwanInc"), chips_,
                             [&stale](const std::string& text) { stale += text + "\n"; }))
    Message(stale + Text(kStrHeadersStale));

  ide::IdeContext context;
  context.chips = &chips_;
  context.tool_folder = settings_.tool_folder;
  context.include_path = settings_.include_path;
  context.message = message;
  context.hint = [this](uint32_t hint) { OnHint(hint); };
  doc_ = std::make_unique<ide::CIdeDoc>(context);
  patterns_ = std::make_unique<ide::BuildOutputPatterns>();
  view_ = std::make_unique<ConsoleView>(console_view_, *patterns_);

  // The window endpoint first: its handle goes into the environment every
  // program started from here inherits.
  std::string error;
  desktop_ = std::make_unique<platform::Desktop>(runtime);
  endpoint_ = desktop_->CreateEndpoint(
      kIdeWindowClass, Utf8(GetTitle()), loop_,
      [this](const platform::WindowMessage& m) { return OnWindowMessage(m); }, &error);
  if (endpoint_) platform::SetEnv(kIdeHandleVariable, platform::FormatWindowHandle(endpoint_->Handle()));

  ide::BuildConsole::Host host;
  host.on_text = [this] { text_pending_ = true; };
  host.on_result = [this](ide::ConsoleOutcome outcome, int command) {
    CallAfter([this, outcome, command] { OnConsoleResult(outcome, command); });
  };
  host.message = message;
  console_ = std::make_unique<ide::BuildConsole>(host, ChildEnv(), runtime);

  MakeSteering();
  MakeCommands();

  bool nocase = false;
  const std::vector<std::string> history = ide::ReadSearchHistory(settings_.ini_path, &nocase);
  for (const std::string& h : history)
    if (!h.empty()) combo_->Append(gui::ToWx(h));
  nocase_->SetValue(nocase);

  recent_.ReadList(platform::UserStore::AtFile(settings_.ini_path));
  ShowRecentProjects();

  batch_ = std::make_unique<ide::BatchIdle>(options_.command);
  UpdateTitle();
  tick_.Start(kTickMs);
  started_ = true;
  return true;
}

void IdeFrame::MakeSteering() {
  ide::ProgramSteering::Host steer;
  steer.message = [this](const std::string& t) { Message(t); };
  steer.ask = [this](const std::string& text, bool with_cancel) {
    const int a = Ask(text, with_cancel);
    return a == wxYES ? ide::Answer::kYes : a == wxNO ? ide::Answer::kNo : ide::Answer::kCancel;
  };
  steer.beep = [] { wxBell(); };
  steering_ = std::make_unique<ide::ProgramSteering>(settings_, desktop_.get(), ChildEnv(), steer);
}

std::vector<std::string> IdeFrame::ChildEnv() const {
  return ide::ChildEnvironment(platform::EnvironmentBlock(), settings_);
}

int64_t IdeFrame::OnWindowMessage(const platform::WindowMessage& m) {
  if (m.message == platform::kWmCommand) {
    const int id = static_cast<int>(m.wparam & 0xFFFF);
    CallAfter([this, id] { RunCommand(id); });
  }
  return 0;
}

// ---------------------------------------------------------------- console

void IdeFrame::OnTick(wxTimerEvent& event) {
  if (event.GetId() == kSettleTimerId) {
    EndSettling();
    return;
  }
  if (event.GetId() == kWorkTimerId) {
    if (console_behind_) RefreshConsole();
    StepSearch();
    if (!console_behind_ && search_.Done()) work_tick_.Stop();
    return;
  }
  if (text_pending_.exchange(false)) RefreshConsole();
  if (commands_) commands_->Tick();
  StepSearch();
}

void IdeFrame::KeepWorking() {
  if (!closing_ && (console_behind_ || !search_.Done()) && !work_tick_.IsRunning())
    work_tick_.Start(kWorkTickMs);
}

void IdeFrame::RefreshConsole() {
  console_behind_ = console_ && view_ && view_->CatchUp(*console_, kConsoleBudget);
  KeepWorking();
}

void IdeFrame::ShowStatus(const std::string& text) {
  const wxString shown = gui::ToWx(text);
  SetStatusText(shown);
  // A menu's or a tool's help, shown meanwhile, gives back the text it found
  // when it ends: that is this text now, not an older one (a Stop Build press
  // made before the pointer came onto the button, say). An empty text is
  // kept as the toolkit keeps it, as one NUL.
  if (!m_oldStatusText.empty()) m_oldStatusText = shown.empty() ? wxString(wxUniChar(0)) : shown;
}

void IdeFrame::OnConsoleResult(ide::ConsoleOutcome outcome, int command) {
  text_pending_ = false;
  ShowStatus("");
  RefreshConsole();
  if (outcome == ide::ConsoleOutcome::kError) wxBell();
  if (command != 0) RunCommand(command);
}

void IdeFrame::ConsoleDoubleClick(long line) {
  const std::string text = Utf8(console_view_->GetLineText(line)).substr(0, 1000);
  const std::string folder = doc_->m_bOpen ? doc_->m_strDirectory : "";
  ide::EnterProjectFolder(*doc_);
  if (std::optional<ide::BuildOutputPatterns::Position> pos = ide::JumpTarget(*patterns_, text, folder))
    steering_->OpenSourceFile(pos->file, static_cast<int>(pos->line), false,
                              wxGetKeyState(WXK_CONTROL), wxGetKeyState(WXK_SHIFT));
}

std::string IdeFrame::ConsoleText() const { return console_ ? console_->Text() : ""; }
std::string IdeFrame::ConsoleViewText() const { return Utf8(console_view_->GetValue()); }

// ---------------------------------------------------------------- search

void IdeFrame::OnSearch() {
  std::vector<std::string> history;
  for (unsigned i = 0; i < combo_->GetCount(); ++i) history.push_back(Utf8(combo_->GetString(i)));
  const std::string text = Utf8(combo_->GetValue());
  if (!text.empty()) {
    ide::AddToSearchHistory(history, text);
    combo_->Clear();
    for (const std::string& h : history) combo_->Append(gui::ToWx(h));
    combo_->ChangeValue(gui::ToWx(text));
    combo_->SetInsertionPointEnd();
  }
  // Without a project the list of files is empty: the results window is
  // emptied and nothing comes (no file, so no completion line either).
  std::vector<std::string> files;
  if (!text.empty() && doc_->m_bOpen) files = doc_->CollectProjectFiles();
  search_.StartSearch(text, files, nocase_->GetValue());
  KeepWorking();
  if (!text.empty()) {
    results_->Clear();
    shown_results_ = 0;
  }
}

void IdeFrame::StepSearch() {
  if (search_.Done()) return;
  search_.Step(kSearchBudget);
  const std::vector<std::string>& r = search_.Results();
  if (shown_results_ == r.size()) return;
  results_->Append(r, shown_results_);
  shown_results_ = r.size();
}

void IdeFrame::SearchDoubleClick(long line) {
  const std::optional<std::string> row = results_->Row(line);
  if (!row) return;
  if (std::optional<std::pair<std::string, int>> hit = ide::ParseSearchResult(row->substr(0, 1000)))
    steering_->OpenSourceFile(hit->first, hit->second, false, wxGetKeyState(WXK_CONTROL),
                              wxGetKeyState(WXK_SHIFT));
}

void IdeFrame::PasteSearchText() {
  // The debugger's FINDTEXT left the text on the clipboard: it replaces the
  // box's text, and no search starts.
  wxString text;
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
      text = data.GetText();
    wxTheClipboard->Close();
  }
  combo_->ChangeValue(text);
  combo_->SetFocus();
  combo_->SetInsertionPointEnd();
  Raise();
}

std::string IdeFrame::SearchBoxText() const { return Utf8(combo_->GetValue()); }
void IdeFrame::SetSearchBoxText(const std::string& text) { combo_->SetValue(gui::ToWx(text)); }
std::string IdeFrame::SearchResultsText() const { return results_->Text(); }

// ---------------------------------------------------------------- frame

// The status bar's CAP and NUM panes show the lock keys that are on.
void IdeFrame::ShowLockKeys() {
  wxStatusBar* status = GetStatusBar();
  if (status == nullptr) return;
  const std::pair<int, wxString> panes[] = {{1, gui::CapsLockOn() ? "CAP" : ""},
                                            {2, gui::NumLockOn() ? "NUM" : ""}};
  for (const auto& [pane, text] : panes)
    if (status->GetStatusText(pane) != text) status->SetStatusText(text, pane);
}

void IdeFrame::OnIdle(wxIdleEvent& event) {
  if (console_behind_) {
    RefreshConsole();
    if (console_behind_) event.RequestMore();
  }
  if (!search_.Done()) {
    StepSearch();
    if (!search_.Done()) event.RequestMore();
  }
  if (!started_ || !batch_ || !batch_->Pending()) return;
  if (std::optional<int> command = batch_->OnIdle(idle_count_++)) {
    CallAfter([this, id = *command] { RunCommand(id); });
    return;
  }
  event.RequestMore();
}

bool IdeFrame::RestorePlacement() {
  const std::optional<platform::FramePlacement> record =
      platform::FramePlacement::Decode(ide::ReadProfileHex(settings_.ini_path, "FrameStatus", 44));
  if (!record) return false;
  const gui::Rect r = gui::RestoredFrameRect(record->normal, {320, 240});
  // Placed now, and again (with the maximised state) once the frame is on
  // the screen: see ApplyRestoredPlace.
  SetSize(r.x, r.y, r.w, r.h);
  normal_rect_ = wxRect(r.x, r.y, r.w, r.h);
  restored_place_ = normal_rect_;
  restore_maximised_ = record->show == platform::kShowMaximised;
  if (std::optional<std::pair<int, int>> panes =
          ide::DecodePanes(ide::ReadProfileHex(settings_.ini_path, "PaneStatus", 8))) {
    outer_->SetSashPosition(std::max(panes->first, 60));
    inner_->SetSashPosition(std::max(panes->second, 60));
  }
  return true;
}

void IdeFrame::ApplyRestoredPlace() {
  if (!restored_place_) return;
  const wxRect r = *restored_place_;
  restored_place_.reset();
  gui::MoveShownFrame(*this, r.x, r.y);
  normal_rect_ = r;
  settling_size_ = r.GetSize();
  // Should the window manager give it another size, the frame settles all
  // the same.
  settle_timer_.StartOnce(2000);
}

void IdeFrame::EndSettling() {
  settle_timer_.Stop();
  if (!settling_size_) return;
  settling_size_.reset();
  if (restore_maximised_) {
    restore_maximised_ = false;
    CallAfter([this] { Maximize(); });
  }
}

void IdeFrame::SavePlacement() {
  platform::FramePlacement record;
  record.show = IsMaximized() ? platform::kShowMaximised : platform::kShowPlain;
  const wxRect r = IsMaximized() || IsIconized() ? normal_rect_ : GetRect();
  record.normal = {r.x, r.y, r.x + r.width, r.y + r.height};
  const auto bytes = record.Encode();
  ide::WriteProfileHex(settings_.ini_path, "FrameStatus",
                       std::vector<unsigned char>(bytes.begin(), bytes.end()));
  ide::WriteProfileHex(settings_.ini_path, "PaneStatus",
                       ide::EncodePanes(outer_->GetSashPosition(), inner_->GetSashPosition()));
}

void IdeFrame::OnClose(wxCloseEvent& event) {
  if (started_) {
    if (event.CanVeto() && !commands_->SaveModified()) {
      event.Veto();
      return;
    }
    closing_ = true;
    SavePlacement();
    std::vector<std::string> history;
    for (unsigned i = 0; i < combo_->GetCount(); ++i) history.push_back(Utf8(combo_->GetString(i)));
    ide::WriteSearchHistory(settings_.ini_path, history, nocase_->GetValue());
    commands_->CloseEditorsAndOfferStop();
    tick_.Stop();
    work_tick_.Stop();
    settle_timer_.Stop();
    endpoint_.reset();
    commands_.reset();
    console_.reset();  // stops a running build and its reader
  }
  Destroy();
}

}  // namespace ideapp
