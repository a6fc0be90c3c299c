#include "glyph/app/glf_frame.h"

#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/display.h>
#include <wx/kbdstate.h>
#include <wx/menu.h>
#include <wx/mimetype.h>
#include <wx/printdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <fstream>
#include <sstream>

#include "glyph/app/glf_dialogs.h"
#include "glyph/app/glf_print.h"
#include "glyph/app/glf_toolbar.h"
#include "glyph/app/glf_view.h"
#include "glyph/doc/colour_file.h"
#include "glyph/doc/crd_file.h"
#include "glyph/doc/dot_map.h"
#include "glyph/edit/commands.h"
#include "glyph/edit/frame_status.h"
#include "gui/common_dialogs.h"
#include "gui/mdi_child.h"
#include "gui/mdi_client.h"
#include "gui/menu_builder.h"
#include "gui/resource_tables.h"
#include "platform/path.h"
#include "platform/user_store.h"

namespace glyph {

namespace {

using gui::MenuRowKind;
constexpr MenuRowKind P = MenuRowKind::kPopup, I = MenuRowKind::kItem,
                      C = MenuRowKind::kCheckItem, S = MenuRowKind::kSeparator,
                      E = MenuRowKind::kEnd;

// The pop-ups the frame fills from the active view, found by their texts.
const gui::MenuRow kLeftColourRow{P, 0, "Color of &Left Click", "左クリックの色(&L)"};
const gui::MenuRow kRightColourRow{P, 0, "Color of Ri&ght Click", "右クリックの色(&G)"};
const gui::MenuRow kConfigRow{P, 0, "&Font Configuration", "フォント構成(&F)"};
const gui::MenuRow kModeRow{P, 0, "&Edit Mode", "編集モード(&E)"};
const gui::MenuRow kDepthRows[4] = {
    {P, 0, "&1bit/pixel Mode", "1ビット/ピクセル モード(&1)"},
    {P, 0, "&2bit/pixel Mode", "2ビット/ピクセル モード(&2)"},
    {P, 0, "&3bit/pixel Mode", "3ビット/ピクセル モード(&3)"},
    {P, 0, "&4bit/pixel Mode", "4ビット/ピクセル モード(&4)"},
};

const gui::MenuRow kMenu[] = {
    {P, 0, "&File", "ファイル(&F)"},
    {I, kCmdFileNew, "&New\tCtrl+N", "新規作成(&N)\tCtrl+N"},
    {I, kCmdFileOpen, "&Open...\tCtrl+O", "開く(&O)...\tCtrl+O"},
    {I, kCmdFileClose, "&Close", "閉じる(&C)"},
    {I, kCmdFileSave, "&Save\tCtrl+S", "上書き保存(&S)\tCtrl+S"},
    {I, kCmdFileSaveAs, "Save &As...", "名前を付けて保存(&A)..."},
    {S, 0, nullptr, nullptr},
    {I, kCmdFileProperty, "Propert&y of File...", "ファイルのプロパティ(&Y)..."},
    {S, 0, nullptr, nullptr},
    {I, kCmdLoadColour, "&Load Color Setting...", "色設定の読み込み(&L)..."},
    {I, kCmdSaveColour, "Sa&ve Color Setting...", "色設定の保存(&V)..."},
    {I, kCmdColourFromBitmap, "Get Color from &BMP file...", "BMPファイルから色を取得(&B)..."},
    {S, 0, nullptr, nullptr},
    {I, kCmdPrint, "&Print...\tCtrl+P", "印刷(&P)...\tCtrl+P"},
    {I, kCmdPrintPreview, "Print Pre&view", "印刷プレビュー(&V)"},
    {I, kCmdPrintSetup, "P&rint Setup...", "プリンタの設定(&R)..."},
    {S, 0, nullptr, nullptr},
    {I, kCmdAppExit, "E&xit", "終了(&X)"},
    {E, 0, nullptr, nullptr},
    {P, 0, "&Edit", "編集(&E)"},
    {I, kCmdUndo, "&Undo\tCtrl+Z", "元に戻す(&U)\tCtrl+Z"},
    {I, kCmdRedo, "&Redo\tCtrl+Y", "やり直し(&R)\tCtrl+Y"},
    {I, kCmdInitializeOrder, "&Initialize Order\tCtrl+I", "並び順の初期化(&I)\tCtrl+I"},
    {S, 0, nullptr, nullptr},
    {I, kCmdCut, "Cu&t\tCtrl+X", "切り取り(&T)\tCtrl+X"},
    {I, kCmdCopy, "&Copy\tCtrl+C", "コピー(&C)\tCtrl+C"},
    {I, kCmdPaste, "&Paste\tCtrl+V", "貼り付け(&P)\tCtrl+V"},
    {S, 0, nullptr, nullptr},
    kLeftColourRow,
    {E, 0, nullptr, nullptr},
    kRightColourRow,
    {E, 0, nullptr, nullptr},
    {S, 0, nullptr, nullptr},
    {C, kCmdDotSelectMode, "Enter &Dot Select Mode\tCtrl+D", "ドット選択モード(&D)\tCtrl+D"},
    {I, kCmdCancelSelection, "Cancel Se&lection\tEsc", "選択の解除(&L)\tEsc"},
    {P, 0, "&Operation on Selection", "選択範囲の操作(&O)"},
    {I, kCmdClear, "&Clear\tDel", "クリア(&C)\tDel"},
    {I, kCmdSet, "&Set\tIns", "セット(&S)\tIns"},
    {I, kCmdInvertColour, "Invert C&olor\tShift+I", "色の反転(&O)\tShift+I"},
    {I, kCmdInvertVertically, "Invert &Vertically\tShift+V", "上下反転(&V)\tShift+V"},
    {I, kCmdInvertHorizontally, "Invert &Horizontally\tShift+H", "左右反転(&H)\tShift+H"},
    {E, 0, nullptr, nullptr},
    {P, 0, "Generate &Source code", "ソースコードの生成(&S)"},
    {I, kCmdSourceFirst, "For &Assembler", "アセンブラ用(&A)"},
    {I, kCmdSourceFirst + 1, "For Assembler(&Data Only)", "アセンブラ用(データのみ)(&D)"},
    {I, kCmdSourceFirst + 2, "For &C", "C言語用(&C)"},
    {I, kCmdSourceFirst + 3, "For C(Data &Only)", "C言語用(データのみ)(&O)"},
    {E, 0, nullptr, nullptr},
    {E, 0, nullptr, nullptr},
    {P, 0, "&View", "表示(&V)"},
    {C, kCmdViewToolbar, "&Toolbar", "ツールバー(&T)"},
    {C, kCmdViewStatusBar, "&Status Bar", "ステータスバー(&S)"},
    {C, kCmdGrid, "&Grid", "グリッド(&G)"},
    {S, 0, nullptr, nullptr},
    kConfigRow,
    {E, 0, nullptr, nullptr},
    kModeRow,
    {E, 0, nullptr, nullptr},
    {S, 0, nullptr, nullptr},
    {C, kCmdMagnification, "Magnification x&1\tAlt+1", "拡大率 x1(&1)\tAlt+1"},
    {C, kCmdMagnification + 1, "Magnification x&2\tAlt+2", "拡大率 x2(&2)\tAlt+2"},
    {C, kCmdMagnification + 2, "Magnification x&4\tAlt+4", "拡大率 x4(&4)\tAlt+4"},
    {C, kCmdMagnification + 3, "Magnification x&8\tAlt+8", "拡大率 x8(&8)\tAlt+8"},
    {C, kCmdChangePlacement, "Change &Placement\tShift+P", "配置の変更(&P)\tShift+P"},
    {S, 0, nullptr, nullptr},
    {P, 0, "Set &Color", "色の設定(&C)"},
    kDepthRows[0],
    {E, 0, nullptr, nullptr},
    kDepthRows[1],
    {E, 0, nullptr, nullptr},
    kDepthRows[2],
    {E, 0, nullptr, nullptr},
    kDepthRows[3],
    {E, 0, nullptr, nullptr},
    {E, 0, nullptr, nullptr},
    {E, 0, nullptr, nullptr},
    {P, 0, "&Window", "ウィンドウ(&W)"},
    {I, kCmdWindowCascade, "&Cascade", "重ねて表示(&C)"},
    {I, kCmdWindowTile, "&Tile", "並べて表示(&T)"},
    {E, 0, nullptr, nullptr},
    {P, 0, "&Help", "ヘルプ(&H)"},
    {I, kCmdHelpTopics, "&Help Topics", "トピックの検索(&H)"},
    {S, 0, nullptr, nullptr},
    {I, kCmdAbout, "&About GLF2...", "バージョン情報(&A)..."},
    {E, 0, nullptr, nullptr},
};

// Keys beyond the menus' own.
const gui::AcceleratorRow kKeys[] = {
    {gui::kAccelAlt, 0x08, kCmdUndo},
    {gui::kAccelShift, gui::kKeyDelete, kCmdCut},
    {gui::kAccelCtrl, gui::kKeyInsert, kCmdCopy},
    {gui::kAccelShift, gui::kKeyInsert, kCmdPaste},
    {gui::kAccelPlain, gui::kKeyF1 + 5, kCmdNextPane},
    {gui::kAccelShift, gui::kKeyF1 + 5, kCmdPreviousPane},
    {gui::kAccelCtrl | gui::kAccelShift | gui::kAccelAlt, 'F', kCmdEditFixedFonts},
};

constexpr char kVersion[] = "2.07";
constexpr char kCrdFilter[] = "GLF2 File (*.crd)|*.crd||";
constexpr char kColourFilter[] = "GLF2 Color File (*.crc)|*.crc||";
constexpr char kBitmapFilter[] = "Bitmap File (*.bmp)|*.bmp||";

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

wxColour ToWx(Colour c) { return wxColour(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF); }

wxMenu* FindPopup(wxMenu* menu, const wxString& label) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    wxMenu* sub = item->GetSubMenu();
    if (!sub) continue;
    if (item->GetItemLabel() == label) return sub;
    if (wxMenu* found = FindPopup(sub, label)) return found;
  }
  return nullptr;
}

