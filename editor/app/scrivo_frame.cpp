#include "editor/app/scrivo_frame.h"

#include <wx/clipbrd.h>
#include <wx/cmndata.h>
#include <wx/dataobj.h>
#include <wx/fdrepdlg.h>
#include <wx/fontenum.h>
#include <wx/printdlg.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <wx/sizer.h>

#include <algorithm>

#include "editor/app/long_line_view.h"
#include "editor/app/scrivo_print.h"
#include "editor/app/scrivo_resources.h"
#include "editor/core/clipboard_text.h"
#include "editor/core/editor_orders.h"
#include "editor/core/source_language.h"
#include "gui/cell_canvas.h"
#include "gui/clipboard_watch.h"
#include "gui/common_dialogs.h"
#include "gui/key_state.h"
#include "gui/menu_builder.h"
#include "gui/screen_placement.h"
#include "gui/toolkit_start.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/user_folders.h"

// The editing control's interface for filling a document that is not yet
// shown: the text goes in piece by piece, without the change notices and
// redraws of the shown one. The control's library has it as three virtual
// calls in this order, under this name in the global namespace, and does not
// install its header; the same name keeps run-time type checks true to the
// library's objects, and the compiler from taking this file's (missing)
// implementations for all there are.
class ILoader {
 public:
  virtual int Release() = 0;
  // 0 when the text was taken, another status when it ran out of memory.
  virtual int AddData(char* data, int length) = 0;
  virtual void* ConvertToDocument() = 0;

 protected:
  ~ILoader() = default;
};

namespace scrivo {
namespace {

constexpr int kMruSize = 4;
enum Pane { kPaneMessage, kPaneOverwrite, kPaneLine, kPaneCaps, kPaneCount };

// Colours of the C and assembler words, comments and literals.
const wxColour kKeywordColour(0x00, 0x00, 0xC0);
const wxColour kSecondColour(0x80, 0x00, 0x80);
const wxColour kCommentColour(0x00, 0x80, 0x00);
const wxColour kLiteralColour(0xA0, 0x30, 0x00);
const wxColour kPreprocessorColour(0x80, 0x50, 0x00);

// The frame's first size, no larger than the work area so that a small
// screen shows the whole frame; where it opens is left to the window
// manager (the top left corner without one), which keeps a frame that fits
// on the screen.
wxSize FirstFrameSize() {
  const gui::Rect r = gui::FirstFrameRect({0, 0, 800, 600}, {200, 150});
  return {r.w, r.h};
}

// The text face of the string table, 12 points, fixed pitch; where that
// face is missing, the suite's fixed-pitch face of the panes.
wxFont TextFont() {
  const wxString face = gui::ToWx(Text(kStrFontFace));
  return wxFontEnumerator::IsValidFacename(face)
             ? wxFont(wxFontInfo(12).Family(wxFONTFAMILY_MODERN).FaceName(face))
             : gui::MakeCellFont(0);
}

// A line longer than this is measured a piece at a time by the control;
// its cache of measured pieces is made large enough for such a line only.
constexpr uint64_t kLongPiecesLine = 64 * 1024;
constexpr int kLongLinePieces = 1 << 18;
constexpr int kDefaultPieces = 1024;

int StcEolMode(editor::LineEnding ending) {
  switch (ending) {
    case editor::LineEnding::kLf: return wxSTC_EOL_LF;
    case editor::LineEnding::kCr: return wxSTC_EOL_CR;
    default: return wxSTC_EOL_CRLF;
  }
}

// A file's text read into a new document of the control; the document on
// show stays until the whole file is in.
class DocumentFiller : public editor::TextSink {
 public:
  explicit DocumentFiller(wxStyledTextCtrl* control) : control_(control) {}
  ~DocumentFiller() override {
    if (loader_) loader_->Release();
  }
  bool Begin(uint64_t file_bytes, std::string* error) override {
    // Room for the file and the longer UTF-8 of some of its characters.
    const int room = static_cast<int>(file_bytes + file_bytes / 8 + 1);
    loader_ = static_cast<ILoader*>(control_->CreateLoader(room));
    if (!loader_ && error) *error = "not enough memory for the text";
    return loader_ != nullptr;
  }
  bool Put(std::string_view utf8, std::string* error) override {
    char* data = const_cast<char*>(utf8.data());
    const int length = static_cast<int>(utf8.size());
    if (loader_->AddData(data, length) == 0) return true;
    if (error) *error = "not enough memory for the text";
    return false;
  }
  // The filled document, with one reference that the caller owns.
  void* Take() {
    void* document = loader_->ConvertToDocument();
    loader_ = nullptr;
    return document;
  }

