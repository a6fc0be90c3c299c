// Segmo, the panel emulator: one panel document in a window split into the
// panel and the pin grid, lit from the display memory of the running
// debugger, which it asks for through the window endpoints several times a
// second. Its Debugger menu sends the debugger run commands.
#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/cmdline.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "gui/common_dialogs.h"
#include "gui/frame_placement.h"
#include "gui/gtk_stacking.h"
#include "gui/manual_viewer.h"
#include "gui/screen_placement.h"
#include "gui/menu_builder.h"
#include "gui/program_identity.h"
#include "gui/resource_tables.h"
#include "gui/toolkit_asserts.h"
#include "gui/toolkit_start.h"
#include "gui/wx_event_loop.h"
#include "panel/app/picture_loader.h"
#include "panel/app/segmo_icon.h"
#include "panel/app/segmo_views.h"
#include "panel/db/chip_choice.h"
#include "panel/db/panel_db.h"
#include "panel/doc/panel_doc.h"
#include "panel/link/debugger_link.h"
#include "platform/desktop.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/user_folders.h"
#include "platform/user_store.h"

namespace segmo {
namespace {

constexpr const char* kTitle = "ZEM Panel Emulator";
constexpr const char* kProfileSection = "ZEM_PANEL_EMULATOR";
constexpr const char* kVersion = "1.02 ";
// Every UserStore in this program is opened under this name, so the frame placement, the pane
// widths and the recent files are kept together.
constexpr const char* kStoreProgram = "QtmVav/Zem System/Segmo";
constexpr size_t kRecentFiles = 4;

// Some commands form runs whose index is found by subtraction: four recent files, five zooms,
// three rates and four arrow steps. The numbers inside a run must stay consecutive and in order,
// or OnCommand and OnUpdateUi pick the wrong entry.
enum CommandId : int {
  kIdNew = 57600,
  kIdOpen = 57601,
  kIdSave = 57603,
  kIdSaveAs = 57604,
  kIdRecent1 = 57616,  // to 57619
  kIdExit = 57665,
  kIdAbout = 57664,
  kIdHelp = 57667,
  kIdEmulation = 32770,
  kIdPanelDefinition = 32771,
  kIdShortDefinition = 32772,
  kIdLoadDefinition = 32780,
  kIdLoadBackground = 32781,
  kIdDeleteAll = 32782,
  kIdMultiple = 32783,
  kIdImportCsv = 32784,
  kIdExportCsv = 32785,
  kIdZoom25 = 32790,  // to 32794: 25 % ... 400 %
  kIdRateHi = 32795,  // to 32797: Hi, Middle, Low
  kIdRight = 32810,   // Right, Left, Up, Down
  kIdReset = 32800,
  kIdGo = 32801,
  kIdBreak = 32802,
  kIdTrace = 32803,
  kIdStep = 32804,
};

using gui::MenuRow;
using gui::MenuRowKind;
// A flat list in which each kPopup row opens a menu and the next kEnd row closes it. The File menu
// must stay first, because the frame takes menu 0 as the place for the recent files.
constexpr MenuRow kMenu[] = {
    {MenuRowKind::kPopup, 0, "&File", "ファイル(&F)"},
    {MenuRowKind::kItem, kIdNew, "&New\tCtrl+N", "新規作成(&N)\tCtrl+N"},
    {MenuRowKind::kItem, kIdOpen, "&Open...\tCtrl+O", "開く(&O)...\tCtrl+O"},
    {MenuRowKind::kItem, kIdSave, "&Save\tCtrl+S", "上書き保存(&S)\tCtrl+S"},
    {MenuRowKind::kItem, kIdSaveAs, "Save &As...", "名前を付けて保存(&A)..."},
    {MenuRowKind::kSeparator, 0, "", ""},
    {MenuRowKind::kItem, kIdExit, "E&xit", "終了(&X)"},
    {MenuRowKind::kEnd, 0, "", ""},
    {MenuRowKind::kPopup, 0, "&Panel", "パネル(&P)"},
    {MenuRowKind::kCheckItem, kIdEmulation, "&Emulation\tEnter", "エミュレーション(&E)\tEnter"},
    {MenuRowKind::kCheckItem, kIdPanelDefinition, "&Panel Definition\tSpace", "パネル定義(&P)\tSpace"},
    {MenuRowKind::kCheckItem, kIdShortDefinition, "&Short Definition\tInsert", "ショート定義(&S)\tInsert"},
    {MenuRowKind::kSeparator, 0, "", ""},
    {MenuRowKind::kItem, kIdLoadDefinition, "Load Bitmap for &Panel Definition\tCtrl+P",
     "パネル定義用ビットマップ読込(&P)\tCtrl+P"},
    {MenuRowKind::kItem, kIdLoadBackground, "Load Bitmap for &Background\tCtrl+B",
     "背景用ビットマップ読込(&B)\tCtrl+B"},
    {MenuRowKind::kItem, kIdDeleteAll, "&Delete All Connection", "全接続削除(&D)"},
    {MenuRowKind::kCheckItem, kIdMultiple, "Enable &Multiple Connection\tCtrl-M", "多重接続を許可(&M)\tCtrl-M"},
    {MenuRowKind::kItem, kIdImportCsv, "&Import CSV\tCtrl-I", "CSV読込(&I)\tCtrl-I"},
    {MenuRowKind::kItem, kIdExportCsv, "&Export CSV\tCtrl-E", "CSV書出(&E)\tCtrl-E"},
    {MenuRowKind::kEnd, 0, "", ""},
    {MenuRowKind::kPopup, 0, "&View", "表示(&V)"},
    {MenuRowKind::kCheckItem, kIdZoom25, "25%(&1)\tCtrl+1", "25%(&1)\tCtrl+1"},
    {MenuRowKind::kCheckItem, kIdZoom25 + 1, "50%(&2)\tCtrl+2", "50%(&2)\tCtrl+2"},
    {MenuRowKind::kCheckItem, kIdZoom25 + 2, "100%(&3)\tCtrl+3", "100%(&3)\tCtrl+3"},
    {MenuRowKind::kCheckItem, kIdZoom25 + 3, "200%(&4)\tCtrl+4", "200%(&4)\tCtrl+4"},
    {MenuRowKind::kCheckItem, kIdZoom25 + 4, "400%(5)\tCtrl+5", "400%(5)\tCtrl+5"},
    {MenuRowKind::kSeparator, 0, "", ""},
    {MenuRowKind::kCheckItem, kIdRateHi, "Hi\tCtrl+7", "高速\tCtrl+7"},
    {MenuRowKind::kCheckItem, kIdRateHi + 1, "Middle\tCtrl+8", "中速\tCtrl+8"},
    {MenuRowKind::kCheckItem, kIdRateHi + 2, "Low\tCtrl+9", "低速\tCtrl+9"},
    {MenuRowKind::kEnd, 0, "", ""},
    {MenuRowKind::kPopup, 0, "&Debugger", "デバッガ(&D)"},
    {MenuRowKind::kItem, kIdReset, "&Reset\tF2", "リセット(&R)\tF2"},
    {MenuRowKind::kItem, kIdGo, "&Go\tF5", "実行(&G)\tF5"},
    {MenuRowKind::kItem, kIdBreak, "&Break\tF4", "停止(&B)\tF4"},
    {MenuRowKind::kItem, kIdTrace, "&Trace\tF8", "トレース(&T)\tF8"},
    {MenuRowKind::kItem, kIdStep, "&Step\tF10", "ステップ(&S)\tF10"},
    {MenuRowKind::kEnd, 0, "", ""},
    {MenuRowKind::kPopup, 0, "&Help", "ヘルプ(&H)"},
    {MenuRowKind::kItem, kIdHelp, "&Help Topics", "トピックの検索(&H)"},
    {MenuRowKind::kItem, kIdAbout, "&About Segmo...", "バージョン情報(&A)..."},
    {MenuRowKind::kEnd, 0, "", ""},
};

// The buttons reuse the menu's command ids, so a click reaches the same case in OnCommand and the
// state set in OnUpdateUi serves both.
constexpr gui::ToolRow kTools[] = {
    {kIdNew, "New", "Create a new panel", "パネルの新規作成"},
    {kIdOpen, "Open", "Open a panel file", "パネルファイルを開く"},
    {kIdSave, "Save", "Save the panel", "パネルの保存"},
    {0, nullptr, nullptr, nullptr},
    {kIdEmulation, "Emulation", "Emulation", "エミュレーション"},
    {kIdPanelDefinition, "Panel", "Panel definition", "パネル定義"},
    {kIdShortDefinition, "Short", "Short definition", "ショート定義"},
    {0, nullptr, nullptr, nullptr},
    {kIdReset, "Reset", "Reset the target", "リセット"},
    {kIdGo, "Go", "Run the target", "実行"},
    {kIdBreak, "Break", "Stop the target", "停止"},
    {kIdTrace, "Trace", "Trace one instruction", "トレース"},
    {kIdStep, "Step", "Step over one instruction", "ステップ"},
    {0, nullptr, nullptr, nullptr},
    {kIdAbout, "About", "Program version", "バージョン情報"},
};

// The panel file type, registered at every start, with Segmo the program
// that opens panel files.
platform::DocumentType PanelFileType() {
  platform::DocumentType t;
  t.id = "qentra-segmo";
  t.program = platform::ProgramPath();
  t.name = "Segmo";
  t.comment = kTitle;
  t.mime_type = "application/x-qentra-zpe";
  t.type_name = "ZEM Panel File";
  t.patterns = {"*.zpe"};
  t.icon_svg = kSegmoIconSvg;
  t.default_application = true;
  return t;
}

struct Options {
  bool ide = false;
  std::string td;    // upper-cased
  std::string file;  // absolute
};

// One leading character is dropped from an option and the rest compared in upper case, so "-tdabc"
// gives td "ABC"; a later TD replaces an earlier one and unknown options are passed over. The
// first argument that is no option is the file, and further ones are ignored.
Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (const std::string& arg : args) {
    if (platform::IsOptionArgument(arg)) {
      std::string flag = arg.substr(1);
      std::string upper = flag;
      std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
      if (upper == "IDE") {
        o.ide = true;
      } else if (upper.rfind("TD", 0) == 0) {
        o.td = upper.substr(2);
      }
      continue;
    }
    if (o.file.empty()) o.file = platform::AbsolutePath(arg);
  }
  return o;
}

class CMainFrame;

}  // namespace