wxMenu* FindPopup(wxMenuBar* bar, const gui::MenuRow& row) {
  const wxString label = gui::ToWx(gui::MenuRowText(row, gui::CurrentLanguage()));
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    if (wxMenu* found = FindPopup(bar->GetMenu(i), label)) return found;
  }
  return nullptr;
}

void Refill(wxMenu* menu, int first, int count, const std::function<wxString(int)>& text) {
  if (!menu) return;
  while (menu->GetMenuItemCount() > 0) menu->Destroy(menu->FindItemByPosition(0));
  for (int n = 0; n < count; ++n) menu->AppendCheckItem(gui::ToolkitId(first + n), text(n));
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

}  // namespace

GlfFrame::GlfFrame(GlfAppContext& app, const GlfCommandLine& line, int* exit_code)
    : wxFrame(nullptr, wxID_ANY, kGlfWindowTitle, wxPoint(0, 0), wxSize(640, 480)),
      m_app(app),
      m_line(line),
      m_exit_code(exit_code) {
  wxMenuBar* bar = gui::BuildMenuBar(kMenu, gui::CurrentLanguage());
  m_left_menu = FindPopup(bar, kLeftColourRow);
  m_right_menu = FindPopup(bar, kRightColourRow);
  m_config_menu = FindPopup(bar, kConfigRow);
  m_mode_menu = FindPopup(bar, kModeRow);
  for (int bits = 1; bits <= 4; ++bits) {
    Refill(FindPopup(bar, kDepthRows[bits - 1]), SetColourCommand(bits, 0), 1 << bits,
           [](int n) { return wxString::Format("%d(&%X)", n, n); });
  }
  // Until a view says otherwise: the full palette and no configurations.
  Refill(m_left_menu, kCmdLeftColour, 16, [](int n) { return wxString::Format("%d(&%X)\tShift-%X", n, n, n); });
  Refill(m_right_menu, kCmdRightColour, 16,
         [](int n) { return wxString::Format("%d(&%X)\tSft+Ctl-%X", n, n, n); });
  SetMenuBar(bar);
  std::vector<gui::AcceleratorRow> keys(std::begin(kKeys), std::end(kKeys));
  for (int n = 0; n < 16; ++n) {
    int key = n < 10 ? '0' + n : 'A' + n - 10;
    keys.push_back({gui::kAccelShift, key, kCmdLeftColour + n});
    keys.push_back({gui::kAccelShift | gui::kAccelCtrl, key, kCmdRightColour + n});
  }
  SetAcceleratorTable(gui::BuildAccelerators(keys));
  m_tools = new GlfToolBar(this, this, [this](int id, bool& enabled, bool& checked) {
    QueryCommand(id, enabled, checked);
  });
  CreateStatusBar(2);
  int widths[2] = {-1, 160};
  GetStatusBar()->SetStatusWidths(2, widths);
  m_client = new gui::MdiClient(this);
  // Activation by mouse, keys or the Window menu changes the frame's title.
  m_client->SetOrderChanged([this] { CallAfter([this] { RefreshTitles(); }); });
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_tools, 0, wxEXPAND);
  sizer->Add(m_client, 1, wxEXPAND);
  SetSizer(sizer);
  m_print.GetPrintData().SetPrintMode(wxPRINT_MODE_PRINTER);
  LoadBarState();
  Bind(wxEVT_MENU, &GlfFrame::OnCommand, this);
  Bind(wxEVT_UPDATE_UI, &GlfFrame::OnUpdateUi, this);
  Bind(wxEVT_MENU_OPEN, &GlfFrame::OnMenuOpen, this);
  Bind(wxEVT_CLOSE_WINDOW, &GlfFrame::OnClose, this);
  auto track = [this](wxEvent& e) {
    if (!IsMaximized() && !IsIconized()) m_normal = GetRect();
    e.Skip();
  };
  Bind(wxEVT_SIZE, track);
  Bind(wxEVT_MOVE, track);
}