 private:
  wxStyledTextCtrl* control_;
  ILoader* loader_ = nullptr;
};

}  // namespace

ScrivoFrame::ScrivoFrame(const StartOptions& options)
    : wxFrame(nullptr, wxID_ANY, gui::ToWx(Text(kStrAppTitle)), wxDefaultPosition, FirstFrameSize()),
      m_options(options),
      m_store(editor::kStoreProgram),
      m_recent(kMruSize) {
  m_tabs = editor::TabExtensions::Load(m_store);
  SetMenuBar(gui::BuildMenuBar(MainMenu(), gui::CurrentLanguage()));
  m_pFileMenu = GetMenuBar()->GetMenu(0);
  BuildBars();

  m_pView = new wxStyledTextCtrl(this, wxID_ANY);
  // The control's own blink (500 ms, always on) would redraw the caret's
  // line twice a second even where the desktop has blinking off.
  m_pView->SetCaretPeriod(gui::CaretBlinkPeriodMs());
  ApplyStyle();
  // Without a font and colours of its own a window asks the theme for them
  // for every drawing context of a paint, three lookups each time; a caret
  // blink paints the view, and the frame around it. Both keep the theme's
  // as their own (the view draws its text in its styles' fonts and colours).
  for (wxWindow* w : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(m_pView)}) {
    w->SetOwnFont(w->GetFont());
    w->SetOwnForegroundColour(w->GetForegroundColour());
    w->SetOwnBackgroundColour(w->GetBackgroundColour());
  }
  if (!m_options.command.ide) {
    m_recent.ReadList(m_store);
    UpdateRecentMenu();
  }

  Bind(wxEVT_MENU, &ScrivoFrame::OnCommand, this);
  Bind(wxEVT_TOOL, &ScrivoFrame::OnCommand, this);
  Bind(wxEVT_UPDATE_UI, &ScrivoFrame::OnUpdateUi, this);
  Bind(wxEVT_CLOSE_WINDOW, &ScrivoFrame::OnClose, this);
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
    e.Skip();
    if (e.GetActive()) CallAfter([this] { CheckDiskOnActivate(); });
  });
  m_pView->Bind(wxEVT_STC_UPDATEUI, &ScrivoFrame::OnStcUpdate, this);
  // The control's own paste keys would go round PasteClipboard.
  m_pView->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    const bool paste = (e.GetKeyCode() == 'V' && e.GetModifiers() == wxMOD_CONTROL) ||
                       (e.GetKeyCode() == WXK_INSERT && e.GetModifiers() == wxMOD_SHIFT);
    if (!paste) return e.Skip();
    if (!m_pView->GetReadOnly()) PasteClipboard();
  });
  m_pView->Bind(wxEVT_STC_STYLENEEDED, &ScrivoFrame::OnStyleNeeded, this);
  // Bound after the paste keys' handler, so that it hears them first.
  m_caretRest.SetOwner(this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    m_bCaretResting = true;
    m_pView->SetCaretPeriod(0);  // shown, and left alone
    if (m_pLong) m_pLong->SetCaretPeriod(0);
  }, m_caretRest.GetId());
  auto wake = [this](wxEvent& e) {
    WakeCaret();
    e.Skip();
  };
  m_pView->Bind(wxEVT_KEY_DOWN, wake);
  m_pView->Bind(wxEVT_LEFT_DOWN, wake);
  m_pView->Bind(wxEVT_MIDDLE_DOWN, wake);
  m_pView->Bind(wxEVT_RIGHT_DOWN, wake);
  m_pView->Bind(wxEVT_SET_FOCUS, wake);
  WakeCaret();
  Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    UpdatePanes();
    e.Skip();
  });
  Bind(wxEVT_FIND, &ScrivoFrame::OnFind, this);
  Bind(wxEVT_FIND_NEXT, &ScrivoFrame::OnFind, this);
  Bind(wxEVT_FIND_REPLACE, &ScrivoFrame::OnFind, this);
  Bind(wxEVT_FIND_REPLACE_ALL, &ScrivoFrame::OnFind, this);
  Bind(wxEVT_FIND_CLOSE, &ScrivoFrame::OnFind, this);
  // What the clipboard holds is asked once at the start and again each time
  // it changes hands, not on every update of the Paste button; the Caps
  // Lock pane follows the keyboard's notices.
  gui::WatchClipboardChanges([this] { ScheduleClipboardCheck(); });
  ScheduleClipboardCheck();
  gui::WatchLockKeys([this] { SchedulePanes(); });
}

ScrivoFrame::~ScrivoFrame() {
  gui::WatchClipboardChanges(nullptr);
  gui::WatchLockKeys(nullptr);
  m_endpoint.reset();
}

void ScrivoFrame::WakeCaret() {
  const int period = gui::CaretBlinkPeriodMs();
  const int timeout = gui::CaretBlinkTimeoutMs();
  if (period == 0 || timeout == 0) return;
  if (m_bCaretResting) {
    m_bCaretResting = false;
    m_pView->SetCaretPeriod(period);
    if (m_pLong) m_pLong->SetCaretPeriod(period);
  }
  m_caretRest.StartOnce(timeout);
}

void ScrivoFrame::BuildBars() {
  wxToolBar* tools = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS, wxID_ANY, "Main");
  gui::AddTools(tools, MainTools(), gui::CurrentLanguage());
  tools->Realize();
  wxStatusBar* status = CreateStatusBar(kPaneCount, wxSTB_DEFAULT_STYLE, wxID_ANY);
  // The last pane shares its room with the size grip, as wide as the bar
  // is high: without that room its text is cut short.
  const int widths[kPaneCount] = {-1, status->GetTextExtent("OVR").x + 16,
                                  status->GetTextExtent("Line 00000").x + 16,
                                  status->GetTextExtent("CAP").x + 16 + status->GetSize().y};
  status->SetStatusWidths(kPaneCount, widths);
  // The bars as they were left.
  tools->Show(m_store.GetInt("BarSettings", "Toolbar", 1) != 0);
  status->Show(m_store.GetInt("BarSettings", "StatusBar", 1) != 0);
}