// Owns everything the frame works on: the frame holds references to the application and its
// document and must go before them. The member order matters too, since members are destroyed in
// reverse: the link goes before the desktop and the database it was built with.
class CSegmoApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;
  // OnInit also succeeds in cases where there is nothing to run, and then leaves the frame null;
  // the program ends here with status 0 without entering the event loop.
  int OnRun() override { return m_frame ? wxApp::OnRun() : 0; }

  paneldb::CPanelDatabase m_db;
  std::unique_ptr<CSegmoDoc> m_doc;
  std::unique_ptr<platform::Desktop> m_desktop;
  std::unique_ptr<CDebuggerLink> m_link;
  gui::WxEventLoop m_loop;
  Options m_options;
  // When set, from the TD option, ChooseChip returns it without asking the user.
  const paneldb::CChipDB* m_optionChip = nullptr;
  // The left pane's width for modes 0 to 2. The array is stored as 12 raw bytes, so its element
  // type and length are part of the stored format.
  int32_t m_paneWidths[3] = {500, 400, 300};
  CMainFrame* m_frame = nullptr;
};

namespace {

// Where the frame opens: the placement it was closed with, else where the
// desktop's default placement puts a first frame of 640 x 480, beside or
// cascaded from the frames other programs show.
struct Opening {
  gui::Rect rect;
  bool maximised = false;
};

// A placement that is missing or cannot be decoded falls back to the default place. Both ways pass
// the same least size of 200 by 150.
Opening OpeningPlace() {
  const auto bytes = platform::UserStore(kStoreProgram).GetBinary(kProfileSection, "FrameStatus");
  const auto record = bytes ? gui::FramePlacementRecord::Decode(*bytes) : std::nullopt;
  if (!record) return {gui::FirstFramePlace({640, 480}, {200, 150})};
  return {gui::RestoredFrameRect(record->normal, {200, 150}), record->show == gui::kShowCmdMaximised};
}

class CMainFrame : public wxFrame {
 public:
  // Delegates so that the stored placement is read once, before the wxFrame base needs its
  // position and size.
  explicit CMainFrame(CSegmoApp& app) : CMainFrame(app, OpeningPlace()) {}
  ~CMainFrame() override;