GlfFrame::~GlfFrame() { CloseAll(); }

void GlfFrame::PlaceAndShow() {
  if (m_line.vga) {
    SetSize(0, 0, 640, 480);
    Show();
    return;
  }
  if (m_line.quick) return;
  platform::UserStore store(kUserStoreName);
  std::optional<FramePlacement> stored =
      ParseFrameStatus(store.GetString(kProfileSection, kFrameStatusKey));
  if (!stored) {
    SetSize(0, 0, 640, 480);
    Show();
    return;
  }
  wxRect all;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetGeometry());
  if (all.IsEmpty()) all = wxRect(0, 0, 1024, 768);
  int icon_w = wxSystemSettings::GetMetric(wxSYS_ICON_X, this);
  int icon_h = wxSystemSettings::GetMetric(wxSYS_ICON_Y, this);
  if (icon_w <= 0) icon_w = 32;
  if (icon_h <= 0) icon_h = 32;
  FrameRect r = KeepOnScreen(stored->normal, {all.x, all.y, all.GetRight() + 1, all.GetBottom() + 1},
                             icon_w, icon_h);
  SetSize(r.left, r.top, std::max(r.right - r.left, 200), std::max(r.bottom - r.top, 150));
  Show();
  if (stored->show == FramePlacement::kShowMaximised) Maximize(true);
}