void ScrivoFrame::ApplyStyle() {
  wxStyledTextCtrl* v = m_pView;
  v->StyleSetFont(wxSTC_STYLE_DEFAULT, TextFont());
  v->StyleClearAll();
  v->SetWrapMode(wxSTC_WRAP_NONE);
  v->SetMarginWidth(1, 0);
  // Colouring of what comes into view goes on in idle time in short pieces:
  // a jump to the end of a large file shows its text at once, and the
  // lexer's pass over everything above it follows without blocking.
  v->SetIdleStyling(wxSTC_IDLESTYLING_TOVISIBLE);
  v->SetScrollWidthTracking(true);
  v->SetScrollWidth(1);
  ApplyDocumentSettings();
}

void ScrivoFrame::ApplyDocumentSettings() {
  // These belong to the document, not to the view: a document filled apart
  // comes without them.
  wxStyledTextCtrl* v = m_pView;
  v->SetCodePage(wxSTC_CP_UTF8);
  v->SetUseTabs(true);
  v->SetReadOnly(m_options.command.read_only);
}

void ScrivoFrame::SetTabStops() {
  // Tab stops are a view setting: the document's modified state stays.
  m_pView->SetTabWidth(m_bTab4 ? 4 : 8);
  if (m_pLong) m_pLong->SetTabWidth(m_bTab4 ? 4 : 8);
}

bool ScrivoFrame::Connect(const std::string& runtime_folder, std::string* error) {
  m_desktop = std::make_unique<platform::Desktop>(runtime_folder);
  m_nCursorLineMessage = m_desktop->RegisterWindowMessage(editor::kCursorLineMessage, error);
  m_endpoint = m_desktop->CreateEndpoint(
      editor::kEditorWindowClass, GetTitle().utf8_string(), m_loop,
      [this](const platform::WindowMessage& m) { return OnOrder(m); }, error);
  return m_endpoint != nullptr;
}

int64_t ScrivoFrame::OnOrder(const platform::WindowMessage& message) {
  const editor::Order order = editor::ParseOrder(message, m_nCursorLineMessage);
  switch (order.kind) {
    case editor::OrderKind::kGotoLine:
      // Only once the view has had its first update.
      if (m_bViewReady) GotoLine(order.line);
      return 0;
    case editor::OrderKind::kSave:
      // The sender waits: the file is written before the answer, and any
      // question comes after it.
      Save(false);
      return 0;
    case editor::OrderKind::kClose:
      CallAfter([this] { Close(); });
      return 0;
    case editor::OrderKind::kRaise:
      // Shown normally at its place and size, on top of the others.
      if (IsIconized()) Iconize(false);
      Show();
      Raise();
      return 0;
    default:
      return 0;
  }
}

void ScrivoFrame::Message(const std::string& text, long icon) {
  // The common box, which shows the icon of its kind.
  gui::ShowMessageBox(this, text, Text(kStrAppTitle), gui::kMbOk | icon);
}

bool ScrivoFrame::LoadInto(const std::string& path) {
  const uint64_t longest = editor::LongestLineBytes(path, editor::kLongLineBytes);
  if (longest > editor::kLongLineBytes) return LoadLongInto(path);
  editor::LoadedFile file;
  std::string error;
  void* document = nullptr;
  {
    DocumentFiller filler(m_pView);
    if (!editor::StreamTextFile(path, m_options.code_page, filler, file, &error)) {
      Message(platform::StrPrintf(Text(kStrOpenFailed).c_str(), path.c_str(), error.c_str()),
              gui::kMbIconExclamation);
      return false;
    }
    document = filler.Take();
  }
  DropLongView();
  wxStyledTextCtrl* v = m_pView;
  // The view takes its own reference; the old document goes.
  v->SetDocPointer(document);
  v->ReleaseDocument(document);
  v->SetPositionCacheSize(longest > kLongPiecesLine ? kLongLinePieces : kDefaultPieces);
  ApplyDocumentSettings();
  v->SetUndoCollection(true);
  v->EmptyUndoBuffer();
  v->SetSavePoint();
  v->SetEOLMode(StcEolMode(file.ending));
  v->GotoPos(0);
  m_bExact = file.exact;
  m_firstBadOffset = file.first_bad_offset;
  v->SetReadOnly(m_options.command.read_only || !m_bExact);
  m_bTab4 = m_tabs.IsTab4Extension(editor::ExtensionOf(path));
  SetTabStops();
  TookFile(path, file);
  return true;
}

void ScrivoFrame::TookFile(const std::string& path, const editor::LoadedFile& file) {
  m_strPath = path;
  KnowDisk();
  SetLanguage(editor::LanguageForPath(path));
  UpdateTitle();
  if (!m_bExact) {
    const std::string note = platform::StrPrintf(Text(kStrNotExact).c_str(), path.c_str(),
                                                 m_options.code_page,
                                                 static_cast<long long>(file.first_bad_offset));
    CallAfter([this, note] { Message(note, gui::kMbIconInformation); });
  }
}