  // Shows the frame for the first time, at its opening place.
  void FirstShow();
  bool NewDocument();
  bool OpenDocument(const std::string& path);
  void UpdatePanes();
  void RestorePlacement();

 private:
  CMainFrame(CSegmoApp& app, const Opening& opening);
  void OnCommand(wxCommandEvent& event);
  void OnUpdateUi(wxUpdateUIEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnKey(wxKeyEvent& event);
  int64_t OnWindowMessage(const platform::WindowMessage& message);
  void DocRefreshed(int hint);
  bool Save(bool ask);
  bool ConfirmDiscard();
  void Message(const std::string& text) { gui::ShowMessageBox(this, text, "Segmo", gui::kMbIconExclamation); }
  const paneldb::CChipDB* ChooseChip();
  void Remember(const std::string& path);
  void StorePlacement();
  void OpenManual();

  CSegmoApp& m_app;
  CSegmoDoc& m_doc;
  CPanelEditor m_editor;
  ViewContext m_ctx;
  wxSplitterWindow* m_splitter = nullptr;
  CZpeView1* m_left = nullptr;
  CZpeView2* m_right = nullptr;
  wxTimer m_timer;
  std::unique_ptr<platform::WindowEndpoint> m_endpoint;
  std::string m_path;
  // The texts last put in the status panes, by pane number; entry 0 is not used.
  std::string m_lastPanes[3];
  platform::UserStore m_store{kStoreProgram};
  platform::RecentFileList m_recent{kRecentFiles};
  wxMenu* m_fileMenu = nullptr;
  Opening m_opening;
  wxRect m_normalRect;  // the frame's rectangle when last neither maximised nor minimised
  gui::ManualViewer m_manual{[this](const std::string& text) { Message(text); }};
};

// Builds the bars first, then the two views, then the event bindings, with the endpoint and the
// timer last. The document and the link must exist already, since both are dereferenced here, and
// the handlers bound here rely on the views being in place.
CMainFrame::CMainFrame(CSegmoApp& app, const Opening& opening)
    : wxFrame(nullptr, wxID_ANY, kTitle, wxPoint(opening.rect.x, opening.rect.y),
              wxSize(opening.rect.w, opening.rect.h)),
      m_app(app),
      m_doc(*app.m_doc),
      m_editor(*app.m_doc),
      m_timer(this),
      m_opening(opening),
      m_normalRect(opening.rect.x, opening.rect.y, opening.rect.w, opening.rect.h) {
  const gui::Language language = gui::CurrentLanguage();
  SetMenuBar(gui::BuildMenuBar(kMenu, language));
  gui::SetProgramIcon(this, kSegmoIconSvg);
  m_fileMenu = GetMenuBar()->GetMenu(0);
  m_recent.ReadList(m_store);
  gui::ShowRecentFiles(m_fileMenu, kIdRecent1, kRecentFiles, m_recent.Entries(), 2);
  gui::AddTools(CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS), kTools, language);
  CreateStatusBar(3);
  // Pane 1 is sized by "TQ43F1234  ", pane 2 by "TQ43F1234/RESET  ";
  // pane 0, the message pane, takes the rest, at least as much as pane 1.
  int status_least = 0;
  {
    wxClientDC dc(this);
    dc.SetFont(GetStatusBar()->GetFont());
    // Room for the pane's borders and the size grip besides the text.
    const int widths[3] = {-1, dc.GetTextExtent("TQ43F1234  ").x + 16,
                           dc.GetTextExtent("TQ43F1234/RESET  ").x + 32};
    SetStatusWidths(3, widths);
    // Pane 0 is counted with the width of pane 1. With widths of 90 and 150 the frame needs 2 * 90
    // + 150 = 330 pixels.
    status_least = 2 * widths[1] + widths[2];
  }