void GlfFrame::SavePlacement() {
  if (m_line.quick) return;
  FramePlacement p;
  p.show = IsMaximized() ? FramePlacement::kShowMaximised : FramePlacement::kShowPlain;
  // The rectangle a maximised window returns to.
  wxRect r = IsMaximized() || IsIconized() ? m_normal : GetRect();
  p.normal = {r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1};
  platform::UserStore store(kUserStoreName);
  store.WriteString(kProfileSection, kFrameStatusKey, FormatFrameStatus(p));
}

void GlfFrame::LoadBarState() {
  const platform::UserStore store(kUserStoreName);
  // A missing entry leaves the bar shown.
  int tools = store.GetInt(kBarSettingsSection, "Bar" + std::to_string(kCmdViewToolbar), 1);
  int status = store.GetInt(kBarSettingsSection, "Bar" + std::to_string(kCmdViewStatusBar), 1);
  ShowBar(m_tools, tools != 0);
  ShowBar(GetStatusBar(), status != 0);
}

void GlfFrame::SaveBarState() {
  if (m_line.quick) return;
  platform::UserStore store(kUserStoreName);
  store.ReplaceSection(kBarSettingsSection,
                       {{"Bar" + std::to_string(kCmdViewToolbar), m_tools->IsShown() ? "1" : "0"},
                        {"Bar" + std::to_string(kCmdViewStatusBar), GetStatusBar()->IsShown() ? "1" : "0"}});
}