bool ScrivoFrame::LoadLongInto(const std::string& path) {
  auto text = std::make_unique<editor::LongLineText>(m_options.code_page);
  editor::LoadedFile file;
  std::string error;
  if (!text->Load(path, file, &error)) {
    Message(platform::StrPrintf(Text(kStrOpenFailed).c_str(), path.c_str(), error.c_str()),
            gui::kMbIconExclamation);
    return false;
  }
  if (!m_pLong) {
    m_pLong = new LongLineView(this, TextFont());
    m_pLong->OnChange([this] { SchedulePanes(); });
    m_pLong->OnPasteKeys([this] { PasteClipboard(); });
    auto wake = [this](wxEvent& e) {
      WakeCaret();
      e.Skip();
    };
    m_pLong->Bind(wxEVT_KEY_DOWN, wake);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN}) m_pLong->Bind(type, wake);
    m_pLong->Bind(wxEVT_SET_FOCUS, wake);
    m_pLong->SetCaretPeriod(m_bCaretResting ? 0 : gui::CaretBlinkPeriodMs());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pView, 1, wxEXPAND);
    sizer->Add(m_pLong, 1, wxEXPAND);
    SetSizer(sizer);
  }
  // The control lets its text go.
  m_pView->SetReadOnly(false);
  m_pView->ClearAll();
  m_pView->EmptyUndoBuffer();
  m_pView->SetSavePoint();
  m_pView->Hide();
  m_pLong->Show();
  Layout();
  m_bExact = file.exact;
  m_firstBadOffset = file.first_bad_offset;
  m_bTab4 = m_tabs.IsTab4Extension(editor::ExtensionOf(path));
  text->SetTabWidth(m_bTab4 ? 4 : 8);
  m_pLong->SetText(std::move(text), file.ending);
  m_pLong->SetReadOnly(m_options.command.read_only || !m_bExact);
  m_pLong->SetFocus();
  TookFile(path, file);
  return true;
}

void ScrivoFrame::DropLongView() {
  if (!m_pLong) return;
  SetSizer(nullptr);
  m_pLong->Destroy();
  m_pLong = nullptr;
  m_pView->Show();
  SendSizeEvent();
  m_pView->SetFocus();
}

wxWindow* ScrivoFrame::ShownView() const {
  return m_pLong ? static_cast<wxWindow*>(m_pLong) : static_cast<wxWindow*>(m_pView);
}

bool ScrivoFrame::Modified() const { return m_pLong ? m_pLong->Text().Modified() : m_pView->GetModify(); }

int ScrivoFrame::LineCount() const {
  return m_pLong ? static_cast<int>(std::min<int64_t>(m_pLong->Text().LineCount(), INT32_MAX))
                 : m_pView->GetLineCount();
}

void ScrivoFrame::SetLanguage(editor::SourceLanguage language) {
  wxStyledTextCtrl* v = m_pView;
  m_language = language;
  // Every style as the default one, then those of the language.
  v->StyleClearAll();
  if (language == editor::SourceLanguage::kAssembler) {
    // Coloured here (OnStyleNeeded): the control's lexers have no ';'
    // comments beside the C ones.
    v->SetLexer(wxSTC_LEX_CONTAINER);
    v->StyleSetForeground(editor::kAsmInstruction, kKeywordColour);
    v->StyleSetBold(editor::kAsmInstruction, true);
    v->StyleSetForeground(editor::kAsmWord, kSecondColour);
    for (int s : {editor::kAsmComment, editor::kAsmBlockComment}) v->StyleSetForeground(s, kCommentColour);
    for (int s : {editor::kAsmNumber, editor::kAsmString, editor::kAsmCharacter})
      v->StyleSetForeground(s, kLiteralColour);
    v->StyleSetForeground(editor::kAsmPreprocessor, kPreprocessorColour);
    return;
  }
  const editor::LanguageWords& words = editor::WordsOf(language);
  v->SetLexer(language == editor::SourceLanguage::kPlain ? wxSTC_LEX_NULL : wxSTC_LEX_CPP);
  v->SetKeyWords(0, gui::ToWx(words.primary));
  v->SetKeyWords(1, gui::ToWx(words.secondary));
  v->StyleSetForeground(wxSTC_C_WORD, kKeywordColour);
  v->StyleSetBold(wxSTC_C_WORD, true);
  v->StyleSetForeground(wxSTC_C_WORD2, kSecondColour);
  for (int s : {wxSTC_C_COMMENT, wxSTC_C_COMMENTLINE, wxSTC_C_COMMENTDOC, wxSTC_C_COMMENTLINEDOC})
    v->StyleSetForeground(s, kCommentColour);
  for (int s : {wxSTC_C_NUMBER, wxSTC_C_STRING, wxSTC_C_CHARACTER})
    v->StyleSetForeground(s, kLiteralColour);
  v->StyleSetForeground(wxSTC_C_PREPROCESSOR, kPreprocessorColour);
}

