/*
 * Runs the main window: it owns the open documents, each with an MDI child, a view and perhaps a
 * print preview, and routes commands to them. A command is offered to the active document first,
 * then to the frame, and what is left goes to the active view. Menus, toolbar and Shift keys take
 * their enabled state from one query. Closing asks about each changed document before anything is
 * torn down. In a quick run no question is put about changes; idle calls are counted, the active
 * document is saved and the frame destroys itself.
 */
#include "glyph/app/glf_frame.h"

#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/display.h>
#include <wx/kbdstate.h>
#include <wx/menu.h>
#include <wx/mimetype.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "glyph/app/glf_dialogs.h"
#include "glyph/app/glf_menus.h"
#include "gui/gtk_stacking.h"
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
#include "gui/screen_placement.h"
#include "platform/file.h"
#include "platform/path.h"

namespace glyph {

namespace {

constexpr char kVersion[] = "2.07";
constexpr char kCrdFilter[] = "GLF2 File (*.crd)|*.crd||";
constexpr char kColourFilter[] = "GLF2 Color File (*.crc)|*.crc||";
constexpr char kBitmapFilter[] = "Bitmap File (*.bmp)|*.bmp||";

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
// returned.
std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Red is in the lowest byte, then green, then blue: 0x0000FF is pure red.
wxColour ToWx(Colour c) { return wxColour(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF); }

// Searches depth first for a submenu with this exact label, mnemonic marks included. Items without
// a submenu are passed over.
wxMenu* FindPopup(wxMenu* menu, const wxString& label) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    wxMenu* sub = item->GetSubMenu();
    if (!sub) continue;
    if (item->GetItemLabel() == label) return sub;
    if (wxMenu* found = FindPopup(sub, label)) return found;
  }
  return nullptr;
}

// Looks up the row's text in the current language, so the bar must have been built in that same
// language. Only popups inside the top-level menus are found, not those menus themselves; null
// means no match, which Refill accepts.
wxMenu* FindPopup(wxMenuBar* bar, const gui::MenuRow& row) {
  const wxString label = gui::ToWx(gui::MenuRowText(row, gui::CurrentLanguage()));
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    if (wxMenu* found = FindPopup(bar->GetMenu(i), label)) return found;
  }
  return nullptr;
}

// The colour menus' items: the colour's number with its key. The toolkit
// reads the text after the tab as the item's shortcut and shows it as it
// shows every other one, so the keys are named in its own words.
wxString LeftColourLabel(int n) { return wxString::Format("%d(&%X)\tShift-%X", n, n, n); }
// For n = 10 the label is 10(&A) with the shortcut Shift+Ctrl+A: decimal for the eye, hexadecimal
// for the key.
wxString RightColourLabel(int n) { return wxString::Format("%d(&%X)\tShift+Ctrl+%X", n, n, n); }

// Empties the menu and appends count check items with consecutive command numbers from first. The
// text function is called only during this call, so it may capture the caller's locals.
void Refill(wxMenu* menu, int first, int count, const std::function<wxString(int)>& text) {
  if (!menu) return;
  while (menu->GetMenuItemCount() > 0) menu->Destroy(menu->FindItemByPosition(0));
  for (int n = 0; n < count; ++n) menu->AppendCheckItem(gui::ToolkitId(first + n), text(n));
}


}  // namespace