void GlfFrame::ShowBar(wxWindow* bar, bool show) {
  if (!bar || bar->IsShown() == show) return;
  bar->Show(show);
  Layout();
  SendSizeEvent();
}

void GlfFrame::CloseAll() {
  // A child window is deleted at once; its view leaves the document first.
  for (auto& w : m_docs) w->child->Destroy();
  m_docs.clear();
}

void GlfFrame::Report(const std::string& text) {
  if (m_line.quick) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  gui::ShowMessageBox(this, text, kGlfWindowTitle, gui::kMbOk | gui::kMbIconExclamation);
}

GlfFrame::DocWindow* GlfFrame::Active() {
  gui::MdiChild* child = m_client->Active();
  for (auto& w : m_docs) {
    if (w->child == child) return w.get();
  }
  return nullptr;
}

std::string GlfFrame::TitleOf(const DocWindow& w) const {
  std::string name = w.path.empty() ? std::string("Untitled") : FileName(w.path);
  return w.doc->MakeTitle(name);
}

void GlfFrame::RefreshTitles() {
  for (auto& w : m_docs) w->child->SetTitle(wxString::FromUTF8(TitleOf(*w)));
  DocWindow* a = Active();
  SetTitle(a ? wxString::FromUTF8(std::string(kGlfWindowTitle) + " - " + TitleOf(*a))
             : wxString(kGlfWindowTitle));
}

bool GlfFrame::AddDocument(std::unique_ptr<CGlfDoc> doc, const CrdViewState* state,
                           const std::string& path) {
  auto w = std::make_unique<DocWindow>();
  w->doc = std::move(doc);
  w->path = path;
  wxSize client = m_client->GetClientSize();
  w->child = new gui::MdiChild(m_client, "", wxRect(0, 0, std::max(client.x, 200), std::max(client.y, 150)));
  GlfViewHost host;
  host.clip = &m_clip;
  host.status = [this](const std::string& text) {
    if (GetStatusBar()) SetStatusText(wxString::FromUTF8(text), 1);
  };
  host.changed = [this] { RefreshTitles(); };
  host.area = [this](int columns, int rows, PixelRect area) { return RunAreaDialog(this, columns, rows, area); };
  w->view = new GlfView(w->child, *w->doc, host);
  if (state) {
    w->view->Model().LoadFrom(*state);
    w->view->Relayout();
  }
  w->child->SetContent(w->view);
  gui::MdiChild* child = w->child;
  child->SetCloseRequest([this](gui::MdiChild* c) { CloseDocument(c); });
  m_docs.push_back(std::move(w));
  // A lone window opens maximised; the second one cascades them.
  if (m_docs.size() == 1) {
    child->Maximise();
  } else if (m_docs.size() == 2) {
    m_client->Cascade();
  }
  m_client->Activate(child);
  RefreshTitles();
  return true;
}

bool GlfFrame::OpenPath(const std::string& path) {
  auto doc = std::make_unique<CGlfDoc>(m_app);
  // Without the magic a file that carries no view header leaves the new
  // view's defaults.
  CrdViewState state;
  state.header.fill(0);
  std::string error;
  if (!OpenGlfDocument(*doc, &state, path, &error)) {
    if (!error.empty()) Report(error);
    return false;
  }
  return AddDocument(std::move(doc), &state, path);
}