void ScrivoFrame::OnStyleNeeded(wxStyledTextEvent& event) {
  if (m_language != editor::SourceLanguage::kAssembler) return;
  static const editor::AssemblerColouring colouring;
  wxStyledTextCtrl* v = m_pView;
  // Whole lines, from the first one not coloured yet to the one asked for.
  const int first_line = v->LineFromPosition(v->GetEndStyled());
  const int last_line = v->LineFromPosition(event.GetPosition());
  const int start = v->PositionFromLine(first_line);
  const int end = last_line + 1 < v->GetLineCount() ? v->PositionFromLine(last_line + 1) : v->GetLength();
  if (end <= start) return;
  // Each line keeps whether a "/*" comment is open at its end.
  const bool in_block = first_line > 0 && v->GetLineState(first_line - 1) != 0;
  m_lineEnds.clear();
  colouring.Colour(std::string_view(v->GetRangePointer(start, end - start), static_cast<size_t>(end - start)),
                   in_block, m_styles, &m_lineEnds);
  for (size_t k = 0; k < m_lineEnds.size(); ++k) v->SetLineState(first_line + static_cast<int>(k), m_lineEnds[k]);
  v->StartStyling(start);
  v->SetStyleBytes(end - start, m_styles.data());
}

bool ScrivoFrame::OpenFile(const std::string& path) {
  const std::string full = platform::AbsolutePath(path);
  if (!LoadInto(full)) return false;
  if (!m_options.command.ide) {
    m_recent.Add(full);
    m_recent.WriteList(m_store);
    UpdateRecentMenu();
  }
  return true;
}

void ScrivoFrame::NewDocument() {
  DropLongView();
  m_pView->SetReadOnly(false);
  m_pView->ClearAll();
  m_pView->EmptyUndoBuffer();
  m_pView->SetSavePoint();
  m_pView->SetEOLMode(wxSTC_EOL_LF);
  SetLanguage(editor::SourceLanguage::kPlain);
  m_strPath.clear();
  KnowDisk();
  m_bExact = true;
  m_bTab4 = false;
  SetTabStops();
  UpdateTitle();
}

void ScrivoFrame::InitialUpdate(int line) {
  SetTabStops();
  if (line > 0) GotoLine(line - 1);
  m_bViewReady = true;
}

void ScrivoFrame::GotoLine(int line) {
  if (!editor::IsLineInText(line, LineCount())) return;
  if (m_pLong) {
    m_pLong->ShowLine(line, editor::FirstVisibleLineFor(line, static_cast<int>(m_pLong->LinesOnScreen())));
    return;
  }
  m_pView->SetFirstVisibleLine(editor::FirstVisibleLineFor(line, m_pView->LinesOnScreen()));
  m_pView->SetEmptySelection(m_pView->PositionFromLine(line));
  m_pView->SetXOffset(0);
}

bool ScrivoFrame::Save(bool interactive) {
  editor::SaveFacts facts;
  facts.modified = Modified();
  facts.started_by_ide = m_options.command.ide;
  facts.path = m_strPath;
  facts.read_exactly = m_bExact;
  facts.changed_on_disk = !m_strPath.empty() && editor::StampOf(m_strPath) != m_disk;
  return editor::RunSave(facts, interactive, *this);
}

void ScrivoFrame::Notice(editor::SaveNotice notice, const std::string& path,
                         const std::string& error) {
  std::string note;
  switch (notice) {
    case editor::SaveNotice::kNotExact:
      note = platform::StrPrintf(Text(kStrNotExact).c_str(), path.c_str(), m_options.code_page,
                                 static_cast<long long>(m_firstBadOffset));
      break;
    case editor::SaveNotice::kNotRepresentable:
      note = platform::StrPrintf(Text(kStrNotRepresentable).c_str(), path.c_str(),
                                 m_options.code_page);
      break;
    case editor::SaveNotice::kFailed:
      note = platform::StrPrintf(Text(kStrSaveFailed).c_str(), path.c_str(), error.c_str());
      break;
  }
  Message(note, gui::kMbIconExclamation);
}

bool ScrivoFrame::ConfirmOverwriteOutsideChange() {
  m_bAsking = true;
  const bool yes = gui::ShowMessageBox(this, platform::StrPrintf(Text(kStrChangedOverwrite).c_str(), m_strPath.c_str()),
                                       Text(kStrAppTitle),
                                       gui::kMbYesNo | gui::kMbDefButton2 | gui::kMbIconExclamation) == gui::kIdYes;
  m_bAsking = false;
  return yes;
}

void ScrivoFrame::CheckDiskOnActivate() {
  if (m_bAsking || m_strPath.empty()) return;
  const editor::DiskStamp now = editor::StampOf(m_strPath);
  // A file that went away is written again by the next save.
  if (now == m_disk || now == m_diskAsked || !now.exists) return;
  m_diskAsked = now;
  m_bAsking = true;
  const bool reload = gui::ShowMessageBox(this, platform::StrPrintf(Text(kStrChangedReload).c_str(), m_strPath.c_str()),
                                          Text(kStrAppTitle), gui::kMbYesNo | gui::kMbIconQuestion) == gui::kIdYes;
  m_bAsking = false;
  if (!reload) return;
  const int line = m_pLong ? static_cast<int>(m_pLong->CaretLine()) : m_pView->GetCurrentLine();
  if (LoadInto(m_strPath)) GotoLine(std::min(line, LineCount() - 1));
}

