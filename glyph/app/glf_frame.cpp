#include "glyph/app/glf_frame.h"

#include <wx/choicdlg.h>
#include <wx/clipbrd.h>
#include <wx/kbdstate.h>
#include <wx/menu.h>
#include <wx/printdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "glyph/app/glf_ids.h"
#include "glyph/app/glf_print.h"
#include "glyph/app/glf_view.h"
#include "glyph/doc/crd_file.h"
#include "gui/common_dialogs.h"
#include "gui/mdi_child.h"
#include "gui/mdi_client.h"
#include "gui/menu_builder.h"
#include "gui/resource_tables.h"

namespace glyph {

namespace {

using gui::MenuRowKind;
constexpr MenuRowKind P = MenuRowKind::kPopup, I = MenuRowKind::kItem,
                      C = MenuRowKind::kCheckItem, S = MenuRowKind::kSeparator,
                      E = MenuRowKind::kEnd;

const gui::MenuRow kMenu[] = {
    {P, 0, "&File", nullptr},
    {I, ToWxId(kCmdFileNew), "&New\tCtrl+N", nullptr},
    {I, ToWxId(kCmdFileOpen), "&Open...\tCtrl+O", nullptr},
    {I, ToWxId(kCmdFileClose), "&Close", nullptr},
    {I, ToWxId(kCmdFileSave), "&Save\tCtrl+S", nullptr},
    {I, ToWxId(kCmdFileSaveAs), "Save &As...", nullptr},
    {S, 0, nullptr, nullptr},
    {I, ToWxId(kCmdPrint), "&Print...\tCtrl+P", nullptr},
    {S, 0, nullptr, nullptr},
    {I, ToWxId(kCmdAppExit), "E&xit", nullptr},
    {E, 0, nullptr, nullptr},
    {P, 0, "&Edit", nullptr},
    {I, ToWxId(kCmdUndo), "&Undo\tCtrl+Z", nullptr},
    {I, ToWxId(kCmdRedo), "&Redo\tCtrl+Y", nullptr},
    {I, ToWxId(kCmdInitializeOrder), "&Initialize Order\tCtrl+I", nullptr},
    {S, 0, nullptr, nullptr},
    {I, ToWxId(kCmdCut), "Cu&t\tCtrl+X", nullptr},
    {I, ToWxId(kCmdCopy), "&Copy\tCtrl+C", nullptr},
    {I, ToWxId(kCmdPaste), "&Paste\tCtrl+V", nullptr},
    {S, 0, nullptr, nullptr},
    {C, ToWxId(kCmdDotSelectMode), "Enter &Dot Select Mode\tCtrl+D", nullptr},
    {I, ToWxId(kCmdCancelSelection), "Cancel Se&lection\tEsc", nullptr},
    {P, 0, "&Operation on Selection", nullptr},
    {I, ToWxId(kCmdClear), "&Clear\tDel", nullptr},
    {I, ToWxId(kCmdSet), "&Set\tIns", nullptr},
    {I, ToWxId(kCmdInvertColour), "Invert C&olor\tShift+I", nullptr},
    {I, ToWxId(kCmdInvertVertically), "Invert &Vertically\tShift+V", nullptr},
    {I, ToWxId(kCmdInvertHorizontally), "Invert &Horizontally\tShift+H", nullptr},
    {E, 0, nullptr, nullptr},
    {P, 0, "Generate &Source code", nullptr},
    {I, ToWxId(kCmdSourceFirst), "For &Assembler", nullptr},
    {I, ToWxId(kCmdSourceFirst + 1), "For Assembler(&Data Only)", nullptr},
    {I, ToWxId(kCmdSourceFirst + 2), "For &C", nullptr},
    {I, ToWxId(kCmdSourceFirst + 3), "For C(Data &Only)", nullptr},
    {E, 0, nullptr, nullptr},
    {E, 0, nullptr, nullptr},
    {P, 0, "&View", nullptr},
    {C, ToWxId(kCmdGrid), "&Grid", nullptr},
    {C, ToWxId(kCmdMagnification), "Magnification x&1\tAlt+1", nullptr},
    {C, ToWxId(kCmdMagnification + 1), "Magnification x&2\tAlt+2", nullptr},
    {C, ToWxId(kCmdMagnification + 2), "Magnification x&4\tAlt+4", nullptr},
    {C, ToWxId(kCmdMagnification + 3), "Magnification x&8\tAlt+8", nullptr},
    {C, ToWxId(kCmdChangePlacement), "Change &Placement\tShift+P", nullptr},
    {E, 0, nullptr, nullptr},
    {P, 0, "&Window", nullptr},
    {I, ToWxId(kCmdWindowCascade), "&Cascade", nullptr},
    {I, ToWxId(kCmdWindowTile), "&Tile", nullptr},
    {E, 0, nullptr, nullptr},
};

// Keys beyond the menus' own.
const gui::AcceleratorRow kKeys[] = {
    {gui::kAccelAlt, 0x08, ToWxId(kCmdUndo)},
    {gui::kAccelShift, gui::kKeyDelete, ToWxId(kCmdCut)},
    {gui::kAccelCtrl, gui::kKeyInsert, ToWxId(kCmdCopy)},
    {gui::kAccelShift, gui::kKeyInsert, ToWxId(kCmdPaste)},
    {gui::kAccelPlain, gui::kKeyF1 + 5, ToWxId(kCmdNextPane)},
    {gui::kAccelShift, gui::kKeyF1 + 5, ToWxId(kCmdPreviousPane)},
    {gui::kAccelCtrl | gui::kAccelShift | gui::kAccelAlt, 'F', ToWxId(kCmdEditFixedFonts)},
};

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

GlfFrame::GlfFrame(GlfAppContext& app, const GlfCommandLine& line, int* exit_code)
    : wxFrame(nullptr, wxID_ANY, kGlfWindowTitle, wxPoint(0, 0), wxSize(640, 480)),
      m_app(app),
      m_line(line),
      m_exit_code(exit_code) {
  wxMenuBar* bar = gui::BuildMenuBar(kMenu, gui::Language::kEnglish);
  // The font configurations and edit modes of the active view.
  wxMenu* view_menu = bar->GetMenu(bar->FindMenu("View"));
  auto* configs = new wxMenu;
  for (int n = 0; n < 10; ++n) configs->AppendCheckItem(ToWxId(kCmdFontConfig + n), wxString::Format("%d", n));
  auto* modes = new wxMenu;
  for (int n = 0; n < 20; ++n) modes->AppendCheckItem(ToWxId(kCmdEditMode + n), wxString::Format("%d", n));
  view_menu->Insert(1, wxID_ANY, "&Font Configuration", configs);
  view_menu->Insert(2, wxID_ANY, "&Edit Mode", modes);
  wxMenu* edit_menu = bar->GetMenu(bar->FindMenu("Edit"));
  auto* left = new wxMenu;
  auto* right = new wxMenu;
  for (int n = 0; n < 16; ++n) {
    left->AppendCheckItem(ToWxId(kCmdLeftColour + n), wxString::Format("%d(&%X)\tShift-%X", n, n, n));
    right->AppendCheckItem(ToWxId(kCmdRightColour + n), wxString::Format("%d(&%X)\tSft+Ctl-%X", n, n, n));
  }
  edit_menu->Insert(9, wxID_ANY, "Color of &Left Click", left);
  edit_menu->Insert(10, wxID_ANY, "Color of Ri&ght Click", right);
  SetMenuBar(bar);
  std::vector<gui::AcceleratorRow> keys(std::begin(kKeys), std::end(kKeys));
  for (int n = 0; n < 16; ++n) {
    int key = n < 10 ? '0' + n : 'A' + n - 10;
    keys.push_back({gui::kAccelShift, key, ToWxId(kCmdLeftColour + n)});
    keys.push_back({gui::kAccelShift | gui::kAccelCtrl, key, ToWxId(kCmdRightColour + n)});
  }
  SetAcceleratorTable(gui::BuildAccelerators(keys));
  CreateStatusBar(2);
  int widths[2] = {-1, 160};
  GetStatusBar()->SetStatusWidths(2, widths);
  m_client = new gui::MdiClient(this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_client, 1, wxEXPAND);
  SetSizer(sizer);
  Bind(wxEVT_MENU, &GlfFrame::OnCommand, this);
  Bind(wxEVT_UPDATE_UI, &GlfFrame::OnUpdateUi, this);
  Bind(wxEVT_CLOSE_WINDOW, &GlfFrame::OnClose, this);
}

GlfFrame::~GlfFrame() { CloseAll(); }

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
  host.status = [this](const std::string& text) { SetStatusText(wxString::FromUTF8(text), 1); };
  host.changed = [this] { RefreshTitles(); };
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
    if (!gui::ShowFileDialog(this, gui::FileDialogMode::kSaveAs, "crd",
                             "GLF2 File (*.crd)|*.crd||", path)) {
      return false;
    }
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
  DocWindow* w = Active();
  m_app.quick = true;
  if (!w || !Save(*w, false)) *m_exit_code = 1;
  m_app.quick = false;
  CallAfter([this] { Destroy(); });
  return false;
}

void GlfFrame::OnCommand(wxCommandEvent& event) {
  int id = FromWxId(event.GetId());
  DocWindow* w = Active();
  switch (id) {
    case kCmdFileNew: {
      auto doc = std::make_unique<CGlfDoc>(m_app);
      if (NewGlfDocument(*doc)) AddDocument(std::move(doc), nullptr, "");
      return;
    }
    case kCmdFileOpen: {
      std::string path;
      if (gui::ShowFileDialog(this, gui::FileDialogMode::kOpen, "crd", "GLF2 File (*.crd)|*.crd||", path)) {
        OpenPath(path);
      }
      return;
    }
    case kCmdFileClose:
      if (w) CloseDocument(w->child);
      return;
    case kCmdFileSave:
      if (w) Save(*w, false);
      return;
    case kCmdFileSaveAs:
      if (w) Save(*w, true);
      return;
    case kCmdPrint:
      if (w) {
        GlfPrintout printout(*w->doc, wxString::FromUTF8(TitleOf(*w)));
        wxPrinter printer;
        printer.Print(this, &printout, true);
      }
      return;
    case kCmdAppExit:
      Close();
      return;
    case kCmdEditFixedFonts:
      m_app.edit_fixed_fonts = !m_app.edit_fixed_fonts;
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

void GlfFrame::OnUpdateUi(wxUpdateUIEvent& event) {
  int id = FromWxId(event.GetId());
  DocWindow* w = Active();
  switch (id) {
    case kCmdFileNew:
    case kCmdFileOpen:
    case kCmdFileClose:
    case kCmdFileSaveAs:
      event.Enable(!m_app.ide && (id == kCmdFileNew || id == kCmdFileOpen || w));
      return;
    case kCmdFileSave:
    case kCmdPrint:
      event.Enable(w != nullptr);
      return;
    case kCmdAppExit:
    case kCmdWindowCascade:
    case kCmdWindowTile:
      event.Enable(true);
      return;
    default:
      break;
  }
  if (!w) {
    event.Enable(false);
    return;
  }
  event.Enable(w->view->CommandEnabled(id));
  if (event.IsCheckable()) event.Check(w->view->CommandChecked(id));
  const chipdb::CChipDB* chip = w->view->Model().chip;
  if (id >= kCmdFontConfig && id < kCmdFontConfig + 10 && chip) {
    uint32_t n = static_cast<uint32_t>(id - kCmdFontConfig);
    if (n < chip->font_config_count) event.SetText(wxString::FromUTF8(chip->font_configs[n].name));
  }
  const chipdb::FontConfig* config = w->view->Model().Config();
  if (id >= kCmdEditMode && id < kCmdEditMode + 20 && config) {
    uint32_t n = static_cast<uint32_t>(id - kCmdEditMode);
    if (n < config->edit_mode_count) event.SetText(wxString::FromUTF8(config->edit_modes[n].name));
  }
}

void GlfFrame::OnClose(wxCloseEvent&) {
  CloseAll();
  Destroy();
}

}  // namespace glyph