bool GlfFrame::OpenStartDocuments() {
  bool any = false;
  for (const std::string& path : m_line.files) any |= OpenPath(path);
  if (!any && m_line.files.empty()) {
    auto doc = std::make_unique<CGlfDoc>(m_app);
    if (NewGlfDocument(*doc)) any = AddDocument(std::move(doc), nullptr, "");
  }
  return any;
}

bool GlfFrame::Save(DocWindow& w, bool ask_name) {
  if (!SaveWrites(*w.doc) && !ask_name) return true;
  std::string path = w.path;
  if (path.empty() || ask_name) {
    if (!gui::ShowFileDialog(this, gui::FileDialogMode::kSaveAs, "crd", kCrdFilter, path)) return false;
  }
  CrdViewState state;
  w.view->Model().StoreTo(state);
  // Shift and Ctrl held write the text form for a chip of the ELF form.
  bool force_text = wxGetKeyState(WXK_SHIFT) && wxGetKeyState(WXK_CONTROL);
  std::string error;
  if (!SaveGlfDocument(*w.doc, state, path, force_text, &error)) {
    Report(error.empty() ? "The document could not be saved." : error);
    return false;
  }
  w.path = path;
  RefreshTitles();
  return true;
}

void GlfFrame::CloseDocument(gui::MdiChild* child) {
  for (size_t i = 0; i < m_docs.size(); ++i) {
    if (m_docs[i]->child != child) continue;
    std::unique_ptr<DocWindow> w = std::move(m_docs[i]);
    m_docs.erase(m_docs.begin() + static_cast<long>(i));
    w->child->Destroy();
    break;
  }
  RefreshTitles();
}

bool GlfFrame::Idle() {
  for (auto& w : m_docs) w->doc->OnIdle();
  DocWindow* active = Active();
  m_tools->Update(active ? active->view : nullptr);
  if (m_app.fixed_font_touched && !m_fixed_message_pending) {
    m_fixed_message_pending = true;
    CallAfter([this] {
      Report(kFixedFontMessage);
      m_app.fixed_font_touched = false;
      m_fixed_message_pending = false;
    });
  }
  if (!m_line.quick) return false;
  if (++m_idle_count < 100) return true;
  m_line.quick = false;
  m_app.quick = true;
  if (!active || !Save(*active, false)) *m_exit_code = 1;
  m_app.quick = false;
  CallAfter([this] { Destroy(); });
  return false;
}

void GlfFrame::FillVariableMenus() {
  DocWindow* w = Active();
  if (!w || !w->view->Model().chip) return;
  const GlfViewModel& model = w->view->Model();
  int colours = model.PaletteSize();
  Refill(m_left_menu, kCmdLeftColour, colours,
         [](int n) { return wxString::Format("%d(&%X)\tShift-%X", n, n, n); });
  Refill(m_right_menu, kCmdRightColour, colours,
         [](int n) { return wxString::Format("%d(&%X)\tSft+Ctl-%X", n, n, n); });
  const chipdb::CChipDB* chip = model.chip;
  Refill(m_config_menu, kCmdFontConfig, static_cast<int>(chip->font_config_count),
         [chip](int n) { return wxString::FromUTF8(chip->font_configs[n].name); });
  const chipdb::FontConfig* config = model.Config();
  Refill(m_mode_menu, kCmdEditMode, config ? static_cast<int>(config->edit_mode_count) : 0,
         [config](int n) { return wxString::FromUTF8(config->edit_modes[n].name); });
}

void GlfFrame::OnMenuOpen(wxMenuEvent& event) {
  FillVariableMenus();
  event.Skip();
}

void GlfFrame::EditPaletteEntry(DocWindow& w, int bits, int entry) {
  if (!w.doc->PaletteDepthEnabled(bits)) return;
  const Colour* palette = w.doc->Palette(bits);
  wxColourData data;
  data.SetColour(ToWx(palette[entry]));
  for (int i = 0; i < 16; ++i) {
    data.SetCustomColour(i, i < (1 << bits) ? ToWx(palette[i]) : wxColour(100, 100, 100));
  }
  wxColourDialog dialog(this, &data);
  if (dialog.ShowModal() != wxID_OK) return;
  wxColour c = dialog.GetColourData().GetColour();
  w.doc->SetPaletteEntry(bits, entry, Rgb(c.Red(), c.Green(), c.Blue()));
}