bool ScrivoFrame::SaveAs() {
  std::string path = m_strPath;
  if (!gui::ShowFileDialog(this, gui::FileDialogMode::kSaveAs, "", Text(kStrFilter), path))
    return false;
  // The text was not read exactly; under a new name nothing old is lost.
  if (!WriteTo(path, true)) return false;
  m_strPath = path;
  KnowDisk();
  m_bExact = true;
  m_bTab4 = m_tabs.IsTab4Extension(editor::ExtensionOf(path));
  SetTabStops();
  SetLanguage(editor::LanguageForPath(path));
  // The text typed before is coloured as the new name's language too, as
  // far as it is shown (the rest as it comes into view).
  m_pView->ClearDocumentStyle();
  const int lastShown = m_pView->DocLineFromVisible(m_pView->GetFirstVisibleLine() + m_pView->LinesOnScreen());
  m_pView->Colourise(0, m_pView->GetLineEndPosition(lastShown));
  m_pView->Refresh();
  UpdateTitle();
  if (!m_options.command.ide) {
    m_recent.Add(path);
    m_recent.WriteList(m_store);
    UpdateRecentMenu();
  }
  return true;
}

bool ScrivoFrame::WriteTo(const std::string& path, bool interactive) {
  std::string error;
  editor::SaveResult r;
  if (m_pLong) {
    // The file's own bytes, as they are.
    r = editor::SaveDocumentText(path, m_pLong->Text().Whole(), editor::SavedText::kFileBytes,
                                 m_options.code_page, &error);
  } else {
    const wxCharBuffer text = m_pView->GetTextRaw();
    r = editor::SaveDocumentText(path, std::string_view(text.data(), text.length()),
                                 editor::SavedText::kUtf8, m_options.code_page, &error);
  }
  if (r == editor::SaveResult::kSaved) {
    if (m_pLong)
      m_pLong->Text().SetSavePoint();
    else
      m_pView->SetSavePoint();
  }
  return editor::WriteFollowUp(r, path, error, interactive, *this);
}

void ScrivoFrame::UpdateTitle() {
  const std::string name = m_strPath.empty() ? Text(kStrUntitled) : platform::FileNameOf(m_strPath);
  const std::string title = name + " - " + Text(kStrAppTitle);
  SetTitle(gui::ToWx(title));
  if (m_endpoint) m_endpoint->SetTitle(title);
}

void ScrivoFrame::UpdatePanes() {
  wxStatusBar* status = GetStatusBar();
  if (!status || !status->IsShown()) return;
  auto put = [status](int pane, const wxString& text) {
    if (status->GetStatusText(pane) != text) status->SetStatusText(text, pane);
  };
  const bool overtype = m_pLong ? m_pLong->Overtype() : m_pView->GetOvertype();
  put(kPaneOverwrite, overtype ? gui::ToWx(Text(kStrOverwrite)) : wxString());
  const int line = m_pLong ? static_cast<int>(m_pLong->SelectionStartLine()) + 1
                           : m_pView->LineFromPosition(m_pView->GetSelectionStart()) + 1;
  put(kPaneLine, gui::ToWx(platform::StrPrintf(Text(kStrLinePane).c_str(), line)));
  put(kPaneCaps, gui::CapsLockOn() ? gui::ToWx(Text(kStrCapsLock)) : wxString());
}

void ScrivoFrame::SchedulePanes() {
  if (m_bPanesPending) return;
  m_bPanesPending = true;
  CallAfter([this] {
    m_bPanesPending = false;
    UpdatePanes();
  });
}

void ScrivoFrame::ScheduleClipboardCheck() {
  // Asking the clipboard waits on the toolkit's loop for its owner's
  // answer: from the main loop, once for any number of changes.
  if (m_bClipboardPending) return;
  m_bClipboardPending = true;
  CallAfter([this] {
    m_bClipboardPending = false;
    bool text = false;
    wxTheClipboard->UsePrimarySelection(false);
    if (wxTheClipboard->Open()) {
      text = wxTheClipboard->IsSupported(wxDF_UNICODETEXT);
      wxTheClipboard->Close();
    }
    if (text == m_bClipboardText) return;
    m_bClipboardText = text;
    // The toolkit's own update of the bar may have run inside the wait for
    // the answer, with the old state, and with the caret's blink off no
    // later pass comes by itself.
    if (wxToolBar* bar = GetToolBar()) bar->UpdateWindowUI();
  });
}

// The control pastes the clipboard's text only, never its formatting. The
// toolkit hands it no text at all for bytes that are not UTF-8, and the
// control would then delete the selection and put nothing in its place:
// such bytes are asked for as they are and what decodes is pasted; with
// nothing decodable the selection stays.
void ScrivoFrame::PasteClipboard() {
  wxTheClipboard->UsePrimarySelection(false);
  if (!wxTheClipboard->Open()) return;
  wxTextDataObject text;
  const bool has_text = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) &&
                        wxTheClipboard->GetData(text) && !text.GetText().empty();
  std::string raw;
  for (const char* format : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
    if (has_text || !raw.empty()) break;
    wxCustomDataObject bytes{wxDataFormat(format)};
    if (wxTheClipboard->IsSupported(bytes.GetFormat()) && wxTheClipboard->GetData(bytes))
      raw.assign(static_cast<const char*>(bytes.GetData()), bytes.GetSize());
  }
  wxTheClipboard->Close();
  if (m_pLong) {
    m_pLong->PasteText(has_text ? text.GetText().utf8_string() : editor::DecodableUtf8(raw));
    return;
  }
  if (has_text) {
    m_pView->Paste();
    return;
  }
  const std::string decodable = editor::DecodableUtf8(raw);
  if (!decodable.empty()) m_pView->ReplaceSelection(wxString::FromUTF8(decodable.data(), decodable.size()));
}