GlfFrame::GlfFrame(GlfAppContext& app, const GlfCommandLine& line, int* exit_code)
    : wxFrame(nullptr, wxID_ANY, kGlfWindowTitle, wxPoint(0, 0), wxSize(640, 480)),
      m_app(app),
      m_line(line),
      m_exit_code(exit_code) {
  wxMenuBar* bar = gui::BuildMenuBar(GlfMenuRows(), gui::CurrentLanguage());
  m_left_menu = FindPopup(bar, kLeftColourRow);
  m_right_menu = FindPopup(bar, kRightColourRow);
  m_config_menu = FindPopup(bar, kConfigRow);
  m_mode_menu = FindPopup(bar, kModeRow);
  // A depth of n bits has 1 << n colours, so the four menus get 2, 4, 8 and 16 items.
  for (int bits = 1; bits <= 4; ++bits) {
    Refill(FindPopup(bar, kDepthRows[bits - 1]), SetColourCommand(bits, 0), 1 << bits,
           [](int n) { return wxString::Format("%d(&%X)", n, n); });
  }
  // Until a view says otherwise: the full palette and no configurations.
  Refill(m_left_menu, kCmdLeftColour, 16, LeftColourLabel);
  Refill(m_right_menu, kCmdRightColour, 16, RightColourLabel);
  m_file_menu = bar->GetMenu(0);
  SetMenuBar(bar);
  // Run from the IDE or in quick mode, the program neither reads nor changes the list of recent
  // files.
  if (!m_app.ide && !m_line.quick) {
    m_recent.ReadList(platform::UserStore(kUserStoreName));
    UpdateRecentMenu();
  }
  std::vector<gui::AcceleratorRow> keys(GlfExtraKeys().begin(), GlfExtraKeys().end());
  for (int n = 0; n < 16; ++n) {
    // Gives the key of a hexadecimal digit: n = 7 gives '7', n = 12 gives 'C'.
    int key = n < 10 ? '0' + n : 'A' + n - 10;
    keys.push_back({gui::kAccelShift, key, kCmdLeftColour + n});
    keys.push_back({gui::kAccelShift | gui::kAccelCtrl, key, kCmdRightColour + n});
  }
  SetAcceleratorTable(gui::BuildAccelerators(keys));
  // The toolbar asks the same query as the menus, so a button and its menu item cannot disagree.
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
  // Comes after the toolbar, status bar and sizer are in place, because hiding a bar lays the
  // frame out again.
  LoadBarState();
  Bind(wxEVT_MENU, &GlfFrame::OnCommand, this);
  Bind(wxEVT_UPDATE_UI, &GlfFrame::OnUpdateUi, this);
  Bind(wxEVT_CHAR_HOOK, &GlfFrame::OnCharHook, this);
  Bind(wxEVT_MENU_OPEN, &GlfFrame::OnMenuOpen, this);
  Bind(wxEVT_CLOSE_WINDOW, &GlfFrame::OnClose, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    // Before the frame's own layout, which follows.
    const int height = m_tools->HeightFor(GetClientSize().x);
    // The toolbar's height depends on the frame's width. Skipping the event lets the layout that
    // uses the new minimum height go ahead.
    if (m_tools->GetMinSize().y != height) m_tools->SetMinSize(wxSize(-1, height));
    e.Skip();
  });
  // Remembers the last rectangle the frame had while neither maximised nor minimised, for
  // SavePlacement. It skips its events, so the size handler above and the default handling still
  // run.
  auto track = [this](wxEvent& e) {
    if (!IsMaximized() && !IsIconized()) m_normal = GetRect();
    e.Skip();
  };
  Bind(wxEVT_SIZE, track);
  Bind(wxEVT_MOVE, track);
}

// After a normal close the list is already empty; when Idle destroys the frame directly, the
// documents are closed here.
GlfFrame::~GlfFrame() { CloseAll(); }

void GlfFrame::PlaceAndShow() {
  if (m_line.vga) {
    SetSize(0, 0, 640, 480);
    gui::ShowFrameLaidOut(*this);
    return;
  }
  // A quick run stays hidden and leaves the stored placement alone.
  if (m_line.quick) return;
  platform::UserStore store(kUserStoreName);
  std::optional<FramePlacement> stored =
      ParseFrameStatus(store.GetString(kProfileSection, kFrameStatusKey));
  if (!stored) {
    SetSize(0, 0, 640, 480);
    gui::ShowFrameLaidOut(*this);
    return;
  }
  // Whole on the work area: a placement stored off the screen, or larger
  // than it, comes back with every edge in sight.
  const gui::Rect r = gui::WholeOnWorkArea(stored->normal, {200, 150});
  SetSize(r.x, r.y, r.w, r.h);
  gui::ShowFrameLaidOut(*this);
  // A window manager places the frame itself when it maps it: the stored
  // place is asked for again once the frame is on the screen, before the
  // chip question of the first document is centred on it.
  gui::PlaceMappedFrame(*this, r);
  // Maximising comes last, so that the stored rectangle is the one the frame returns to.
  if (stored->show == FramePlacement::kShowMaximised) Maximize(true);
}

