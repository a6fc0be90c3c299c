#include "ide/app/ide_frame.h"

#include <sys/stat.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <set>

#include "gui/common_dialogs.h"
#include "gui/frame_placement.h"
#include "gui/screen_placement.h"
#include "gui/menu_builder.h"
#include "ide/app/ide_dialogs.h"
#include "ide/app/ide_models.h"
#include "ide/app/ide_resources.h"
#include "ide/core/build_commands.h"
#include "ide/core/ide_paths.h"
#include "ide/core/include_scanner.h"
#include "ide/core/makefile.h"
#include "ide/core/new_project.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/strformat.h"
#include "platform/user_folders.h"
#include "platform/window_message.h"

namespace ideapp {
namespace {

constexpr int kTickMs = 100;
// The longest one pass of the event loop spends on bringing the console's
// window up to date; the rest follows in the next idle passes.
constexpr std::chrono::milliseconds kConsoleBudget{15};
// Likewise for the search in project files: files are searched for this
// long in each pass while a search runs, and its results shown at once.
constexpr std::chrono::milliseconds kSearchBudget{20};
// While either is behind, a timer of this period runs them as well: the
// toolkit lays out new text in idle work of its own that comes before the
// program's idle passes, and a timer comes before that.
constexpr int kWorkTickMs = 25;
constexpr int kWorkTimerId = 9001;
constexpr int kRefreshTicks = 1;

std::string Utf8(const wxString& s) { return s.utf8_string(); }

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

class KeyData : public wxTreeItemData {
 public:
  explicit KeyData(uint32_t key) : key(key) {}
  uint32_t key;
};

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
      work_tick_(this, kWorkTimerId) {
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
    if (!IsMaximized() && !IsIconized() && IsShown()) normal_rect_ = GetRect();
    e.Skip();
  };
  Bind(wxEVT_SIZE, [remember](wxSizeEvent& e) { remember(e); });
  Bind(wxEVT_MOVE, [remember](wxMoveEvent& e) { remember(e); });
}

IdeFrame::~IdeFrame() {
  tick_.Stop();
  work_tick_.Stop();
  endpoint_.reset();
  console_.reset();
}

void IdeFrame::BuildWindows() {
  SetMenuBar(gui::BuildMenuBar(MainMenu(), gui::CurrentLanguage()));
  SetAcceleratorTable(gui::BuildAccelerators(Accelerators()));
  wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS | wxTB_FLAT);
  gui::AddTools(bar, ToolBar(), gui::CurrentLanguage());
  bar->Realize();
  CreateStatusBar(3);
  const int widths[] = {-1, 60, 60};
  SetStatusWidths(3, widths);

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
  results_ = new wxTextCtrl(parent, 905, gui::ToWx(Text(kStrSearchPrompt)), wxDefaultPosition,
                            wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL | wxTE_DONTWRAP);
  results_->SetFont(mono);
  top->Add(results_, 1, wxEXPAND | wxALL, 2);
  parent->SetSizer(top);
  combo_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnSearch(); });
  results_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
    long pos = 0;
    if (results_->HitTest(e.GetPosition(), &pos) != wxTE_HT_UNKNOWN) {
      long x = 0, y = 0;
      if (results_->PositionToXY(pos, &x, &y)) CallAfter([this, y] { SearchDoubleClick(y); });
    }
  });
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
  const std::string runtime = gui::RuntimeFolderOrExplain("IdeQnts");
  if (runtime.empty()) return false;
  // The INI file is the IDE's own, shared with the launcher and the
  // debugger it starts.
  const std::string program = ide::NormalisePath(options_.program_path);
  const std::string ini = ide::ChooseIniPath(program, platform::ConfigFolder());
  platform::SetEnv("QTMZ71_INI_PATH", ini);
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

// ---------------------------------------------------------------- project

void IdeFrame::UpdateTitle() {
  title_ = doc_ && doc_->m_bOpen ? doc_->m_strProjectName : Text(kStrUntitled);
  SetTitle(gui::ToWx(title_ + " - " + Text(kStrAppTitle)));
  if (endpoint_) endpoint_->SetTitle(Utf8(GetTitle()));
}

void IdeFrame::EnterProjectFolder() {
  if (doc_->m_bOpen && ::chdir(doc_->m_strDirectory.c_str()) != 0) {
    // The folder is gone; paths stay full, so nothing depends on it.
  }
}

void IdeFrame::CloseEditorsAndOfferStop() {
  // The editors go first; then the user may stop the debugger, whose answer
  // does not hold the project back.
  steering_->CloseAllEditors();
  steering_->StopOwnDebugger(1);
}

bool IdeFrame::SaveModified() {
  if (!doc_->m_bOpen || !doc_->m_bModified) return true;
  const int a = Ask("Save changes to " + doc_->m_strProjectName + "?", true);
  if (a == wxCANCEL) return false;
  if (a == wxYES) return doc_->SaveProject(doc_->ProjectFilePath());
  return true;
}

void IdeFrame::RememberProject(const std::string& path) {
  recent_.Add(path);
  platform::UserStore store = platform::UserStore::AtFile(settings_.ini_path);
  recent_.WriteList(store);
  ShowRecentProjects();
}

void IdeFrame::ShowRecentProjects() {
  wxMenu* file = GetMenuBar() ? GetMenuBar()->GetMenu(0) : nullptr;
  if (!file) return;
  if (recent_separator_) {
    file->Destroy(recent_separator_);
    recent_separator_ = nullptr;
  }
  // Between the project commands and Exit, with a line of their own.
  gui::ShowRecentFiles(file, kCmdRecentFile1, recent_.Size(), recent_.Entries(), 1);
  if (!recent_.Entries().empty())
    recent_separator_ = file->InsertSeparator(file->GetMenuItemCount() - 1);
}

void IdeFrame::OpenRecentProject(size_t index) {
  if (index >= recent_.Entries().size()) return;
  const std::string path = recent_.Entries()[index];
  if (!ide::IsExistingFile(path)) {
    // A project that is gone leaves the list, as one that cannot be read.
    Message(Text(kStrRecentGone) + "\n" + path);
    recent_.Remove(index);
    platform::UserStore store = platform::UserStore::AtFile(settings_.ini_path);
    recent_.WriteList(store);
    ShowRecentProjects();
    return;
  }
  OpenProjectFile(path);
}

bool IdeFrame::OpenProjectFile(const std::string& path) {
  const std::string full = ide::NormalisePath(path);
  if (!SaveModified()) return false;
  CloseEditorsAndOfferStop();
  if (!doc_->OpenProject(full)) return false;
  if (!doc_->m_bOpen) {
    // An empty project file: a new project of that name in that folder,
    // asked for once the frame is up.
    CallAfter([this, full] { NewProject(full); });
    return true;
  }
  platform::IniWriteString(settings_.ini_path, ide::kIdeSection, "PROJECT_DIRECTORY",
                           ide::NormalisePath(ide::GetParentPath(doc_->m_strDirectory)));
  EnterProjectFolder();
  UpdateTitle();
  OnHint(ide::kHintReplaced);
  RememberProject(full);
  return true;
}