  // The grid metrics of a 9-point fixed-pitch font and its turned twin.
  m_ctx.doc = &m_doc;
  m_ctx.editor = &m_editor;
  m_ctx.normal = wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE).FaceName("Liberation Mono"));
  m_ctx.turned = m_ctx.normal;
  {
    wxClientDC dc(this);
    dc.SetFont(m_ctx.normal);
    const wxFontMetrics fm = dc.GetFontMetrics();
    // Holds the cell to at least 1 by 2 pixels, whatever the font reports.
    m_ctx.metrics.w = std::max(1, fm.averageWidth);
    m_ctx.metrics.h = std::max(2, fm.height + fm.externalLeading);
  }

  // The splitter is made at the frame's size, so the first split gives
  // both panes their room; neither pane, nor the frame, gets smaller than a
  // view's two scroll bars need. The frame is never narrower than its
  // status panes either: a pane of negative width is redrawn at every text
  // shown in it (the menus' help) as a negative rectangle.
  m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, GetClientSize(), wxSP_3D | wxSP_LIVE_UPDATE);
  m_left = new CZpeView1(m_splitter, m_ctx);
  m_right = new CZpeView2(m_splitter, m_ctx);
  // The views learn of each other only now, because each needs the other to have been created.
  m_left->SetPeer(m_right);
  m_right->SetPeer(m_left);
  const wxSize least = gui::LeastScrollingSize(m_left);
  m_splitter->SetMinimumPaneSize(std::max(20, least.x));
  // The larger of two needs: both panes plus the sash, or the status panes. With a least pane of
  // 40 and a sash of 5 the panes need 85, so a status bar that needs 330 decides the width.
  const wxSize least_client(std::max(2 * std::max(20, least.x) + m_splitter->GetSashSize(), status_least), least.y);
  SetMinClientSize(least_client);
  // Once shown the frame knows its decorations, which the least size of its
  // outside counts besides the bars.
  Bind(wxEVT_SHOW, [this, least_client](wxShowEvent& e) {
    e.Skip();
    if (e.IsShown()) SetMinClientSize(least_client);
  });
  m_splitter->SplitVertically(m_left, m_right, 200);
  // Each mode keeps its own left-pane width.
  m_left->on_mode_change = [this](int mode) {
    if (mode >= 0 && mode < 3) m_splitter->SetSashPosition(m_app.m_paneWidths[mode]);
  };
  m_splitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [this](wxSplitterEvent& e) {
    e.Skip();
    // The width is filed under the mode the left view reports, not under the document's current
    // one.
    const int mode = m_left->SeenMode();
    if (mode >= 0 && mode < 3) m_app.m_paneWidths[mode] = e.GetSashPosition();
  });
  // The document belongs to the application and outlives the frame, so the destructor has to clear
  // this callback again.
  m_doc.on_refresh = [this](int hint) { DocRefreshed(hint); };

  // Plain keys without a modifier are turned into the same commands as the menu rows. The arrows
  // have no menu row; their ids run right, left, up, down, the order of kSteps in OnCommand.
  std::vector<wxAcceleratorEntry> keys = {
      {wxACCEL_NORMAL, WXK_RETURN, kIdEmulation},      {wxACCEL_NORMAL, WXK_SPACE, kIdPanelDefinition},
      {wxACCEL_NORMAL, WXK_INSERT, kIdShortDefinition}, {wxACCEL_NORMAL, WXK_RIGHT, kIdRight},
      {wxACCEL_NORMAL, WXK_LEFT, kIdRight + 1},         {wxACCEL_NORMAL, WXK_UP, kIdRight + 2},
      {wxACCEL_NORMAL, WXK_DOWN, kIdRight + 3},
  };
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));

  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
  Bind(wxEVT_TOOL, &CMainFrame::OnCommand, this);
  // Remembers the rectangle only while the frame is shown in its normal state. StorePlacement
  // falls back on it when the frame is closed maximised or minimised, when GetRect would give the
  // wrong size.
  auto track = [this](auto& e) {
    e.Skip();
    if (!IsMaximized() && !IsIconized() && IsShown()) m_normalRect = GetRect();
  };
  Bind(wxEVT_SIZE, [track](wxSizeEvent& e) { track(e); });
  Bind(wxEVT_MOVE, [track](wxMoveEvent& e) { track(e); });
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUi, this);
  Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this);
  Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);

  std::string error;
  // The endpoint is how other programs reach this one, under the class name that a second start
  // looks for. Failing to make it is reported but not fatal: the window works on, and the link is
  // simply not given a window of its own.
  m_endpoint = m_app.m_desktop->CreateEndpoint(
      kSegmoWindowClass, kTitle, m_app.m_loop,
      [this](const platform::WindowMessage& m) { return OnWindowMessage(m); }, &error);
  if (!m_endpoint) std::fprintf(stderr, "Segmo: no window endpoint: %s\n", error.c_str());
  if (m_endpoint) m_app.m_link->SetOwnWindow(m_endpoint->Handle());
  m_timer.Start(kLinkTimerMs);
  UpdatePanes();
}

// Cuts the ways back into the frame before its members go: the timer, the document's refresh
// callback and the endpoint, whose handler captured this frame.
CMainFrame::~CMainFrame() {
  m_timer.Stop();
  m_doc.on_refresh = nullptr;
  m_endpoint.reset();
}