void GlfFrame::FileProperty(DocWindow& w) {
  ChipDialogSetup setup;
  setup.chip = w.doc->chip;
  setup.last_font = w.doc->last_font;
  setup.comment = w.doc->comment;
  setup.chip_selection = false;
  setup.used_last_font = FindLastUsedFont(*w.doc);
  std::optional<ChipChoice> choice = RunChipDialog(this, *m_app.db, setup);
  if (!choice) return;
  w.doc->ApplyFileProperty(*choice);
  RefreshTitles();
}

void GlfFrame::LoadColours(DocWindow& w) {
  std::string path;
  if (!gui::ShowFileDialog(this, gui::FileDialogMode::kOpen, "crc", kColourFilter, path)) return;
  std::string text;
  if (!ReadWholeFile(path, text) || !ReadColourFile(*w.doc, text)) Report(kColourLoadError);
}

void GlfFrame::SaveColours(DocWindow& w) {
  std::string path;
  if (!gui::ShowFileDialog(this, gui::FileDialogMode::kSaveAs, "crc", kColourFilter, path)) return;
  std::string text = FormatColourFile(*w.doc);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) Report(kColourSaveError);
}

void GlfFrame::ColoursFromBitmap(DocWindow& w) {
  std::string path;
  if (!gui::ShowFileDialog(this, gui::FileDialogMode::kOpen, "bmp", kBitmapFilter, path)) return;
  std::string bytes;
  // Only the headers and the colour table are read; a larger file is cut.
  std::ifstream in(path, std::ios::binary);
  bytes.resize(54 + 4 * 16);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  if (!TakeBitmapColours(*w.doc, w.view->Model().PixelBits(), bytes)) Report(kBitmapError);
}

void GlfFrame::PrintPreview(DocWindow& w) {
  wxString title = wxString::FromUTF8(TitleOf(w));
  auto* preview = new wxPrintPreview(new GlfPrintout(*w.doc, title), new GlfPrintout(*w.doc, title), &m_print);
  if (!preview->IsOk()) {
    delete preview;
    Report("There is no printer to preview for.");
    return;
  }
  auto* frame = new wxPreviewFrame(preview, this, "Print Preview", wxPoint(40, 40), wxSize(640, 560));
  frame->Initialize();
  frame->Show();
}

bool GlfFrame::DocumentCommand(int id, DocWindow& w) {
  int bits = 0, entry = 0;
  if (SplitSetColourCommand(id, bits, entry)) {
    EditPaletteEntry(w, bits, entry);
    return true;
  }
  switch (id) {
    case kCmdFileClose:
      if (!m_app.ide) CloseDocument(w.child);
      return true;
    case kCmdFileSave:
      Save(w, false);
      return true;
    case kCmdFileSaveAs:
      if (!m_app.ide) Save(w, true);
      return true;
    case kCmdFileProperty:
      FileProperty(w);
      return true;
    case kCmdLoadColour:
      LoadColours(w);
      return true;
    case kCmdSaveColour:
      SaveColours(w);
      return true;
    case kCmdColourFromBitmap:
      ColoursFromBitmap(w);
      return true;
    case kCmdPrint: {
      GlfPrintout printout(*w.doc, wxString::FromUTF8(TitleOf(w)));
      wxPrinter printer(&m_print);
      if (printer.Print(this, &printout, true)) m_print = printer.GetPrintDialogData();
      return true;
    }
    case kCmdPrintPreview:
      PrintPreview(w);
      return true;
    default:
      return false;
  }
}