// Stores the show state and the normal rectangle. A minimised frame is stored as plain, with the
// last rectangle it had before.
void GlfFrame::SavePlacement() {
  if (m_line.quick) return;
  FramePlacement p;
  p.show = IsMaximized() ? FramePlacement::kShowMaximised : FramePlacement::kShowPlain;
  // The rectangle a maximised window returns to.
  wxRect r = IsMaximized() || IsIconized() ? m_normal : GetRect();
  // The stored right and bottom are exclusive, while GetRight is the last column inside: x = 100
  // with width 640 gives 739, stored as 740.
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
  // The key names are built from the command numbers just as in LoadBarState; the two must stay
  // alike or the stored state is not found again.
  store.ReplaceSection(kBarSettingsSection,
                       {{"Bar" + std::to_string(kCmdViewToolbar), m_tools->IsShown() ? "1" : "0"},
                        {"Bar" + std::to_string(kCmdViewStatusBar), GetStatusBar()->IsShown() ? "1" : "0"}});
}

// Does nothing when the bar is missing or already in the wanted state. The size event sent at the
// end makes the frame's size handler work out the toolbar height again.
void GlfFrame::ShowBar(wxWindow* bar, bool show) {
  if (!bar || bar->IsShown() == show) return;
  bar->Show(show);
  Layout();
  SendSizeEvent();
}

void GlfFrame::RememberFile(const std::string& path) {
  if (m_app.ide || m_line.quick || path.empty()) return;
  std::error_code ec;
  // Stored as an absolute path so that the entry still works from another working directory. If
  // that fails, the path is kept as given.
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  m_recent.Add(ec ? path : full.lexically_normal().string());
  platform::UserStore store(kUserStoreName);
  m_recent.WriteList(store);
  UpdateRecentMenu();
}

// Removes the old entries and their separator, then inserts up to four new ones. It must run after
// each change to m_recent, as the menu is not tied to the list.
void GlfFrame::UpdateRecentMenu() {
  for (int i = 0; i < 4; ++i) {
    if (wxMenuItem* item = m_file_menu->FindItem(gui::ToolkitId(kCmdFileMru1 + i))) m_file_menu->Destroy(item);
  }
  if (m_mru_separator) m_file_menu->Destroy(m_mru_separator);
  m_mru_separator = nullptr;
  // Between Print Setup's separator and Exit, with a separator of their own.
  size_t at = m_file_menu->GetMenuItemCount() - 1;
  const auto& entries = m_recent.Entries();
  for (size_t i = 0; i < entries.size() && i < 4; ++i) {
    m_file_menu->Insert(at++, gui::ToolkitId(kCmdFileMru1 + static_cast<int>(i)),
                        wxString::Format("&%zu ", i + 1) + gui::ToWx(gui::MenuLiteral(entries[i])));
  }
  if (!entries.empty()) m_mru_separator = m_file_menu->InsertSeparator(at);
}

void GlfFrame::CloseAll() {
  // A child window is deleted at once; its view leaves the document first.
  for (auto& w : m_docs) {
    // Deleted directly because Destroy on a top-level window only queues the deletion, and the
    // preview's destroy handler still uses the document.
    if (w->preview) delete w->preview;
    w->child->Destroy();
  }
  m_docs.clear();
}

// The manual is shown by the desktop's viewer, as the other programs show
// theirs; one viewer start at a time.
void GlfFrame::OpenManual(const std::string& path) {
  if (!platform::IsRegularFile(path)) {
    Report(path + " : Help file not found");
    return;
  }
  m_manual.Open(path);
}

void GlfFrame::Report(const std::string& text) {
  // m_app.quick holds while the /Q save runs, after m_line.quick is cleared.
  if (m_line.quick || m_app.quick) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  gui::ShowMessageBox(this, text, kGlfWindowTitle, gui::kMbOk | gui::kMbIconExclamation);
}

// Finds the document whose child window is the active one; null when no document is open, which
// callers must check.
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

// Rewrites all child titles as well as the frame's, since it is called after any document changed
// and is not told which one.
void GlfFrame::RefreshTitles() {
  for (auto& w : m_docs) w->child->SetTitle(wxString::FromUTF8(TitleOf(*w)));
  DocWindow* a = Active();
  SetTitle(a ? wxString::FromUTF8(std::string(kGlfWindowTitle) + " - " + TitleOf(*a))
             : wxString(kGlfWindowTitle));
}