// Handles the restore and close requests itself and passes every other message to the link, whose
// result is returned to the sender. A close request goes through OnClose, so the user may still
// cancel it; the sender gets 1 either way. Waking the idle handler lets OnIdle bring the link's
// news into the document.
int64_t CMainFrame::OnWindowMessage(const platform::WindowMessage& m) {
  if (m.message == platform::kWmSysCommand && m.wparam == platform::kScRestore) {
    // A second start asks the first to come to the front.
    Iconize(false);
    Show();
    Raise();
    return 1;
  }
  if (m.message == platform::kWmClose) {
    Close();
    return 1;
  }
  const int64_t r = m_app.m_link->OnWindowMessage(m);
  wxWakeUpIdle();
  return r;
}

void CMainFrame::DocRefreshed(int hint) {
  m_left->OnDocUpdate(hint);
  m_right->OnDocUpdate(hint);
}

// The link does its periodic work first; the idle event asked for afterwards then carries any
// result to the document and the status bar.
void CMainFrame::OnTimer(wxTimerEvent&) {
  m_app.m_link->OnTimer();
  wxWakeUpIdle();
}

// This is where the link's state reaches the document: message and timer handlers only feed the
// link and wake this one. An empty notice leaves pane 0 alone, so other text there is not wiped.
// No further idle events are requested, which keeps the program from spinning while nothing
// happens.
void CMainFrame::OnIdle(wxIdleEvent& event) {
  CDebuggerLink& link = *m_app.m_link;
  FollowDebugger(link, m_doc);
  const std::string notice = link.TakeNotice();
  if (!notice.empty()) SetStatusText(wxString::FromUTF8(notice), 0);
  UpdatePanes();
  event.RequestMore(false);
}

// Runs at every idle event, so a pane is written only when its text has changed. Pane 0 is left
// out because notices and the menus' help use it. The chip name is shown only while the document
// is valid.
void CMainFrame::UpdatePanes() {
  const std::string panes[3] = {"", m_doc.valid && m_doc.chip ? m_doc.chip->name : "", m_app.m_link->LinkPaneText()};
  for (int i = 1; i < 3; ++i) {
    if (panes[i] == m_lastPanes[i]) continue;
    m_lastPanes[i] = panes[i];
    SetStatusText(wxString::FromUTF8(panes[i]), i);
  }
}

// Returns the chip from the command line if there is one, else asks the user, with the suggestion
// based on the chip the debugger reports. Null means the dialog was cancelled. The names go into
// the list in the order of the choice, so the dialog's index can be handed back unchanged.
const paneldb::CChipDB* CMainFrame::ChooseChip() {
  if (m_app.m_optionChip) return m_app.m_optionChip;
  const paneldb::ChipChoice choice = paneldb::OpenChipChoice(m_app.m_db, m_app.m_link->ReportedChip());
  wxArrayString names;
  for (const std::string& n : choice.names) names.Add(wxString::FromUTF8(n));
  wxSingleChoiceDialog dialog(this, "", gui::CurrentLanguage() == gui::Language::kJapanese ? wxString::FromUTF8("機種選択") : wxString("Select Chip"), names);
  gui::GiveChoiceListRows(dialog, 8);
  if (choice.selected >= 0) dialog.SetSelection(choice.selected);
  // At program start the frame has only just been shown, so the dialog waits until its parent is
  // on the screen.
  gui::WaitUntilMapped(this);
  if (dialog.ShowModal() != wxID_OK) return nullptr;
  paneldb::ChipChoice picked = choice;
  picked.selected = dialog.GetSelection();
  return paneldb::AcceptChipChoice(m_app.m_db, picked);
}

// Clears the document before the chip is asked for, so the old panel is lost even if the user
// cancels; callers with a panel open must go through ConfirmDiscard first. On failure the frame
// stays, untitled, with the cleared document, and the result is false.
bool CMainFrame::NewDocument() {
  m_doc.Reset();
  m_path.clear();
  const bool ok = m_doc.NewPanelLayout(ChooseChip());
  if (ok) {
    m_doc.mode = kEmulation;
    // Laying out a new panel does not count as a change by the user, so closing it untouched asks
    // nothing.
    m_doc.modified = false;
  }
  // The debugger's current display goes in before the refresh, so the redraw already uses it.
  m_doc.SetDisplayState(m_app.m_link->Display());
  m_doc.RefreshPanel();
  SetTitle(wxString::Format("Untitled - %s", kTitle));
  return ok;
}

// A file that cannot be read leaves the document untouched, and a damaged one ends with a message.
// A file that holds no panel gets a new layout for a chosen chip and keeps its path, so a later
// Save writes the panel there. Path, title and recent list change only on success. Callers must
// have settled unsaved changes beforehand.
bool CMainFrame::OpenDocument(const std::string& path) {
  // Under the IDE option a missing file is created empty, so that the read below finds one and the
  // new-panel path can take over.
  if (m_app.m_options.ide && !platform::FileExists(path)) platform::AtomicWriteFile(path, "");
  std::string bytes, error;
  if (!platform::ReadWholeFile(path, bytes, &error)) {
    Message("Cannot open " + path + ": " + error);
    return false;
  }
  const CSegmoDoc::ReadResult r = m_doc.ReadPanelFile(bytes, &error);
  if (r == CSegmoDoc::ReadResult::kDamaged) {
    Message("The panel file " + path + " is damaged: " + error + ".");
    // Redrawn on failure as well, so the views show whatever the read left in the document.
    m_doc.RefreshPanel();
    return false;
  }
  // Not one of our files at all: said before the new panel's chip is asked
  // for, whose Cancel leaves the file as it is.
  if (r == CSegmoDoc::ReadResult::kNoPanel && !CSegmoDoc::LooksLikePanelFile(bytes))
    Message(path + " is not a panel file: its contents are not used, and a new panel is made in "
                   "its place.");
  if (r == CSegmoDoc::ReadResult::kNoPanel && !m_doc.NewPanelLayout(ChooseChip())) {
    m_doc.RefreshPanel();
    return false;
  }
  m_path = path;
  m_doc.mode = kEmulation;
  m_doc.modified = false;
  m_doc.SetDisplayState(m_app.m_link->Display());
  m_doc.RefreshPanel();
  SetTitle(wxString::FromUTF8(platform::FileNameOf(path)) + " - " + kTitle);
  Remember(path);
  return true;
}