void ScrivoFrame::UpdateRecentMenu() {
  // Before the separator above Exit.
  gui::ShowRecentFiles(m_pFileMenu, kIdFileMru1, kMruSize, m_recent.Entries(), 2);
}

void ScrivoFrame::OnStcUpdate(wxStyledTextEvent& event) {
  // The control reports from inside its own paint, and a status pane that
  // changes repaints at once: that nested paint crashes the toolkit. The
  // panes follow after the event, once for any number of reports.
  SchedulePanes();
  event.Skip();
}

void ScrivoFrame::OnUpdateUi(wxUpdateUIEvent& event) {
  const bool ide = m_options.command.ide;
  if (m_pLong) {
    // The long-line view has neither find and replace nor printing.
    switch (gui::CommandId(event.GetId())) {
      case kIdEditFind:
      case kIdEditRepeat:
      case kIdEditReplace:
      case kIdFilePrint:
      case kIdFilePrintPreview: event.Enable(false); return;
      case kIdEditUndo: event.Enable(m_pLong->Text().CanUndo() && !m_pLong->ReadOnly()); return;
      case kIdEditPaste: event.Enable(m_bClipboardText && !m_pLong->ReadOnly()); return;
      default: break;
    }
  }
  switch (gui::CommandId(event.GetId())) {
    case kIdFileNew:
    case kIdFileOpen:
    case kIdFileSaveAs: event.Enable(!ide); break;
    case kIdTab4: event.Check(m_bTab4); break;
    case kIdViewToolbar: event.Check(GetToolBar() && GetToolBar()->IsShown()); break;
    case kIdViewStatusBar: event.Check(GetStatusBar() && GetStatusBar()->IsShown()); break;
    case kIdEditUndo: event.Enable(m_pView->CanUndo()); break;
    case kIdEditPaste: event.Enable(m_bClipboardText && !m_pView->GetReadOnly()); break;
    default: event.Skip(); break;
  }
}

void ScrivoFrame::OnCommand(wxCommandEvent& event) {
  const int id = gui::CommandId(event.GetId());
  wxStyledTextCtrl* v = m_pView;
  if (m_pLong) {
    switch (id) {
      case kIdEditUndo: m_pLong->Undo(); return;
      case kIdEditCut: m_pLong->Cut(); return;
      case kIdEditCopy: m_pLong->Copy(); return;
      case kIdEditClear: m_pLong->Clear(); return;
      case kIdEditSelectAll: m_pLong->SelectAll(); return;
      case kIdEditFind:
      case kIdEditReplace:
      case kIdEditRepeat:
      case kIdFilePrint:
      case kIdFilePrintPreview: return;  // greyed
      default: break;
    }
  }
  switch (id) {
    case kIdFileNew:
      if (!m_options.command.ide && ConfirmDiscard()) NewDocument();
      return;
    case kIdFileOpen: {
      if (m_options.command.ide) return;
      std::string path;
      if (ConfirmDiscard() &&
          gui::ShowFileDialog(this, gui::FileDialogMode::kOpen, "", Text(kStrFilter), path))
        OpenFile(path);
      return;
    }
    case kIdFileSave: Save(true); return;
    case kIdFileSaveAs:
      if (!m_options.command.ide) SaveAs();
      return;
    case kIdFilePrint: Print(); return;
    case kIdFilePrintPreview: PrintPreview(); return;
    case kIdFilePrintSetup: PrintSetup(); return;
    case kIdAppExit: Close(); return;
    case kIdEditUndo: v->Undo(); return;
    case kIdEditCut: v->Cut(); return;
    case kIdEditCopy: v->Copy(); return;
    case kIdEditPaste: PasteClipboard(); return;
    case kIdEditClear: v->Clear(); return;
    case kIdEditSelectAll: v->SelectAll(); return;
    case kIdEditFind:
    case kIdEditReplace:
      if (m_pFind) m_pFind->Destroy();
      if (!m_findData) m_findData = std::make_unique<wxFindReplaceData>(wxFR_DOWN);
      if (v->GetSelectionEmpty() == false) m_findData->SetFindString(v->GetSelectedText());
      m_pFind = new wxFindReplaceDialog(this, m_findData.get(), id == kIdEditFind ? "Find" : "Replace",
                                        id == kIdEditReplace ? wxFR_REPLACEDIALOG : 0);
      m_pFind->Show();
      return;
    case kIdEditRepeat:
      if (m_findData && !m_findData->GetFindString().empty()) {
        wxFindDialogEvent again(wxEVT_FIND_NEXT, wxID_ANY);
        again.SetFlags(m_findData->GetFlags());
        again.SetFindString(m_findData->GetFindString());
        OnFind(again);
      }
      return;
    case kIdViewToolbar:
      if (GetToolBar()) GetToolBar()->Show(!GetToolBar()->IsShown());
      SendSizeEvent();
      return;
    case kIdViewStatusBar:
      if (GetStatusBar()) GetStatusBar()->Show(!GetStatusBar()->IsShown());
      SendSizeEvent();
      return;
    case kIdTab4:
      m_bTab4 = !m_bTab4;
      SetTabStops();
      if (m_tabs.SetTab4Extension(editor::ExtensionOf(m_strPath), m_bTab4)) m_tabs.Save(m_store);
      return;
    default:
      if (id >= kIdFileMru1 && id < kIdFileMru1 + kMruSize) {
        const size_t i = static_cast<size_t>(id - kIdFileMru1);
        if (i < m_recent.Entries().size() && !m_options.command.ide && ConfirmDiscard()) {
          const std::string path = m_recent.Entries()[i];
          if (!OpenFile(path)) {
            m_recent.Remove(i);
            m_recent.WriteList(m_store);
            UpdateRecentMenu();
          }
        }
        return;
      }
      event.Skip();
  }
}