void IdeFrame::OnHint(uint32_t hint) {
  if (hint == ide::kHintReplaced) {
    if (view_) view_->Clear();
    if (console_) console_->Clear();
    results_->Clear();
    shown_results_ = 0;
  }
  UpdateTitle();
  RebuildTree(hint == ide::kHintReplaced ? 0 : hint);
}

void IdeFrame::RebuildTree(uint32_t hint) {
  std::set<std::string> expanded;
  std::vector<wxTreeItemId> stack;
  if (tree_->GetRootItem().IsOk()) stack.push_back(tree_->GetRootItem());
  while (!stack.empty()) {
    const wxTreeItemId id = stack.back();
    stack.pop_back();
    auto* data = static_cast<KeyData*>(tree_->GetItemData(id));
    const int type = data ? ide::ItemKeyType(data->key) : 0;
    if (type >= 1 && type <= 5 && tree_->ItemHasChildren(id) && tree_->IsExpanded(id))
      expanded.insert(Utf8(tree_->GetItemText(id)));
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree_->GetFirstChild(id, cookie); c.IsOk(); c = tree_->GetNextChild(id, cookie))
      stack.push_back(c);
  }
  tree_->DeleteAllItems();
  const std::vector<TreeRow> rows = BuildTreeRows(*doc_, title_);
  std::vector<wxTreeItemId> ids;
  wxTreeItemId select;
  for (const TreeRow& r : rows) {
    wxTreeItemId id = r.parent < 0
                          ? tree_->AddRoot(gui::ToWx(r.text), r.image, r.image, new KeyData(r.key))
                          : tree_->AppendItem(ids[r.parent], gui::ToWx(r.text), r.image, r.image,
                                              new KeyData(r.key));
    ids.push_back(id);
    if (hint != 0 && r.key == hint) select = id;
  }
  for (size_t i = ids.size(); i-- > 0;) {
    const int type = rows[i].image;
    if ((type == kItemSourceFolder || type == kItemCfgFolder || type == kItemRoot) ||
        (type >= 1 && type <= 5 && expanded.count(rows[i].text)))
      if (tree_->ItemHasChildren(ids[i])) tree_->Expand(ids[i]);
  }
  if (select.IsOk()) tree_->SelectItem(select);
}

uint32_t IdeFrame::SelectedKey() const {
  const wxTreeItemId id = tree_->GetSelection();
  if (!id.IsOk()) return ide::ItemKey(kItemNone, 0, 0);
  auto* data = static_cast<KeyData*>(tree_->GetItemData(id));
  return data ? data->key : ide::ItemKey(kItemNone, 0, 0);
}

bool IdeFrame::SelectTreeText(const std::string& text) {
  std::vector<wxTreeItemId> stack;
  if (tree_->GetRootItem().IsOk()) stack.push_back(tree_->GetRootItem());
  while (!stack.empty()) {
    const wxTreeItemId id = stack.back();
    stack.pop_back();
    if (Utf8(tree_->GetItemText(id)) == text) {
      tree_->SelectItem(id);
      return true;
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree_->GetFirstChild(id, cookie); c.IsOk(); c = tree_->GetNextChild(id, cookie))
      stack.push_back(c);
  }
  return false;
}

std::vector<std::string> IdeFrame::TreeTexts() const {
  std::vector<std::string> out;
  std::function<void(wxTreeItemId, int)> walk = [&](wxTreeItemId id, int depth) {
    out.push_back(std::string(depth * 2, ' ') + (tree_->IsExpanded(id) ? "+" : "") +
                  Utf8(tree_->GetItemText(id)));
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree_->GetFirstChild(id, cookie); c.IsOk(); c = tree_->GetNextChild(id, cookie))
      walk(c, depth + 1);
  };
  if (tree_->GetRootItem().IsOk()) walk(tree_->GetRootItem(), 0);
  return out;
}

ide::CSrcInfo* IdeFrame::SelectedEntry(std::string* path) {
  const uint32_t key = SelectedKey();
  const int type = ide::ItemKeyType(key);
  const int pos = ide::ItemKeyPosition(key);
  const int inc = ide::ItemKeyInclude(key);
  ide::CSrcInfo* entry = nullptr;
  std::string p;
  if (type >= 1 && type <= 5) {
    entry = doc_->GetEntry(pos);
    if (entry) p = entry->m_strPath;
  } else if (type == ide::kTypeCfg) {
    entry = &doc_->m_cfgEntry;
    p = entry->m_strPath;
  } else if (type == ide::kTypeAsmInclude || type == ide::kTypeCInclude) {
    entry = pos == ide::kPosCfg ? &doc_->m_cfgEntry : doc_->GetEntry(pos);
    if (entry && inc >= 0 && inc < static_cast<int>(entry->m_includes.size())) p = entry->m_includes[inc];
  } else if (type == ide::kTypeOption) {
    p = doc_->m_strOptFile;
  } else if (type == ide::kTypeCrd) {
    p = doc_->m_strCrdFile;
  }
  if (path) *path = p;
  return entry;
}

void IdeFrame::OnTreeMenu(wxTreeEvent& event) {
  if (event.GetItem().IsOk()) tree_->SelectItem(event.GetItem());
  const ContextMenu which = ContextMenuFor(ide::ItemKeyType(SelectedKey()));
  if (which == ContextMenu::kNone) return;
  std::unique_ptr<wxMenu> menu(gui::BuildMenu(ContextMenuRows(which), gui::CurrentLanguage()));
  tree_->PopupMenu(menu.get(), event.GetPoint());
}

void IdeFrame::OnTreeBeginDrag(wxTreeEvent& event) {
  auto* data = static_cast<KeyData*>(tree_->GetItemData(event.GetItem()));
  const int type = data ? ide::ItemKeyType(data->key) : 0;
  if (type < 1 || type > 5) return;
  drag_key_ = data->key;
  dragging_ = true;
  event.Allow();
}

void IdeFrame::OnTreeEndDrag(wxTreeEvent& event) {
  if (!dragging_) return;
  dragging_ = false;
  // Half a row up, so that a drop between two rows lands after the upper one.
  wxPoint at = event.GetPoint();
  wxRect row;
  if (tree_->GetRootItem().IsOk() && tree_->GetBoundingRect(tree_->GetRootItem(), row))
    at.y -= row.height / 2;
  int flags = 0;
  const wxTreeItemId target = tree_->HitTest(at, flags);
  if (!target.IsOk()) return;
  auto* data = static_cast<KeyData*>(tree_->GetItemData(target));
  if (!data) return;
  if (std::optional<std::pair<int, int>> move = DragMove(drag_key_, data->key))
    doc_->MoveSource(move->first, move->second);
}