// Asks for a name when told to or when the panel has none yet. The name is held in a local until
// the write succeeds, so a cancelled dialog or failed write changes neither the panel's path nor
// its modified flag. ConfirmDiscard relies on the false result to keep the panel open.
bool CMainFrame::Save(bool ask) {
  if (!m_doc.valid) return false;
  std::string path = m_path;
  if (ask || path.empty()) {
    if (!gui::ShowFileDialog(this, gui::FileDialogMode::kSaveAs, "zpe", "ZEM Panel File (*.zpe)|*.zpe||", path)) {
      return false;
    }
  }
  std::string error;
  if (!platform::AtomicWriteFile(path, m_doc.WritePanelFile(), &error)) {
    Message("The panel was not saved: " + error + ".");  // the error names the file
    return false;
  }
  m_path = path;
  m_doc.modified = false;
  SetTitle(wxString::FromUTF8(platform::FileNameOf(path)) + " - " + kTitle);
  Remember(path);
  return true;
}

// The list, its stored copy and the File menu must change together; OnCommand does the same when
// it removes an entry.
void CMainFrame::Remember(const std::string& path) {
  m_recent.Add(path);
  m_recent.WriteList(m_store);
  gui::ShowRecentFiles(m_fileMenu, kIdRecent1, kRecentFiles, m_recent.Entries(), 2);
}

void CMainFrame::FirstShow() {
  gui::ShowFrameLaidOut(*this);
  // A window manager places a frame itself when it maps it: the opening
  // place is asked for again once the frame is on the screen.
  gui::MoveOnceMapped(*this, m_opening.rect.x, m_opening.rect.y);
}

// Puts the frame at its opening place once the first document is open
// (the placement it was closed with, else beside the other programs'
// frames), and maximises it when it was closed maximised.
void CMainFrame::RestorePlacement() {
  const gui::Rect& r = m_opening.rect;
  SetSize(r.x, r.y, r.w, r.h);
  // Set directly, without relying on a size event, so that a frame maximised below and closed in
  // that state still stores its normal rectangle.
  m_normalRect = wxRect(r.x, r.y, r.w, r.h);
  Show();
  // Asked for again once the frame is on the screen, where a window manager
  // has placed it by itself.
  gui::PlaceMappedFrame(*this, r);
  // Maximising comes last, after the normal place is set, so that undoing it returns the frame to
  // that place.
  if (m_opening.maximised) Maximize(true);
}