// Wraps the document in a window and takes ownership of it. The view holds a reference to the
// document; both sit behind pointers, so they do not move when m_docs grows. A null state, as for
// a new document, leaves the view's defaults.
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
    // Pane 1 is the narrow one on the right of the status bar.
    if (GetStatusBar()) SetStatusText(wxString::FromUTF8(text), 1);
  };
  host.changed = [this] { RefreshTitles(); };
  host.area = [this](int columns, int rows, PixelRect area) { return RunAreaDialog(this, columns, rows, area); };
  w->view = new GlfView(w->child, *w->doc, host);
  if (state) {
    // The model takes the stored state first; Relayout then works from the new values.
    w->view->Model().LoadFrom(*state);
    w->view->Relayout();
  }
  w->child->SetContent(w->view);
  // Kept aside because w is empty once it has been moved into m_docs.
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
    // A failed open may leave the error text empty; nothing is reported then.
    if (!error.empty()) Report(error);
    return false;
  }
  RememberFile(path);
  return AddDocument(std::move(doc), &state, path);
}

// Tries every file named, even after one fails. A new document is offered only when no file was
// named, so a run whose files all failed returns false.
bool GlfFrame::OpenStartDocuments() {
  bool any = false;
  for (const std::string& path : m_line.files) any |= OpenPath(path);
  if (!any && m_line.files.empty()) {
    auto doc = std::make_unique<CGlfDoc>(m_app);
    if (NewGlfDocument(*doc)) any = AddDocument(std::move(doc), nullptr, "");
  }
  return any;
}

// Returns whether the document may be taken as saved: true when there was nothing to write, false
// when the name dialog was cancelled or the write failed. The new name goes into w.path only after
// a successful write, so a failed Save As leaves the old one.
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
  RememberFile(path);
  RefreshTitles();
  return true;
}

// True means the document may be closed. Unchanged and read-only documents pass without a
// question, as does everything in a quick run.
bool GlfFrame::ConfirmDiscard(DocWindow& w) {
  if (!w.doc->modified || w.doc->ReadOnly() || m_line.quick) return true;
  const bool japanese = gui::CurrentLanguage() == gui::Language::kJapanese;
  const std::string name = w.path.empty() ? std::string("Untitled") : FileName(w.path);
  wxString text = wxString::Format(japanese ? wxString::FromUTF8("%s への変更を保存しますか?")
                                            : wxString("Save changes to %s?"),
                                   wxString::FromUTF8(name));
  wxMessageDialog ask(this, text, kGlfWindowTitle, wxYES_NO | wxCANCEL | wxYES_DEFAULT | wxICON_EXCLAMATION);
  const int answer = ask.ShowModal();
  if (answer == wxID_CANCEL) return false;
  // Yes counts only if the save succeeds; a cancelled name dialog or a failed write keeps the
  // document open.
  return answer == wxID_NO || Save(w, false);
}

void GlfFrame::CloseDocument(gui::MdiChild* child) {
  for (size_t i = 0; i < m_docs.size(); ++i) {
    if (m_docs[i]->child != child) continue;
    if (!ConfirmDiscard(*m_docs[i])) return;
    std::unique_ptr<DocWindow> w = std::move(m_docs[i]);
    // The entry is erased before the preview is deleted: the preview's destroy handler walks
    // m_docs and would meet the pointer emptied by the move. The local w keeps the document alive
    // until the windows are gone.
    m_docs.erase(m_docs.begin() + static_cast<long>(i));
    if (w->preview) delete w->preview;
    w->child->Destroy();
    // The pane spoke of the view that is gone.
    if (GetStatusBar()) SetStatusText("", 1);
    break;
  }
  RefreshTitles();
}