void ScrivoFrame::OnFind(wxFindDialogEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_FIND_CLOSE) {
    if (m_pFind) m_pFind->Destroy();
    m_pFind = nullptr;
    return;
  }
  wxStyledTextCtrl* v = m_pView;
  const int flags = event.GetFlags();
  int stc = 0;
  if (flags & wxFR_WHOLEWORD) stc |= wxSTC_FIND_WHOLEWORD;
  if (flags & wxFR_MATCHCASE) stc |= wxSTC_FIND_MATCHCASE;
  const wxString what = event.GetFindString();
  auto findNext = [&]() {
    const bool down = (flags & wxFR_DOWN) != 0;
    const int from = down ? v->GetSelectionEnd() : v->GetSelectionStart();
    int end = 0;
    const int at = v->FindText(from, down ? v->GetTextLength() : 0, what, stc, &end);
    if (at < 0) {
      wxBell();
      return false;
    }
    v->SetSelection(at, end);
    v->EnsureCaretVisible();
    return true;
  };
  if (type == wxEVT_FIND || type == wxEVT_FIND_NEXT) {
    findNext();
  } else if (type == wxEVT_FIND_REPLACE) {
    if (!v->GetSelectionEmpty() && v->GetSelectedText().IsSameAs(what, (flags & wxFR_MATCHCASE) != 0))
      v->ReplaceSelection(event.GetReplaceString());
    findNext();
  } else if (type == wxEVT_FIND_REPLACE_ALL) {
    v->BeginUndoAction();
    v->SetEmptySelection(0);
    while (findNext()) v->ReplaceSelection(event.GetReplaceString());
    v->EndUndoAction();
  }
}

wxString ScrivoFrame::DocumentName() const {
  return gui::ToWx(m_strPath.empty() ? Text(kStrUntitled) : platform::FileNameOf(m_strPath));
}

void ScrivoFrame::Print() {
  wxPrintDialogData data(PrintSettings().GetPrintData());
  wxPrinter printer(&data);
  ScrivoPrintout printout(m_pView, DocumentName());
  if (printer.Print(this, &printout, true)) {
    PrintSettings().SetPrintData(printer.GetPrintDialogData().GetPrintData());
  } else if (wxPrinter::GetLastError() == wxPRINTER_ERROR) {
    Message(Text(kStrPrintFailed), gui::kMbIconExclamation);
  }
}

void ScrivoFrame::PrintPreview() {
  wxPrintDialogData data(PrintSettings().GetPrintData());
  auto* preview = new wxPrintPreview(new ScrivoPrintout(m_pView, DocumentName()),
                                     new ScrivoPrintout(m_pView, DocumentName()), &data);
  if (!preview->IsOk()) {
    delete preview;
    Message(Text(kStrPreviewFailed), gui::kMbIconExclamation);
    return;
  }
  auto* frame = new wxPreviewFrame(preview, this, DocumentName(), wxDefaultPosition, wxSize(800, 700));
  frame->Initialize();
  // Escape closes it, as the preview's Close button does.
  frame->Bind(wxEVT_CHAR_HOOK, [frame](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) frame->Close();
    else e.Skip();
  });
  frame->Show();
  frame->Raise();
}

void ScrivoFrame::PrintSetup() {
  wxPageSetupDialog dialog(this, &PrintSettings());
  if (dialog.ShowModal() == wxID_OK) PrintSettings() = dialog.GetPageSetupDialogData();
}

wxPageSetupDialogData& ScrivoFrame::PrintSettings() {
  if (!m_printSettings) m_printSettings = std::make_unique<wxPageSetupDialogData>();
  return *m_printSettings;
}

bool ScrivoFrame::ConfirmDiscard() {
  if (!Modified()) return true;
  const std::string name = m_strPath.empty() ? Text(kStrUntitled) : platform::FileNameOf(m_strPath);
  const int answer = gui::ShowMessageBox(this, platform::StrPrintf(Text(kStrAskToSave).c_str(), name.c_str()),
                                         Text(kStrAppTitle), gui::kMbYesNoCancel | gui::kMbIconExclamation);
  if (answer == gui::kIdCancel) return false;
  // A save that fails or is cancelled keeps the document.
  return answer == gui::kIdNo || Save(true);
}

void ScrivoFrame::OnClose(wxCloseEvent& event) {
  if (event.CanVeto() && !ConfirmDiscard()) {
    event.Veto();
    return;
  }
  m_store.WriteInt("BarSettings", "Toolbar", GetToolBar() && GetToolBar()->IsShown() ? 1 : 0);
  m_store.WriteInt("BarSettings", "StatusBar", GetStatusBar() && GetStatusBar()->IsShown() ? 1 : 0);
  m_endpoint.reset();
  Destroy();
}

}  // namespace scrivo