// The record holds edges, not a size: a frame at 100, 50 of 640 by 480 is stored as 100, 50, 740,
// 530. A frame that is minimised but not maximised is stored as a normal one, so the next start
// does not open it hidden.
void CMainFrame::StorePlacement() {
  gui::FramePlacementRecord record;
  record.show = IsMaximized() ? gui::kShowCmdMaximised : gui::kShowCmdShow;
  const wxRect r = IsMaximized() || IsIconized() ? m_normalRect : GetRect();
  record.normal = {r.x, r.y, r.x + r.width, r.y + r.height};
  const auto bytes = record.Encode();
  m_store.WriteBinary(kProfileSection, "FrameStatus", std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Help Topics: the emulator's manual in the tool folder, in the user's
// language, shown by the desktop's viewer.
void CMainFrame::OpenManual() {
  const std::string manual = platform::JoinPath(
      platform::ProgramFolder(),
      gui::CurrentLanguage() == gui::Language::kJapanese ? "Manuals/Segmo_J.html" : "Manuals/Segmo_E.html");
  if (!platform::FileExists(manual)) {
    Message("The manual " + manual + " is not there.");
    return;
  }
  m_manual.Open(manual);
}

// True means the caller may replace or close the panel. An unmodified or invalid document needs no
// question. After Yes the result is that of Save, so cancelling the file dialog or failing to
// write also stops the caller's action.
bool CMainFrame::ConfirmDiscard() {
  if (!m_doc.valid || !m_doc.modified) return true;
  // Yes saves, No drops the changes, Cancel keeps the panel open unsaved.
  const int answer = gui::ShowMessageBox(this, "Save changes to the panel?", "Segmo",
                                         gui::kMbYesNoCancel | gui::kMbIconQuestion);
  if (answer == gui::kIdYes) return Save(false);
  return answer == gui::kIdNo;
}

// Serves the menu, the tool bar and the accelerator keys alike. Single commands are handled in the
// switch and return; ids from the numbered runs fall through to the range tests below it.
void CMainFrame::OnCommand(wxCommandEvent& event) {
  const int id = gui::CommandId(event.GetId());
  CDebuggerLink& link = *m_app.m_link;
  std::string path, message;
  Picture picture;
  switch (id) {
    case kIdNew:
      if (ConfirmDiscard()) NewDocument();
      return;
    case kIdOpen:
      if (ConfirmDiscard() &&
          gui::ShowFileDialog(this, gui::FileDialogMode::kOpen, "zpe", "ZEM Panel File (*.zpe)|*.zpe||", path)) {
        OpenDocument(path);
      }
      return;
    case kIdSave: Save(false); return;
    case kIdSaveAs: Save(true); return;
    case kIdExit: Close(); return;
    case kIdEmulation: m_doc.SetMode(kEmulation); return;
    case kIdPanelDefinition: m_doc.SetMode(kPanelDefinition); return;
    case kIdShortDefinition: m_doc.SetMode(kShortDefinition); return;
    case kIdLoadDefinition:
    case kIdLoadBackground:
      if (!m_doc.valid) return;
      path = ".";
      if (!gui::ShowFileDialog(this, gui::FileDialogMode::kOpen, "bmp",
                               "Bitmap files(*.bmp;*.gif;*.jpg;*.emf;*.wmf)|*.bmp;*.gif;*.jpg;*.emf;*.wmf||", path)) {
        return;
      }
      // Nothing has been applied at this point, so a picture that cannot be loaded leaves the
      // panel as it was.
      if (!LoadPicturePixels(path, picture, message)) {
        Message(message);
        return;
      }
      if (id == kIdLoadBackground) {
        m_doc.ApplyBackgroundPicture(picture);
      } else if (!m_doc.ApplyDefinitionPicture(picture, &message) || !message.empty()) {
        if (!message.empty()) Message(message);
      }
      return;
    case kIdDeleteAll: m_doc.UnassignAll(); return;
    case kIdMultiple: m_doc.ToggleMultiple(); return;
    case kIdImportCsv: {
      if (!m_doc.valid) return;
      path = ".";
      if (!gui::ShowFileDialog(this, gui::FileDialogMode::kOpen, "csv", "CSV files(*.csv)|*.csv|All files(*.*)|*.*||",
                               path)) {
        return;
      }
      std::string text;
      // Files are read up to a limit of 64 MiB, which is 67,108,864 bytes.
      if (!platform::ReadWholeFile(path, text, nullptr, uint64_t{64} << 20)) {
        Message("Fail to open CSV file!");
        return;
      }
      m_doc.ImportConnectionsCsv(text);
      return;
    }
    case kIdExportCsv:
      if (!m_doc.valid) return;
      path = ".";
      if (!gui::ShowFileDialog(this, gui::FileDialogMode::kSaveAs, "csv",
                               "CSV files(*.csv)|*.csv|All files(*.*)|*.*||", path)) {
        return;
      }
      if (!platform::AtomicWriteFile(path, m_doc.ExportConnectionsCsv())) Message("Fail to create CSV file!");
      return;
    // The five run commands each send a fixed command line through the link. OnUpdateUi disables
    // them while the link is not active.
    case kIdReset: link.SendCommand("@RESET"); return;
    case kIdGo: link.SendCommand("+G NOMSG"); return;
    case kIdBreak: link.SendCommand("_STOP NOMSG"); return;
    case kIdTrace: link.SendCommand("+T NOMSG"); return;
    case kIdStep: link.SendCommand("+P NOMSG"); return;
    case kIdAbout:
      gui::ShowMessageBox(this, std::string("Segmo Version ") + kVersion, "About Segmo", gui::kMbIconInformation);
      return;
    case kIdHelp: OpenManual(); return;
    default: break;
  }
  // Id 57618 gives entry 2. The menu has ids for four entries but the list may hold fewer, so the
  // index is checked before the user is asked about unsaved changes.
  if (id >= kIdRecent1 && id < kIdRecent1 + static_cast<int>(kRecentFiles)) {
    const size_t i = static_cast<size_t>(id - kIdRecent1);
    if (i < m_recent.Entries().size() && ConfirmDiscard()) {
      // A copy, because a successful OpenDocument puts the path into this same list while still
      // using its argument.
      const std::string file = m_recent.Entries()[i];
      if (!OpenDocument(file)) {
        // Index i still names the same entry here: OpenDocument touches the list only when it
        // succeeds.
        m_recent.Remove(i);
        m_recent.WriteList(m_store);
        gui::ShowRecentFiles(m_fileMenu, kIdRecent1, kRecentFiles, m_recent.Entries(), 2);
      }
    }
    return;
  }
  // The document counts zoom from 100 %: 25 % is -2, 100 % is 0 and 400 % is 2. Id 32792, for
  // example, gives 32792 - 32790 - 2 = 0.
  if (id >= kIdZoom25 && id <= kIdZoom25 + 4) m_doc.SetZoom(id - kIdZoom25 - 2);
  else if (id >= kIdRateHi && id <= kIdRateHi + 2) m_doc.rate = id - kIdRateHi;
  else if (id >= kIdRight && id <= kIdRight + 3) {
    // Indexed by the distance from kIdRight, so its order must match the arrow entries in the
    // accelerator table.
    static constexpr CSegmoDoc::Step kSteps[] = {CSegmoDoc::Step::kRight, CSegmoDoc::Step::kLeft,
                                                 CSegmoDoc::Step::kUp, CSegmoDoc::Step::kDown};
    m_doc.StepSelection(kSteps[id - kIdRight]);
  } else {
    // Ids unknown here go on to the toolkit's other handlers.
    event.Skip();
  }
}

// Sets the enabled and checked state of the menu rows and tool buttons from the document and the
// link. Nothing is cached, so a mode changed by a key or by a newly opened file shows up by
// itself.
void CMainFrame::OnUpdateUi(wxUpdateUIEvent& event) {
  const int id = gui::CommandId(event.GetId());
  const bool valid = m_doc.valid != 0;
  switch (id) {
    case kIdEmulation: event.Enable(valid); event.Check(m_doc.mode == kEmulation); return;
    case kIdPanelDefinition: event.Enable(valid); event.Check(m_doc.mode == kPanelDefinition); return;
    case kIdShortDefinition:
      // Short definition is offered only for chips with a VFD panel; the chip pointer is tested
      // first because a document may have none.
      event.Enable(valid && m_doc.chip && m_doc.chip->panel_type == paneldb::kVfdPanel);
      event.Check(m_doc.mode == kShortDefinition);
      return;
    case kIdMultiple: event.Enable(m_doc.MultipleAllowed()); event.Check(m_doc.multiple != 0); return;
    case kIdLoadDefinition:
    case kIdLoadBackground:
    case kIdDeleteAll:
    case kIdImportCsv:
    case kIdExportCsv:
    case kIdSave:
    case kIdSaveAs: event.Enable(valid); return;
    case kIdReset:
    case kIdGo:
    case kIdBreak:
    case kIdTrace:
    case kIdStep: event.Enable(m_app.m_link->Active()); return;
    default: break;
  }
  // Must use the same arithmetic as OnCommand, or the check mark would sit on a different row from
  // the one chosen.
  if (id >= kIdZoom25 && id <= kIdZoom25 + 4) event.Check(m_doc.zoom == id - kIdZoom25 - 2);
  else if (id >= kIdRateHi && id <= kIdRateHi + 2) event.Check(m_doc.rate == id - kIdRateHi);
  else event.Skip();
}

// Asks about unsaved changes only when the close can still be refused; a forced close goes
// straight on. The placement is stored while the window still has its geometry, and Destroy comes
// last, deleting the frame once pending events are done.
void CMainFrame::OnClose(wxCloseEvent& event) {
  if (event.CanVeto() && !ConfirmDiscard()) {
    event.Veto();
    return;
  }
  m_timer.Stop();
  StorePlacement();
  Destroy();
}

}  // namespace

// Sets up in order of need: session folder, single-instance check, chip database, options,
// document and link, then the frame. Only a missing session folder returns false. The other early
// ends return true with no frame, so that OnRun finishes quietly and OnExit still runs.
bool CSegmoApp::OnInit() {
  gui::ReportToolkitAssertsOnStderr();
  wxInitAllImageHandlers();
  const std::string runtime = gui::SessionFolderOrExplain("Segmo");
  if (runtime.empty()) return false;
  m_desktop = std::make_unique<platform::Desktop>(runtime);
  // One emulator a desktop: a second start brings the first to the front.
  if (const platform::WindowHandle first = m_desktop->FindWindow(kSegmoWindowClass)) {
    m_desktop->PostMessage(first, platform::kWmSysCommand, platform::kScRestore, 0);
    return true;  // OnRun ends at once without a frame
  }
  if (!paneldb::LocateChipDb(m_db, platform::ProgramFolder(), [](const std::string& text) {
        gui::ShowMessageBox(nullptr, text, "Segmo", gui::kMbIconExclamation);
      })) {
    gui::ShowMessageBox(nullptr, "Segmo Database not found!", "Segmo", gui::kMbIconExclamation);
    return true;
  }
  gui::RegisterProgramDocuments(PanelFileType());
  m_options = ParseOptions(gui::ArgumentBytes(argc, argv));
  // The option text is already upper-cased. The chip found is used for every new panel in this
  // run, not just the first.
  if (!m_options.td.empty()) m_optionChip = m_db.FindByChipList(m_options.td, false);
  platform::UserStore store(kStoreProgram);
  // The bytes are copied straight over three 32-bit widths, so a stored value of any other size is
  // ignored and the defaults stay.
  if (auto widths = store.GetBinary(kProfileSection, "PaneWidth"); widths && widths->size() == 12) {
    std::memcpy(m_paneWidths, widths->data(), 12);
  }
  // The document and the link must exist before the frame, whose constructor binds to both.
  m_doc = std::make_unique<CSegmoDoc>(m_db);
  m_link = std::make_unique<CDebuggerLink>(*m_desktop, m_db);
  // Work done by the event loop's callbacks is followed by an idle event, so OnIdle can pass on
  // what they changed.
  m_loop.SetAfterCallback([] { wxWakeUpIdle(); });
  m_frame = new CMainFrame(*this);
  // Shown before a document is opened, because opening may bring up the chip dialog or a message,
  // which need the frame as their parent.
  m_frame->FirstShow();
  SetTopWindow(m_frame);
  const bool opened = m_options.file.empty() ? m_frame->NewDocument() : m_frame->OpenDocument(m_options.file);
  // A named file that cannot be opened ends the program, while a cancelled new panel leaves the
  // frame open without one. Clearing m_frame is what makes OnRun return at once, as Destroy may
  // delete the window only later.
  if (!opened && !m_options.file.empty()) {
    m_frame->Destroy();
    m_frame = nullptr;
    return true;
  }
  m_frame->RestorePlacement();
  return true;
}

int CSegmoApp::OnExit() {
  // The document exists only if startup got past the stored widths. Without this test a second
  // start, which ends early, would overwrite the user's widths with the defaults.
  if (m_doc) {
    platform::UserStore store(kStoreProgram);
    std::vector<uint8_t> widths(12);
    std::memcpy(widths.data(), m_paneWidths, 12);
    store.WriteBinary(kProfileSection, "PaneWidth", widths);
  }
  return wxApp::OnExit();
}

}  // namespace segmo

using segmo::CSegmoApp;
QENTRA_IMPLEMENT_APP(CSegmoApp)