// Does the idle work of the documents and toolbar, then the countdown of a quick run. It returns
// true only while that countdown is still going.
bool GlfFrame::Idle() {
  for (auto& w : m_docs) w->doc->OnIdle();
  DocWindow* active = Active();
  m_tools->Update(active ? active->view : nullptr);
  if (m_app.fixed_font_touched && !m_fixed_message_pending) {
    // The message box runs its own event loop, in which idle calls may go on; the pending flag
    // keeps them from queueing a second message.
    m_fixed_message_pending = true;
    CallAfter([this] {
      Report(kFixedFontMessage);
      m_app.fixed_font_touched = false;
      m_fixed_message_pending = false;
    });
  }
  if (!m_line.quick) return false;
  // The first 99 calls only count; the 100th does the save.
  if (++m_idle_count < 100) return true;
  // Cleared so that the save happens once; m_app.quick takes over for its duration and keeps
  // Report on stderr.
  m_line.quick = false;
  m_app.quick = true;
  // Having no active document counts as a failure too, and the exit code tells the caller.
  if (!active || !Save(*active, false)) *m_exit_code = 1;
  m_app.quick = false;
  // Destroy rather than Close, so OnClose with its stored bars and placement does not run. It is
  // deferred until this idle call has returned.
  CallAfter([this] { Destroy(); });
  return false;
}

// Refits the colour, configuration and mode menus to the active view just before a menu opens.
// Without a view or a chip they keep their last contents.
void GlfFrame::FillVariableMenus() {
  DocWindow* w = Active();
  if (!w || !w->view->Model().chip) return;
  const GlfViewModel& model = w->view->Model();
  int colours = model.PaletteSize();
  Refill(m_left_menu, kCmdLeftColour, colours, LeftColourLabel);
  Refill(m_right_menu, kCmdRightColour, colours, RightColourLabel);
  const chipdb::CChipDB* chip = model.chip;
  Refill(m_config_menu, kCmdFontConfig, static_cast<int>(chip->font_config_count),
         [chip](int n) { return wxString::FromUTF8(chip->font_configs[n].name); });
  const chipdb::FontConfig* config = model.Config();
  // Without a configuration the mode menu is emptied.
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
    // The colour dialog has 16 custom slots. At 2 bits the first 4 show the palette and the other
    // 12 a plain grey.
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
  // The chip is fixed for an open document, so the dialog starts in the comment field.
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
  // An unreadable file and one with the wrong contents give the same message.
  if (!platform::ReadWholeFile(path, text) || !ReadColourFile(*w.doc, text)) Report(kColourLoadError);
}

void GlfFrame::SaveColours(DocWindow& w) {
  std::string path;
  if (!gui::ShowFileDialog(this, gui::FileDialogMode::kSaveAs, "crc", kColourFilter, path)) return;
  if (!platform::AtomicWriteFile(path, FormatColourFile(*w.doc))) Report(kColourSaveError);
}

void GlfFrame::ColoursFromBitmap(DocWindow& w) {
  std::string path;
  if (!gui::ShowFileDialog(this, gui::FileDialogMode::kOpen, "bmp", kBitmapFilter, path)) return;
  std::string bytes;
  // Only the headers and the colour table are read; a larger file is cut.
  bytes.resize(54 + 4 * 16);
  size_t got = 0;
  if (const int fd = platform::OpenRegularFile(path); fd >= 0) {
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      // A read may return less than asked for, so the loop goes on until the buffer is full or the
      // file ends. An interrupted read is tried again; another error ends the loop.
      if (n <= 0 && !(n < 0 && errno == EINTR)) break;
      if (n > 0) got += static_cast<size_t>(n);
    }
    ::close(fd);
  }
  // Cut to what was read, so the size tells how much there is. A file that could not be opened
  // gives an empty string.
  bytes.resize(got);
  if (!TakeBitmapColours(*w.doc, w.view->Model().PixelBits(), bytes)) Report(kBitmapError);
}

void GlfFrame::PrintPreview(DocWindow& w) {
  wxString title = wxString::FromUTF8(TitleOf(w));
  // One printout draws the preview, the other prints from it. The preview owns both, so deleting
  // it is enough when it is not usable.
  auto* preview = new wxPrintPreview(new GlfPrintout(*w.doc, title), new GlfPrintout(*w.doc, title), &m_print);
  if (!preview->IsOk()) {
    delete preview;
    Report("There is no printer to preview for.");
    return;
  }
  if (w.preview) w.preview->Destroy();
  auto* frame = new wxPreviewFrame(preview, this, "Print Preview", wxPoint(40, 40), wxSize(640, 560));
  // Undo stays off while the preview is open, so that it shows the document.
  ++w.doc->undo_lock;
  w.preview = frame;
  CGlfDoc* doc = w.doc.get();
  // Destroy events of child windows also travel up to the frame, so the test on the event object
  // keeps the lock from being released more than once. The handler needs the document, which must
  // therefore outlive the preview.
  frame->Bind(wxEVT_DESTROY, [this, doc, frame](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == frame) {
      --doc->undo_lock;
      for (auto& d : m_docs) {
        if (d->preview == frame) d->preview = nullptr;
      }
    }
    event.Skip();
  });
  // Initialize builds the canvas and the control bar and has to come before Show.
  frame->Initialize();
  frame->Show();
}