void IdeFrame::DropFiles(int x, int y, const std::vector<std::string>& files) {
  if (!doc_ || !doc_->m_bOpen) return;
  int flags = 0;
  const wxTreeItemId target = tree_->HitTest(wxPoint(x, y), flags);
  uint32_t key = ide::ItemKey(kItemNone, 0, 0);
  if (target.IsOk())
    if (auto* data = static_cast<KeyData*>(tree_->GetItemData(target))) key = data->key;
  const int position = DropPosition(key);
  for (const std::string& f : files) doc_->AddProjectFile(ide::NormalisePath(f), position);
}

// ---------------------------------------------------------------- console

void IdeFrame::OnTick(wxTimerEvent& event) {
  if (event.GetId() == kWorkTimerId) {
    if (console_behind_) RefreshConsole();
    StepSearch();
    if (!console_behind_ && search_.Done()) work_tick_.Stop();
    return;
  }
  if (text_pending_.exchange(false)) RefreshConsole();
  FinishChipFile();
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

void IdeFrame::OnConsoleResult(ide::ConsoleOutcome outcome, int command) {
  text_pending_ = false;
  RefreshConsole();
  if (outcome == ide::ConsoleOutcome::kError) wxBell();
  if (command != 0) RunCommand(command);
}

void IdeFrame::ConsoleDoubleClick(long line) {
  const std::string text = Utf8(console_view_->GetLineText(line)).substr(0, 1000);
  const std::string folder = doc_->m_bOpen ? doc_->m_strDirectory : "";
  if (doc_->m_bOpen) EnterProjectFolder();
  if (std::optional<ide::BuildOutputPatterns::Position> pos = ide::JumpTarget(*patterns_, text, folder))
    steering_->OpenSourceFile(pos->file, static_cast<int>(pos->line), false,
                              wxGetKeyState(WXK_CONTROL), wxGetKeyState(WXK_SHIFT));
}

std::string IdeFrame::ConsoleText() const { return console_ ? console_->Text() : ""; }
std::string IdeFrame::ConsoleViewText() const { return Utf8(console_view_->GetValue()); }

bool IdeFrame::BuildChecks() {
  if (!doc_->m_bOpen || console_->Running()) return false;
  if (!doc_->CheckProjectComplete()) return false;
  if (!steering_->StopOwnDebugger(2)) return false;
  SaveEditorsAndProject();
  return true;
}

void IdeFrame::SaveEditorsAndProject() {
  steering_->SaveAllEditors();
  if (doc_->m_bModified) doc_->SaveProject(doc_->ProjectFilePath());
}

bool IdeFrame::RunMake(const std::string& target, int title, bool quiet, int success, int error) {
  ide::MakeRun run;
  run.target = target;
  run.title = title ? Text(title) : "";
  run.quiet = quiet;
  run.success_id = success;
  run.error_id = error;
  ide::MakefileSettings ms{settings_.tool_folder, [](const std::string& n) { return platform::GetEnv(n); }};
  if (!quiet) view_->Clear();
  return ide::RunMake(*doc_, ms, *console_, run);
}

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
  std::vector<std::string> files;
  if (!text.empty() && doc_->m_bOpen) files = doc_->CollectProjectFiles();
  search_.StartSearch(doc_->m_bOpen ? text : "", files, nocase_->GetValue());
  KeepWorking();
  if (!text.empty() && doc_->m_bOpen) {
    results_->Clear();
    shown_results_ = 0;
  }
}

void IdeFrame::StepSearch() {
  if (search_.Done()) return;
  search_.Step(kSearchBudget);
  const std::vector<std::string>& r = search_.Results();
  wxString add;
  for (; shown_results_ < r.size(); ++shown_results_) add += Displayable(r[shown_results_], nullptr) + "\n";
  if (add.empty()) return;
  // The results are read from the top, which stays in view as they come:
  // following the end would have the toolkit lay out every new line at once.
  results_->AppendText(add);
  results_->ShowPosition(0);
}