void GlfFrame::OnCommand(wxCommandEvent& event) {
  int id = gui::CommandId(event.GetId());
  DocWindow* w = Active();
  if (w && DocumentCommand(id, *w)) return;
  switch (id) {
    case kCmdFileNew: {
      if (m_app.ide) return;
      auto doc = std::make_unique<CGlfDoc>(m_app);
      if (NewGlfDocument(*doc)) AddDocument(std::move(doc), nullptr, "");
      return;
    }
    case kCmdFileOpen: {
      std::string path;
      if (!m_app.ide && gui::ShowFileDialog(this, gui::FileDialogMode::kOpen, "crd", kCrdFilter, path)) {
        OpenPath(path);
      }
      return;
    }
    case kCmdPrintSetup: {
      wxPageSetupDialogData setup(m_print.GetPrintData());
      wxPageSetupDialog dialog(this, &setup);
      if (dialog.ShowModal() == wxID_OK) m_print.SetPrintData(dialog.GetPageSetupDialogData().GetPrintData());
      return;
    }
    case kCmdAppExit:
      Close();
      return;
    case kCmdEditFixedFonts:
      m_app.edit_fixed_fonts = !m_app.edit_fixed_fonts;
      return;
    case kCmdViewToolbar:
      ShowBar(m_tools, !m_tools->IsShown());
      return;
    case kCmdViewStatusBar:
      ShowBar(GetStatusBar(), !GetStatusBar()->IsShown());
      return;
    case kCmdHelpTopics: {
      const char* base = gui::CurrentLanguage() == gui::Language::kJapanese ? "GLF2_J" : "GLF2_E";
      std::string path = GlfHelpFilePath(platform::ProgramFolder(), base);
      if (!wxFileExists(wxString::FromUTF8(path)) || !wxLaunchDefaultApplication(wxString::FromUTF8(path))) {
        Report(path + " : Help file not found");
      }
      return;
    }
    case kCmdAbout:
      gui::ShowMessageBox(this, std::string("GLF2 Version ") + kVersion, kGlfWindowTitle,
                          gui::kMbOk | gui::kMbIconInformation);
      return;
    case kCmdWindowCascade:
      m_client->Cascade();
      return;
    case kCmdWindowTile:
      m_client->Tile();
      return;
    case kCmdNextPane:
      m_client->ActivateNext();
      return;
    case kCmdPreviousPane:
      m_client->ActivatePrevious();
      return;
    default:
      if (w) w->view->RunCommand(id);
      return;
  }
}

void GlfFrame::QueryCommand(int id, bool& enabled, bool& checked) {
  DocWindow* w = Active();
  checked = false;
  int bits = 0, entry = 0;
  if (SplitSetColourCommand(id, bits, entry)) {
    enabled = w && w->doc->PaletteDepthEnabled(bits);
    return;
  }
  switch (id) {
    case kCmdFileNew:
    case kCmdFileOpen:
      enabled = !m_app.ide;
      return;
    case kCmdFileClose:
      enabled = !m_app.ide && w;
      return;
    case kCmdFileSaveAs:
      enabled = !m_app.ide && w && !w->doc->ReadOnly();
      return;
    case kCmdFileSave:
      enabled = w && !w->doc->ReadOnly();
      return;
    case kCmdPrint:
    case kCmdPrintPreview:
    case kCmdFileProperty:
    case kCmdLoadColour:
    case kCmdSaveColour:
      enabled = w && w->doc->chip;
      return;
    case kCmdColourFromBitmap:
      enabled = w && w->view->Model().PixelBits() >= 3;
      return;
    case kCmdViewToolbar:
      enabled = true;
      checked = m_tools->IsShown();
      return;
    case kCmdViewStatusBar:
      enabled = true;
      checked = GetStatusBar()->IsShown();
      return;
    case kCmdPrintSetup:
    case kCmdAppExit:
    case kCmdWindowCascade:
    case kCmdWindowTile:
    case kCmdHelpTopics:
    case kCmdAbout:
      enabled = true;
      return;
    default:
      break;
  }
  enabled = w && w->view->CommandEnabled(id);
  checked = w && w->view->CommandChecked(id);
}

void GlfFrame::OnUpdateUi(wxUpdateUIEvent& event) {
  bool enabled = false, checked = false;
  QueryCommand(gui::CommandId(event.GetId()), enabled, checked);
  event.Enable(enabled);
  if (event.IsCheckable()) event.Check(checked);
}

void GlfFrame::OnClose(wxCloseEvent&) {
  SaveBarState();
  SavePlacement();
  CloseAll();
  Destroy();
}

}  // namespace glyph