// Handles the commands that need a document and returns true when the command is dealt with. One
// that is refused under the IDE also returns true, so that it goes no further.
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
      // The printer settings are kept for next time only when the print went through.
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

// Tries the document's commands, then the frame's, then the view's. After DocumentCommand returns
// true w must not be used, as closing may have destroyed it.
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
    case kCmdFileMru1:
    case kCmdFileMru1 + 1:
    case kCmdFileMru1 + 2:
    case kCmdFileMru1 + 3: {
      size_t i = static_cast<size_t>(id - kCmdFileMru1);
      if (m_app.ide || i >= m_recent.Entries().size()) return;
      // Copied because a successful open adds the path to the list again, which may move the
      // entries.
      std::string path = m_recent.Entries()[i];
      if (!OpenPath(path)) {
        // A file that cannot be opened leaves the list.
        m_recent.Remove(i);
        platform::UserStore store(kUserStoreName);
        m_recent.WriteList(store);
        UpdateRecentMenu();
      }
      return;
    }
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
      OpenManual(GlfHelpFilePath(platform::ProgramFolder(), base));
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

// The one place that says whether a command is available and ticked. A new command needs a case
// here as well as in OnCommand, unless the view answers for it.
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
      // Needs a view of at least 3 bits a pixel, that is 8 colours or more.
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
    case kCmdFileMru1:
    case kCmdFileMru1 + 1:
    case kCmdFileMru1 + 2:
    case kCmdFileMru1 + 3:
      enabled = !m_app.ide;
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
  // What the frame does not know is asked of the active view; with no document it is off and
  // unticked.
  enabled = w && w->view->CommandEnabled(id);
  checked = w && w->view->CommandChecked(id);
}

void GlfFrame::OnUpdateUi(wxUpdateUIEvent& event) {
  // A window asking about itself (the frame, the MDI area, the bars) is no
  // command: answering it from the active view would disable the whole
  // frame whenever no document is open.
  if (const auto* window = dynamic_cast<const wxWindow*>(event.GetEventObject());
      window != nullptr && window->GetId() == event.GetId()) {
    event.Skip();
    return;
  }
  bool enabled = false, checked = false;
  QueryCommand(gui::CommandId(event.GetId()), enabled, checked);
  event.Enable(enabled);
  if (event.IsCheckable()) event.Check(checked);
}

// The toolkit matches no accelerator to a Shift key on a printable key (it
// takes the shifted character, ')' for Shift+0): those keys are looked up
// here, before any window sees them.
void GlfFrame::OnCharHook(wxKeyEvent& event) {
  const int mods = event.GetModifiers();
  // The modifiers must match exactly, so a combination with Alt is left to the toolkit.
  const int command = mods == wxMOD_SHIFT || mods == (wxMOD_SHIFT | wxMOD_CONTROL)
                          ? ShiftKeyCommand(gui::UnshiftedKeyCode(event), (mods & wxMOD_CONTROL) != 0)
                          : 0;
  if (command == 0) {
    event.Skip();
    return;
  }
  bool enabled = false, checked = false;
  QueryCommand(command, enabled, checked);
  // The key is swallowed without a skip, so a disabled command's key does not reach the window as
  // typed text.
  if (!enabled) return;
  wxCommandEvent menu(wxEVT_MENU, command);
  menu.SetEventObject(this);
  OnCommand(menu);
}

void GlfFrame::OnClose(wxCloseEvent& event) {
  for (auto& w : m_docs) {
    // Every document is asked about before any is closed, so one Cancel leaves them all open. When
    // the close cannot be vetoed, the answer no longer stops it.
    if (!ConfirmDiscard(*w) && event.CanVeto()) {
      event.Veto();
      return;
    }
  }
  // The bars and the placement are read from the live windows, so both are stored before the
  // teardown.
  SaveBarState();
  SavePlacement();
  CloseAll();
  Destroy();
}

}  // namespace glyph