void IdeFrame::SearchDoubleClick(long line) {
  const std::string text = Utf8(results_->GetLineText(line)).substr(0, 1000);
  if (std::optional<std::pair<std::string, int>> hit = ide::ParseSearchResult(text))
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
std::string IdeFrame::SearchResultsText() const { return Utf8(results_->GetValue()); }

// ---------------------------------------------------------------- commands

void IdeFrame::OnCommandEvent(wxCommandEvent& event) {
  const int id = gui::CommandId(event.GetId());
  if (id == kCmdSearch) {
    OnSearch();
    return;
  }
  if (!Enabled(id)) return;
  RunCommand(id);
}

bool IdeFrame::Enabled(int id) const {
  if (!doc_) return false;
  const bool open = doc_->m_bOpen;
  const ide::CChipDB* chip = open ? doc_->Chip() : nullptr;
  const int type = ide::ItemKeyType(SelectedKey());
  const bool idle = console_ && !console_->Running();
  switch (id) {
    case kCmdSaveProject:
    case kCmdProjectProperties:
    case kCmdAddNewFile:
    case kCmdAddExistingFile:
    case kCmdSearchAllIncludes:
    case kCmdEditFile:
    case kCmdFileProperties:
    case kCmdForDebug:
    case kCmdForRelease:
    case kCmdEditBatch:
      return open;
    case kCmdAddNewInclude:
    case kCmdSearchInclude:
    case kCmdCompile:
      return open && (type == 1 || type == 2 || type == 3 || type == 8) &&
             (id != kCmdCompile || idle);
    case kCmdRemoveFile:
      return open && ((type >= 1 && type <= 5) || type == 9 || type == 10);
    case kCmdChangeOpt: return chip && chip->m_bNeedOpt;
    case kCmdChangeCrd: return chip && chip->m_bNeedGlf;
    case kCmdChangeCfg: return chip && chip->m_bItron;
    case kCmdEditExternal:
      return open && (type == 1 || type == 2 || type == 3 || type == 8 || type == 9 || type == 10);
    case kCmdLinkForward:
    case kCmdLinkBackward:
      return open && type >= 1 && type <= 5;
    case kCmdBuild:
    case kCmdRebuild:
    case kCmdExecuteDebugger:
    case kCmdDebugHex:
      return open && idle;
    case kCmdStopBuild: return console_ && console_->Running();
    case kCmdPanelEmulator: return chip && chip->m_bWithPanel;
    default: return true;
  }
}

std::optional<bool> IdeFrame::Checked(int id) const {
  if (id == kCmdForDebug) return doc_ && doc_->m_bOpen && !doc_->m_bRelease;
  if (id == kCmdForRelease) return doc_ && doc_->m_bOpen && doc_->m_bRelease;
  return std::nullopt;
}

void IdeFrame::OnUpdateUi(wxUpdateUIEvent& event) {
  const int id = gui::CommandId(event.GetId());
  if (id < 900) return;
  event.Enable(Enabled(id));
  if (std::optional<bool> c = Checked(id)) event.Check(*c);
}

void IdeFrame::RunCommand(int id) {
  if (!started_ || closing_) return;
  const bool open = doc_->m_bOpen;
  switch (id) {
    case kCmdNewProject: NewProject(); return;
    case kCmdOpenProject: OpenProjectCommand(); return;
    case kCmdSaveProject:
      if (open) {
        steering_->SaveAllEditors();
        doc_->SaveProject(doc_->ProjectFilePath());
      }
      return;
    case kCmdProjectProperties: ProjectProperties(); return;
    case kCmdAddNewFile: AddNewFile(); return;
    case kCmdAddExistingFile: AddExistingFiles(); return;
    case kCmdAddNewInclude: AddNewInclude(); return;
    case kCmdRemoveFile: RemoveSelected(); return;
    case kCmdSearchInclude: SearchIncludes(false); return;
    case kCmdSearchAllIncludes: SearchIncludes(true); return;
    case kCmdChangeOpt:
    case kCmdChangeCrd:
    case kCmdChangeCfg: ChangeChipFile(id); return;
    case kCmdEditFile: EditSelected(false); return;
    case kCmdEditExternal: EditSelected(true); return;
    case kCmdFileProperties: FileProperties(); return;
    case kCmdExplorer: OpenFolder(open ? doc_->m_strDirectory : platform::GetEnvOr("HOME", "/")); return;
    case kCmdForDebug:
    case kCmdForRelease:
      if (open) {
        doc_->m_bRelease = id == kCmdForRelease;
        RebuildTree(0);
      }
      return;
    case kCmdBuild:
    case kCmdRebuild:
      if (!BuildChecks()) return;
      RunMake(id == kCmdBuild ? (doc_->m_bRelease ? ide::kTargetReleaseBuild : ide::kTargetDebugBuild)
                              : (doc_->m_bRelease ? ide::kTargetReleaseRebuild : ide::kTargetDebugRebuild),
              kStrBuildTitle, false, 0, 0);
      return;
    case kCmdStopBuild: console_->StopBuild(); return;
    case kCmdCompile: CompileSelected(); return;
    case kCmdExecuteDebugger:
      if (!BuildChecks()) return;
      RunMake(std::string("--question ") + (doc_->m_bRelease ? ide::kTargetReleaseBuild : ide::kTargetDebugBuild),
              0, true, kCmdDebugUpToDate, kCmdDebugOutOfDate);
      return;
    case kCmdDebugHex:
      if (!BuildChecks()) return;
      RunMake(std::string("--question ") + ide::kTargetReleaseBuild, 0, true, kCmdHexUpToDate,
              kCmdHexOutOfDate);
      return;
    case kCmdDebugUpToDate: StartLauncherFor(false); return;
    case kCmdHexUpToDate: StartLauncherFor(true); return;
    case kCmdDebugOutOfDate:
    case kCmdHexOutOfDate: {
      if (!open) return;
      const int a = Ask(Text(kStrBuildBeforeDebug), true);
      const bool hex = id == kCmdHexOutOfDate;
      if (a == wxCANCEL) return;
      if (a == wxNO) {
        StartLauncherFor(hex);
        return;
      }
      RunMake(hex ? ide::kTargetReleaseBuild
                  : (doc_->m_bRelease ? ide::kTargetReleaseBuild : ide::kTargetDebugBuild),
              kStrBuildTitle, false, hex ? kCmdHexUpToDate : kCmdDebugUpToDate, 0);
      return;
    }
    case kCmdEditBatch:
      if (open && !console_->Running())
        steering_->OpenSourceFile(platform::JoinPath(doc_->m_strDirectory, doc_->m_strProjectName + ".cmd"), 0,
                                  false);
      return;
    case kCmdPanelEmulator: StartPanel(); return;
    case kCmdEditorConfig: EditorConfiguration(); return;
    case kCmdDebuggerConfig: DebuggerConfiguration(); return;
    case kCmdToolTextEditor:
    case kCmdToolOptEditor:
    case kCmdToolGlfEditor:
    case kCmdToolDosPrompt:
    case kCmdToolDebugger:
    case kCmdToolPanel: StartTool(id); return;
    case kCmdManuals:
      OpenHelpFile(platform::JoinPath(platform::JoinPath(ProgramFolder(), "Manuals"), Text(kStrManualsFile)),
                   Text(kStrManualsFile));
      return;
    case kCmdHelpTopics: {
      // The IDE's manual beside the program, else the tool folder's copy.
      const std::string name = Text(kStrHelpName) + ".html";
      std::string file = platform::JoinPath(ProgramFolder(), name);
      if (!ide::IsExistingFile(file)) file = platform::JoinPath(settings_.tool_folder, name);
      OpenHelpFile(file, name);
      return;
    }
    case kCmdLinkForward:
    case kCmdLinkBackward: MoveLinkOrder(id == kCmdLinkForward); return;
    case kCmdEveryChipBuild: EveryChipBuild(); return;
    case kCmdRebuildAllAndQuit:
    case kCmdRebuildReleaseAndQuit:
      if (!open) return;
      doc_->m_bRelease = id == kCmdRebuildReleaseAndQuit;
      doc_->m_bModified = true;
      SaveEditorsAndProject();
      // Both builds write into their folders, which a copied project may lack.
      for (const char* sub : {"Debug", "Release"}) {
        const std::string folder = platform::JoinPath(doc_->m_strDirectory, sub);
        if (!ide::CreateFolderPath(folder)) {
          Message(Text(kStrFailCreateFolder) + "\n" + folder);
          return;
        }
      }
      RunMake(id == kCmdRebuildAllAndQuit ? ide::kTargetAllRebuild : ide::kTargetReleaseRebuild,
              kStrBuildTitle, false, kCmdAppExit, 0);
      return;
    case kCmdPasteSearchText: PasteSearchText(); return;
    case kCmdSearch: OnSearch(); return;
    case kCmdCopy:
    case kCmdCut: console_view_->Copy(); return;
    case kCmdPaste: combo_->Paste(); return;
    case kCmdAppExit: Close(); return;
    case kCmdAbout:
      Inform("IDE Version 2.02");
      return;
    case kCmdNextPane:
    case kCmdPrevPane: {
      wxWindow* panes[] = {tree_, combo_, console_view_};
      int at = 0;
      for (int i = 0; i < 3; ++i)
        if (wxWindow::FindFocus() == panes[i]) at = i;
      panes[(at + (id == kCmdNextPane ? 1 : 2)) % 3]->SetFocus();
      return;
    }
    default:
      if (id >= kCmdRecentFile1 && id < kCmdRecentFile1 + static_cast<int>(recent_.Size()))
        OpenRecentProject(static_cast<size_t>(id - kCmdRecentFile1));
      return;
  }
}

bool IdeFrame::Spawn(const std::vector<std::string>& argv, const std::string& cwd) {
  platform::ProcessOptions o;
  o.argv = argv;
  o.cwd = cwd;
  o.env = ChildEnv();
  o.in = platform::StreamMode::kNull;
  auto p = std::make_shared<platform::Process>();
  if (!p->Start(o)) return false;
  // Reaped on a thread of its own, so no zombie stays behind.
  std::thread([p] { p->Wait(-1); }).detach();
  return true;
}

std::string IdeFrame::ProgramFolder() const {
  return ide::GetFolderOf(ide::NormalisePath(options_.program_path));
}

void IdeFrame::OpenHelpFile(const std::string& file, const std::string& name) {
  // The desktop's viewer shows it; a file that is not there is said so
  // here, since the viewer would only show an error of its own, or nothing.
  if (!ide::IsExistingFile(file) || !Spawn({"xdg-open", file}, ide::GetFolderOf(file)))
    Message("Fail to open \"" + name + "\".\nPlease check the existence of\n" + file);
}

void IdeFrame::OpenFolder(const std::string& folder) {
  if (!Spawn({"xdg-open", ide::DriveRootFix(folder)}, folder)) Message("Fail to start Explorer!");
}

bool IdeFrame::AskNewProject(NewProjectForm& form) {
  return ShowProjectDialog(this, chips_, form, settings_.ini_path);
}

int IdeFrame::Ask(const std::string& text, bool with_cancel) {
  wxMessageDialog box(this, gui::ToWx(text), gui::ToWx(Text(kStrAppTitle)),
                      (with_cancel ? wxYES_NO | wxCANCEL : wxYES_NO) | wxICON_QUESTION);
  const int r = box.ShowModal();
  return r == wxID_YES ? wxYES : r == wxID_NO ? wxNO : wxCANCEL;
}

void IdeFrame::Message(const std::string& text) {
  gui::ShowMessageBox(this, text, Text(kStrAppTitle), gui::kMbIconExclamation);
}

void IdeFrame::Inform(const std::string& text) {
  gui::ShowMessageBox(this, text, Text(kStrAppTitle), gui::kMbIconInformation);
}

namespace {
std::vector<std::string> CreateCommand(const std::string& tool_folder, int which,
                                       const std::string& chip_type, const std::string& path) {
  return {platform::JoinPath(tool_folder, which == 0 ? "Optora" : "Glf2"), "/IDE", "/TD" + chip_type,
          "/Q", path};
}
}  // namespace

bool IdeFrame::CreateChipFile(int which, const std::string& path) {
  const ide::CChipDB* chip = doc_->Chip();
  if (!chip || !(which == 0 ? chip->m_bNeedOpt : chip->m_bNeedGlf)) return false;
  Spawn(CreateCommand(settings_.tool_folder, which, chip->m_strChipType, path), doc_->m_strDirectory);
  return true;
}

void IdeFrame::CreateChipFileAndEdit(int which) {
  const ide::CChipDB* chip = doc_->Chip();
  if (!chip || !(which == 0 ? chip->m_bNeedOpt : chip->m_bNeedGlf) || pending_chip_file_) return;
  const std::string path =
      platform::JoinPath(doc_->m_strDirectory, doc_->m_strProjectName + (which == 0 ? ".opt" : ".crd"));
  platform::ProcessOptions o;
  o.argv = CreateCommand(settings_.tool_folder, which, chip->m_strChipType, path);
  o.cwd = doc_->m_strDirectory;
  o.env = ChildEnv();
  o.in = platform::StreamMode::kNull;
  auto editor = std::make_unique<platform::Process>();
  if (!editor->Start(o)) {
    Message("CreateProcess Fail\n" + o.argv[0]);
    return;
  }
  // The tick looks for its end, so the IDE keeps answering meanwhile.
  pending_chip_file_ = PendingChipFile{std::move(editor), which, path};
  SetStatusText(gui::ToWx(o.argv[0] + " /Q " + path));
}

void IdeFrame::FinishChipFile() {
  if (!pending_chip_file_ || pending_chip_file_->editor->Running()) return;
  const PendingChipFile done = std::move(*pending_chip_file_);
  pending_chip_file_.reset();
  SetStatusText("");
  if (!doc_->m_bOpen) return;
  if (!platform::IsRegularFile(done.path)) {
    Message(Text(kStrFailCreateFile) + "\n" + done.path);
    return;
  }
  if (!doc_->AddProjectFile(done.path, done.which == 0 ? ide::kPosOpt : ide::kPosCrd)) return;
  const ide::CChipDB* chip = doc_->Chip();
  steering_->OpenWithChipEditor(platform::JoinPath(settings_.tool_folder, done.which == 0 ? "Optora" : "Glf2"),
                                chip ? chip->m_strChipType : std::string(), done.path);
}

void IdeFrame::NewProject(const std::string& path) {
  if (!SaveModified()) return;
  if (!steering_->StopOwnDebugger(2)) return;
  CloseEditorsAndOfferStop();
  doc_->ResetProject();
  OnHint(ide::kHintReplaced);
  NewProjectForm form;
  form.folder = DefaultProjectFolder(settings_.ini_path, settings_.tool_folder);
  if (!path.empty()) {
    // The name and folder of the file, the name not added to the folder.
    const std::string name = platform::FileNameOf(path);
    form.name = name.substr(0, name.rfind('.'));
    form.previous_name = form.name;
    form.folder = ide::NormalisePath(ide::GetParentPath(path));
  }
  if (!AskNewProject(form)) return;
  ide::NewProjectValues values;
  values.name = form.name;
  values.folder = form.folder;
  values.chip = form.chip;
  values.package = std::max(0, form.package);
  values.customer_code = form.customer_code;
  values.kind = static_cast<ide::SkeletonKind>(std::clamp(form.kind, 0, 4));
  values.release = false;
  const ide::CChipDB* chip = ide::GetChip(form.chip, chips_);
  const unsigned mask = chip ? ide::CreationMask(values.kind, *chip) : 0;
  // The chip's option and character-ROM files come from their editors.
  auto make = [this, &values](int which, const std::string& path) {
    const ide::CChipDB* c = ide::GetChip(values.chip, chips_);
    if (!c) return;
    const std::string program = platform::JoinPath(settings_.tool_folder, which == 0 ? "Optora" : "Glf2");
    Spawn({program, "/IDE", "/TD" + c->m_strChipType, "/Q", path}, values.folder);
  };
  std::set<std::string> kept;
  auto keep = [this, &kept](const std::string& path) {
    if (Ask(Text(kStrReplaceSkeleton) + "\n" + path, false) != wxNO) return false;
    kept.insert(path);
    return true;
  };
  if (!ide::CreateNewProject(*doc_, values, make, keep)) {
    OnHint(ide::kHintReplaced);
    return;
  }
  doc_->m_strOptDebugC = form.opt_debug_c;
  doc_->m_strOptReleaseC = form.opt_release_c;
  doc_->m_strOptDebugAsm = form.opt_debug_asm;
  doc_->m_strOptReleaseAsm = form.opt_release_asm;
  doc_->m_strOptDebugLink = form.opt_debug_link;
  doc_->m_strOptReleaseLink = form.opt_release_link;
  doc_->m_b32BitPointer = form.ptr32;
  doc_->m_bGenerateSis = form.gen_sis;
  doc_->m_bModified = true;
  doc_->DeleteStaleOutputs(ide::kPosOpt);
  doc_->SaveProject(doc_->ProjectFilePath());
  RememberProject(doc_->ProjectFilePath());
  if (values.kind == ide::SkeletonKind::kExplorer) {
    Inform(Text(kStrExplorerWillStart));
    OpenFolder(doc_->m_strDirectory);
  }
  static const char* kSuffixes[] = {".S", ".c", "_Asm.S", "_C.c", ".opt", ".crd", ".cfg", ".h", ".cmd"};
  std::string list;
  for (int bit = 0; bit < 8; ++bit) {
    const std::string path =
        platform::JoinPath(doc_->m_strDirectory, doc_->m_strProjectName + kSuffixes[bit]);
    if ((mask & (1u << bit)) && !kept.count(path)) list += "\n" + path;
  }
  if (!list.empty())
    Inform(Text(kStrCreatedSkeleton) + "\n" + list);
  EnterProjectFolder();
  OnHint(ide::kHintReplaced);
}

void IdeFrame::OpenProjectCommand() {
  std::string path = platform::JoinPath(DefaultProjectFolder(settings_.ini_path, settings_.tool_folder), "*.zpx");
  if (!gui::ShowFileDialog(this, gui::FileDialogMode::kOpen, "zpx",
                           "Qentra Project File (*.zpx)|*.zpx||", path))
    return;
  OpenProjectFile(path);
}

void IdeFrame::ProjectProperties() {
  if (!doc_->m_bOpen) return;
  NewProjectForm form;
  form.new_project = false;
  form.name = doc_->m_strProjectName;
  form.previous_name = form.name;
  form.folder = doc_->m_strDirectory;
  form.SelectChip(chips_, doc_->m_nCpu);
  form.package = doc_->m_nPackage;
  form.customer_code = doc_->m_strCustomerCode;
  form.opt_debug_c = doc_->m_strOptDebugC;
  form.opt_release_c = doc_->m_strOptReleaseC;
  form.opt_debug_asm = doc_->m_strOptDebugAsm;
  form.opt_release_asm = doc_->m_strOptReleaseAsm;
  form.opt_debug_link = doc_->m_strOptDebugLink;
  form.opt_release_link = doc_->m_strOptReleaseLink;
  form.ptr32 = doc_->m_b32BitPointer;
  form.gen_sis = doc_->m_bGenerateSis;
  if (!ShowProjectDialog(this, chips_, form, settings_.ini_path)) return;
  bool changed = false;
  auto take = [&changed](auto& to, const auto& from) {
    if (to != from) to = from, changed = true;
  };
  take(doc_->m_nCpu, form.chip);
  take(doc_->m_nPackage, std::max(0, form.package));
  take(doc_->m_strCustomerCode, form.customer_code);
  take(doc_->m_strOptDebugC, form.opt_debug_c);
  take(doc_->m_strOptReleaseC, form.opt_release_c);
  take(doc_->m_strOptDebugAsm, form.opt_debug_asm);
  take(doc_->m_strOptReleaseAsm, form.opt_release_asm);
  take(doc_->m_strOptDebugLink, form.opt_debug_link);
  take(doc_->m_strOptReleaseLink, form.opt_release_link);
  take(doc_->m_b32BitPointer, static_cast<int>(form.ptr32));
  take(doc_->m_bGenerateSis, static_cast<int>(form.gen_sis));
  if (!changed) return;
  doc_->m_bModified = true;
  doc_->DeleteStaleOutputs(ide::kPosOpt);
  OnHint(ide::kHintRefresh);
}

void IdeFrame::AddNewFile() {
  if (!doc_->m_bOpen) return;
  EnterProjectFolder();
  std::string path = doc_->m_strDirectory + "/";
  const bool ok = gui::ShowFileDialog(this, gui::FileDialogMode::kSaveAs, "",
                                      "Source Files (*.c;*.cpp;*.S)|*.c;*.cpp;*.S|All Files (*.*)|*.*||", path,
                                      Text(kStrAddNewSource));
  EnterProjectFolder();
  if (!ok) return;
  if (ide::IsValidProjectFileName(path, doc_->Context().message) && doc_->AddProjectFile(path, 0))
    steering_->OpenSourceFile(path, 0, false);
}

void IdeFrame::AddExistingFiles() {
  if (!doc_->m_bOpen) return;
  wxFileDialog d(this, gui::ToWx(Text(kStrAddExisting)), gui::ToWx(doc_->m_strDirectory), "",
                 gui::ToWx(gui::FileDialogWildcard(
                     "Source Files (*.c;*.cpp;*.S)|*.c;*.cpp;*.S;*.s;*.C|Obj/Library Files (*.o;*.a)|*.o;*.a|All Files (*.*)|*||")),
                 wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
  const bool ok = d.ShowModal() == wxID_OK;
  EnterProjectFolder();
  if (!ok) return;
  wxArrayString paths;
  d.GetPaths(paths);
  for (const wxString& p : paths) {
    const std::string path = Utf8(p);
    if (ide::IsValidProjectFileName(path, doc_->Context().message)) doc_->AddProjectFile(path, 0);
  }
}

void IdeFrame::AddNewInclude() {
  const uint32_t key = SelectedKey();
  const int type = ide::ItemKeyType(key);
  ide::CSrcInfo* entry = SelectedEntry();
  if (!entry || !(type == 1 || type == 2 || type == 3 || type == 8)) return;
  const bool asmInc = type == 1;
  std::string path = doc_->m_strDirectory + "/" + (asmInc ? ".inc" : ".h");
  const bool ok = gui::ShowFileDialog(
      this, gui::FileDialogMode::kSaveAs, asmInc ? "inc" : "h",
      asmInc ? "Include file (*.inc)|*.inc|All Files (*.*)|*||" : "Include file (*.h)|*.h|All Files (*.*)|*||",
      path);
  EnterProjectFolder();
  if (!ok || !ide::IsValidProjectFileName(path, doc_->Context().message)) return;
  path = ide::NormalisePath(path);
  if (std::find(entry->m_includes.begin(), entry->m_includes.end(), path) != entry->m_includes.end()) {
    Message(Text(kStrAlreadyRegistered) + "\n" + path);
    return;
  }
  entry->m_includes.push_back(path);
  const std::string source = entry->m_strPath;
  const int answer = Ask(Text(kStrOpenToAddInclude), false);
  doc_->m_bModified = true;
  doc_->DeleteStaleOutputs(type == 8 ? ide::kPosCfg : ide::ItemKeyPosition(key));
  OnHint(ide::kHintRefresh);
  if (!ide::IsExistingFile(path)) steering_->OpenSourceFile(path, 0, false);
  if (answer == wxYES) steering_->OpenSourceFile(source, 0, false);
}

void IdeFrame::RemoveSelected() {
  const uint32_t key = SelectedKey();
  const int type = ide::ItemKeyType(key);
  const int pos = ide::ItemKeyPosition(key);
  if (type >= 1 && type <= 5) {
    doc_->RemoveSource(pos);
  } else if (type == 9 || type == 10) {
    ide::CSrcInfo* entry = pos == ide::kPosCfg ? &doc_->m_cfgEntry : doc_->GetEntry(pos);
    const int inc = ide::ItemKeyInclude(key);
    if (!entry || inc < 0 || inc >= static_cast<int>(entry->m_includes.size())) return;
    doc_->DeleteStaleOutputs(pos);
    entry->m_includes.erase(entry->m_includes.begin() + inc);
    doc_->m_bModified = true;
    OnHint(ide::kHintRefresh);
  }
}

void IdeFrame::SearchIncludes(bool all) {
  if (!doc_->m_bOpen) return;
  ide::IncludeScanSettings s{doc_->m_strDirectory, settings_.include_path, settings_.tool_folder};
  bool changed = false;
  if (all) {
    for (size_t i = 0; i < doc_->m_sources.size(); ++i)
      if (ide::ScanIncludes(doc_->m_sources[i], s)) {
        changed = true;
        doc_->DeleteStaleOutputs(static_cast<int>(i));
      }
    if (doc_->Chip() && doc_->Chip()->m_bItron && ide::ScanIncludes(doc_->m_cfgEntry, s)) {
      changed = true;
      doc_->DeleteStaleOutputs(ide::kPosCfg);
    }
  } else {
    const uint32_t key = SelectedKey();
    ide::CSrcInfo* entry = SelectedEntry();
    if (entry && ide::ScanIncludes(*entry, s)) {
      changed = true;
      doc_->DeleteStaleOutputs(ide::ItemKeyType(key) == 8 ? ide::kPosCfg : ide::ItemKeyPosition(key));
    }
  }
  if (changed) {
    doc_->m_bModified = true;
    OnHint(ide::kHintRefresh);
  }
}

void IdeFrame::ChangeChipFile(int id) {
  if (!doc_->m_bOpen) return;
  const char* filter = id == kCmdChangeOpt ? "OPT File (*.opt)|*.opt|All Files (*.*)|*||"
                       : id == kCmdChangeCrd ? "CRD File (*.crd)|*.crd|All Files (*.*)|*||"
                                             : "CFG File (*.cfg)|*.cfg|All Files (*.*)|*||";
  std::string path = doc_->m_strDirectory + "/";
  const bool ok = gui::ShowFileDialog(this, gui::FileDialogMode::kOpen, "", filter, path);
  EnterProjectFolder();
  if (!ok) return;
  const int position = id == kCmdChangeOpt ? ide::kPosOpt : id == kCmdChangeCrd ? ide::kPosCrd : ide::kPosCfg;
  path = ide::NormalisePath(path);
  // A new option or character-ROM file is made by the chip's editor.
  if (doc_->AddProjectFile(path, position) && id != kCmdChangeCfg && !ide::IsExistingFile(path))
    CreateChipFile(id == kCmdChangeOpt ? 0 : 1, path);
}

void IdeFrame::EditSelected(bool external) {
  if (!doc_->m_bOpen) return;
  std::string path;
  const ide::CSrcInfo* entry = SelectedEntry(&path);
  const int type = ide::ItemKeyType(SelectedKey());
  if (!external && path.empty() && (type == ide::kTypeOption || type == ide::kTypeCrd)) {
    CreateChipFileAndEdit(type == ide::kTypeOption ? 0 : 1);
    return;
  }
  if (!external && !entry && type != ide::kTypeOption && type != ide::kTypeCrd) {
    // The project item, or nothing selected.
    ProjectProperties();
    return;
  }
  if (!external && (type == ide::kTypeObject || type == ide::kTypeLibrary)) {
    // Objects and libraries are not text: their properties are edited.
    FileProperties();
    return;
  }
  if (path.empty()) return;
  if ((type == ide::kTypeAsmInclude || type == ide::kTypeCInclude) && doc_->IsGeneratedKernelHeader(path)) {
    Message(Text(kStrGeneratedByConfigurator));
    return;
  }
  if (external) {
    if (type == ide::kTypeObject || type == ide::kTypeLibrary) return;
    steering_->StartExternalEditor(path, 0, true);
    return;
  }
  if (type == ide::kTypeOption || type == ide::kTypeCrd) {
    // The chip's own editors open their files.
    const ide::CChipDB* chip = doc_->Chip();
    steering_->OpenWithChipEditor(
        platform::JoinPath(settings_.tool_folder, type == ide::kTypeOption ? "Optora" : "Glf2"),
        chip ? chip->m_strChipType : std::string(), path);
    return;
  }
  steering_->OpenSourceFile(path, 0, true, false, wxGetKeyState(WXK_SHIFT));
}

void IdeFrame::FileProperties() {
  const uint32_t key = SelectedKey();
  const int type = ide::ItemKeyType(key);
  std::string path;
  ide::CSrcInfo* entry = SelectedEntry(&path);
  if (!entry) return;
  if (type == 9 || type == 10) {
    if (doc_->IsGeneratedKernelHeader(path)) {
      Message(Text(kStrGeneratedByConfigurator));
      return;
    }
    const int inc = ide::ItemKeyInclude(key);
    std::string p = path;
    if (ShowIncludeProperties(this, p)) {
      entry->m_includes[inc] = p;
      doc_->m_bModified = true;
      doc_->DeleteStaleOutputs(ide::ItemKeyPosition(key));
      OnHint(key);
    }
    EnterProjectFolder();
    return;
  }
  if (ShowSourceProperties(this, *entry) == 1) {
    doc_->m_bModified = true;
    doc_->DeleteStaleOutputs(type == 8 ? ide::kPosCfg : ide::ItemKeyPosition(key));
    OnHint(key);
  }
}

void IdeFrame::MoveLinkOrder(bool forward) {
  const uint32_t key = SelectedKey();
  const int type = ide::ItemKeyType(key);
  if (type < 1 || type > 5) return;
  const int p = ide::ItemKeyPosition(key);
  doc_->MoveSource(forward ? p - 1 : p + 2, p);
}

void IdeFrame::CompileSelected() {
  if (!doc_->m_bOpen || console_->Running()) return;
  const uint32_t key = SelectedKey();
  const int type = ide::ItemKeyType(key);
  if (!(type == 1 || type == 2 || type == 3 || type == 8)) return;
  ide::CSrcInfo* entry = SelectedEntry();
  if (!entry) return;
  SaveEditorsAndProject();
  const int position = type == 8 ? ide::kPosCfg : ide::ItemKeyPosition(key);
  doc_->DeleteStaleOutputs(position);
  RunMake(doc_->GetOutputName(*entry, doc_->m_bRelease), kStrCompileTitle, false, 0, 0);
}

void IdeFrame::StartLauncherFor(bool hex) {
  if (!doc_->m_bOpen) return;
  const std::string& f = doc_->m_strDirectory;
  if (hex) {
    steering_->StartLoader(platform::JoinPath(f, "Release/RE" + doc_->m_strCustomerCode + ".hex"),
                           "AutoExec.cmd", f);
  } else {
    steering_->StartLoader(
        platform::JoinPath(f, std::string(doc_->m_bRelease ? "Release/" : "Debug/") + doc_->m_strProjectName + ".elf"),
        platform::JoinPath(f, doc_->m_strProjectName + ".cmd"), f);
  }
}

void IdeFrame::StartPanel() {
  const ide::CChipDB* chip = doc_->m_bOpen ? doc_->Chip() : nullptr;
  if (!chip || !chip->m_bWithPanel) return;
  Spawn({platform::JoinPath(settings_.tool_folder, "Segmo"), "/IDE", "/TD" + chip->m_strChipType,
         doc_->m_strProjectName + ".zpe"},
        doc_->m_strDirectory);
}

void IdeFrame::StartTool(int id) {
  const std::string cwd = doc_->m_bOpen ? doc_->m_strDirectory : "";
  if (id == kCmdToolDebugger) {
    if (steering_->FindOwnDebuggerWindow()) return;
    steering_->StartLoader("", "AUTOEXEC.CMD", cwd);
    return;
  }
  if (id == kCmdToolDosPrompt) {
    const std::string shell = platform::JoinPath(settings_.tool_folder, "Envoka");
    if (!Spawn({"x-terminal-emulator", "-e", shell}, cwd)) {
      const std::string term = platform::GetEnvOr("TERMINAL", "");
      if (term.empty() || !Spawn({term, "-e", shell}, cwd)) Spawn({"xterm", "-e", shell}, cwd);
    }
    return;
  }
  const char* name = id == kCmdToolTextEditor ? "Scrivo"
                     : id == kCmdToolOptEditor ? "Optora"
                     : id == kCmdToolGlfEditor ? "Glf2"
                                               : "Segmo";
  const std::string program = platform::JoinPath(settings_.tool_folder, name);
  if (!Spawn({program}, cwd)) Message("Fail to start\n" + program);
}

void IdeFrame::EditorConfiguration() {
  ide::IdeSettings s = settings_;
  if (!ShowEditorConfiguration(this, s)) return;
  settings_ = s;
  ide::WriteEditorSettings(settings_);
  steering_->SetSettings(settings_);
}

void IdeFrame::DebuggerConfiguration() {
  if (!ShowDebuggerConfiguration(this, settings_.ini_path)) return;
  settings_.use_emulation = ReadDebuggerOptions(settings_.ini_path).emulation;
  steering_->SetSettings(settings_);
}

void IdeFrame::EveryChipBuild() {
  // Each chip's project replaces the one loaded, with a new project's
  // questions; after the last chip its project and build output stay.
  const int next = batch_chip_ < 0 ? 0 : batch_chip_ + 1;
  const ide::CChipDB* chip = ide::GetChip(next, chips_);
  if (!chip) {
    batch_chip_ = -1;
    return;
  }
  if (!SaveModified()) return;
  if (!steering_->StopOwnDebugger(2)) return;
  CloseEditorsAndOfferStop();
  doc_->ResetProject();
  OnHint(ide::kHintReplaced);
  batch_chip_ = next;
  ide::NewProjectValues v;
  v.name = chip->m_strName;
  v.folder = platform::JoinPath(DefaultProjectFolder(settings_.ini_path, settings_.tool_folder), chip->m_strName);
  v.chip = batch_chip_;
  v.kind = chip->m_bAsmOnly ? ide::SkeletonKind::kAssembler
           : chip->m_bItron ? ide::SkeletonKind::kC
                            : ide::SkeletonKind::kMixed;
  v.release = true;
  if (!ide::CreateNewProject(*doc_, v, [this](int which, const std::string& p) { CreateChipFile(which, p); })) {
    OnHint(ide::kHintReplaced);
    return;
  }
  EnterProjectFolder();
  OnHint(ide::kHintReplaced);
  RunMake(ide::kTargetAllRebuild, kStrBuildTitle, false, kCmdEveryChipBuild, 0);
}

// ---------------------------------------------------------------- frame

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
  SetSize(r.x, r.y, r.w, r.h);
  normal_rect_ = wxRect(r.x, r.y, r.w, r.h);
  if (record->show == platform::kShowMaximised) Maximize();
  if (std::optional<std::pair<int, int>> panes =
          DecodePanes(ide::ReadProfileHex(settings_.ini_path, "PaneStatus", 8))) {
    outer_->SetSashPosition(std::max(panes->first, 60));
    inner_->SetSashPosition(std::max(panes->second, 60));
  }
  return true;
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
                       EncodePanes(outer_->GetSashPosition(), inner_->GetSashPosition()));
}

void IdeFrame::OnClose(wxCloseEvent& event) {
  if (started_) {
    if (event.CanVeto() && !SaveModified()) {
      event.Veto();
      return;
    }
    closing_ = true;
    SavePlacement();
    std::vector<std::string> history;
    for (unsigned i = 0; i < combo_->GetCount(); ++i) history.push_back(Utf8(combo_->GetString(i)));
    ide::WriteSearchHistory(settings_.ini_path, history, nocase_->GetValue());
    CloseEditorsAndOfferStop();
    tick_.Stop();
    work_tick_.Stop();
    endpoint_.reset();
    console_.reset();  // stops a running build and its reader
  }
  Destroy();
}

}  // namespace ideapp
