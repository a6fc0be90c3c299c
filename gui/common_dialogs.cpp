#include "gui/common_dialogs.h"

#include <gtk/gtk.h>
#include <sys/stat.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "gui/gtk_stacking.h"
#include "gui/menu_builder.h"
#include "gui/string_tables.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/user_folders.h"

namespace gui {

std::string FileDialogWildcard(std::string_view filter) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= filter.size()) {
    const size_t bar = filter.find('|', start);
    const std::string_view field =
        filter.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    // An empty field ends the filter.
    if (field.empty()) break;
    fields.emplace_back(field);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (fields.size() % 2 != 0) fields.pop_back();  // a text without its pattern
  if (fields.empty()) return "All files (*)|*";
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) out += '|';
    std::string field = fields[i];
    // Patterns list several globs with ';', which the toolkit takes too;
    // "*.*" means every file here, with or without an extension.
    if (i % 2 == 1) {
      std::string globs;
      size_t from = 0;
      while (from <= field.size()) {
        size_t semi = field.find(';', from);
        if (semi == std::string::npos) semi = field.size();
        std::string glob = field.substr(from, semi - from);
        glob.erase(0, glob.find_first_not_of(' '));
        glob.erase(glob.find_last_not_of(' ') + 1);
        if (!glob.empty()) globs += (globs.empty() ? "" : ";") + (glob == "*.*" ? std::string("*") : glob);
        from = semi + 1;
      }
      field = globs.empty() ? "*" : globs;
    }
    out += field;
  }
  return out;
}

std::string WithDefaultExtension(const std::string& path, const std::string& defaultExt) {
  if (defaultExt.empty()) return path;
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name.find('.') != std::string::npos) return path;
  return path + (defaultExt.front() == '.' ? "" : ".") + defaultExt;
}

FileDialogStart FileDialogStartOf(const std::string& path) {
  if (path.empty()) return {};
  const std::string absolute = platform::AbsolutePath(path);
  FileDialogStart start;
  if (path.back() == '/' || platform::IsDirectory(absolute)) {
    start.folder = absolute;
  } else {
    start.folder = platform::FolderOf(absolute);
    if (start.folder.empty()) start.folder = "/";
    start.name = platform::FileNameOf(absolute);
    if (start.name.find_first_of("*?") != std::string::npos) start.name.clear();
  }
  if (!platform::IsDirectory(start.folder)) start.folder.clear();
  return start;
}

namespace {

// Return in a file dialog's name or location field takes the typed name at
// once: the toolkit's own check of the name leaves a save dialog up at the
// first Return, and an open dialog may take the file selected in its list
// instead. A name of a folder still opens that folder in the dialog, and so
// does a name the toolkit is to complete; a file that is not there is not
// opened, and one that is there is replaced only when the user agrees.
struct TypedOnReturn {
  wxFileDialog* dialog = nullptr;
  bool save = false;
  std::string default_ext;
  std::string path;
};

gboolean TakeTypedNameOnReturn(GtkWidget* widget, GdkEventKey* key, gpointer data) {
  auto* state = static_cast<TypedOnReturn*>(data);
  if (key->keyval != GDK_KEY_Return && key->keyval != GDK_KEY_KP_Enter) return FALSE;
  if ((key->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0) return FALSE;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
  if (focus == nullptr || !GTK_IS_ENTRY(focus) || GTK_IS_SEARCH_ENTRY(focus)) return FALSE;
  const std::string name = gtk_entry_get_text(GTK_ENTRY(focus));
  if (name.empty() || name.front() == '~' || name.find_first_of("*?") != std::string::npos) return FALSE;
  std::string full = name;
  if (name.front() != '/') {
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(widget));
    if (folder == nullptr) return FALSE;
    full = std::string(folder) + (std::string(folder) == "/" ? "" : "/") + name;
    g_free(folder);
  }
  struct stat st {};
  if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return FALSE;
  if (state->save) full = WithDefaultExtension(full, state->default_ext);
  const bool exists = ::stat(full.c_str(), &st) == 0;
  if (exists ? S_ISDIR(st.st_mode) : !state->save) return FALSE;
  if (exists && state->save &&
      ShowMessageBox(state->dialog, "\"" + full + "\" already exists.\nDo you want to replace it?",
                     state->dialog->GetTitle().utf8_string(), kMbYesNo | kMbIconExclamation) != kIdYes)
    return TRUE;
  state->path = full;
  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  ok.SetEventObject(state->dialog);
  state->dialog->GetEventHandler()->AddPendingEvent(ok);
  return TRUE;
}

// The name field's list of completions is left closed: while it is open
// it holds the keyboard and takes Return for itself, so that a path typed
// in full (whose folders it lists as they are typed) would need Return
// twice. The field still completes the name in place.
void NoCompletionList(GtkWindow*, GtkWidget* focus, gpointer) {
  if (focus == nullptr || !GTK_IS_ENTRY(focus)) return;
  if (GtkEntryCompletion* completion = gtk_entry_get_completion(GTK_ENTRY(focus)))
    gtk_entry_completion_set_popup_completion(completion, FALSE);
}

}  // namespace

bool ShowFileDialog(wxWindow* parent, FileDialogMode mode, const std::string& defaultExt,
                    const std::string& filter, std::string& path, const std::string& title) {
  const long style = mode == FileDialogMode::kOpen ? (wxFD_OPEN | wxFD_FILE_MUST_EXIST)
                                                   : (wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  WaitUntilMapped(parent);
  const FileDialogStart start = FileDialogStartOf(path);
  // GTK leaves a dialog without a title of its own empty: the common
  // dialogs' titles, as the programs' users know them.
  const bool ja = CurrentLanguage() == Language::kJapanese;
  const std::string shown = !title.empty()                  ? title
                            : mode == FileDialogMode::kOpen ? (ja ? "ファイルを開く" : "Open")
                                                            : (ja ? "名前を付けて保存" : "Save As");
  wxFileDialog dialog(parent, ToWx(shown), ToWx(start.folder), ToWx(start.name),
                      ToWx(FileDialogWildcard(filter)), style);
  TypedOnReturn typed{&dialog, mode != FileDialogMode::kOpen, defaultExt, {}};
  if (GTK_IS_DIALOG(dialog.GetHandle())) {
    g_signal_connect(dialog.GetHandle(), "key-press-event", G_CALLBACK(TakeTypedNameOnReturn), &typed);
    g_signal_connect(dialog.GetHandle(), "set-focus", G_CALLBACK(NoCompletionList), nullptr);
  }
  if (dialog.ShowModal() != wxID_OK) return false;
  path = WithDefaultExtension(typed.path.empty() ? dialog.GetPath().utf8_string() : typed.path, defaultExt);
  return true;
}

namespace {

// GTK 3's message dialog no longer shows the icon of its message type; the
// box gets the theme's icon of its kind as its image once the dialog's
// widget exists (it is made inside ShowModal), from the dialog's own loop.
struct MessageBoxIcon {
  wxMessageDialog* dialog;
  const char* name;
  guint source = 0;

  static gboolean Set(gpointer data) {
    auto* icon = static_cast<MessageBoxIcon*>(data);
    GtkWidget* widget = icon->dialog->GetHandle();
    if (widget == nullptr) return G_SOURCE_CONTINUE;
    icon->source = 0;
    if (GTK_IS_MESSAGE_DIALOG(widget)) {
      GtkWidget* image = gtk_image_new_from_icon_name(icon->name, GTK_ICON_SIZE_DIALOG);
      gtk_widget_show(image);
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(widget), image);
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
    return G_SOURCE_REMOVE;
  }
};

const char* MessageBoxIconName(long style) {
  switch (style & 0xF0) {
    case kMbIconExclamation: return "dialog-warning";
    case kMbIconQuestion: return "dialog-question";
    case kMbIconError: return "dialog-error";
    case kMbIconInformation: return "dialog-information";
    default: return nullptr;
  }
}

// Whether the toolkit's message box can show `text` within `area`: it
// breaks lines only at blanks, so a long run without one (a path) widens the
// box, and many lines make it taller than the screen.
bool FitsMessageDialog(const wxString& text, const wxRect& area) {
  wxScreenDC dc;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  const int widest_run = area.width - 260;  // the icon, the margins
  const int wrap = std::min(widest_run, 60 * dc.GetCharWidth());
  if (wrap <= 0) return false;
  long height = 0;
  for (const wxString& line : wxSplit(text, '\n', '\0')) {
    const int width = dc.GetTextExtent(line).x;
    height += static_cast<long>(dc.GetCharHeight()) * std::max(1, (width + wrap - 1) / wrap);
    for (const wxString& run : wxSplit(line, ' ', '\0'))
      if (dc.GetTextExtent(run).x > widest_run) return false;
  }
  return height <= area.height - 200;  // the title, the buttons
}

// A box for a text the toolkit's would not fit: the text in a read-only
// field that breaks lines anywhere and scrolls, all of it selectable, the
// box and its buttons within `area`. Answers as the message box would.
int ShowLongMessage(wxWindow* parent, const wxString& text, const wxString& caption, long wxStyle,
                    const wxRect& area) {
  wxDialog dialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  const wxArtID art = (wxStyle & wxICON_ERROR)         ? wxART_ERROR
                      : (wxStyle & wxICON_EXCLAMATION) ? wxART_WARNING
                      : (wxStyle & wxICON_QUESTION)    ? wxART_QUESTION
                      : (wxStyle & wxICON_INFORMATION) ? wxART_INFORMATION
                                                       : wxArtID();
  if (!art.empty())
    row->Add(new wxStaticBitmap(&dialog, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)), 0,
             wxALL, 12);
  auto* field = new wxTextCtrl(&dialog, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_BESTWRAP);
  const int width = std::min(area.width * 3 / 4, 80 * field->GetCharWidth());
  const int lines = static_cast<int>(text.length()) / 70 + 2;
  const int height = std::min(area.height / 2, lines * field->GetCharHeight() + 12);
  field->SetMinSize(wxSize(width, height));
  row->Add(field, 1, wxEXPAND | wxALL, 12);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(row, 1, wxEXPAND);
  const long buttons = wxStyle & (wxOK | wxCANCEL | wxYES_NO | wxNO_DEFAULT);
  column->Add(dialog.CreateStdDialogButtonSizer(buttons), 0, wxEXPAND | wxALL, 8);
  dialog.SetSizerAndFit(column);
  dialog.SetEscapeId((wxStyle & wxCANCEL) ? wxID_CANCEL : (wxStyle & wxNO) ? wxID_NO : wxID_OK);
  dialog.Bind(wxEVT_BUTTON, [&dialog](wxCommandEvent& e) { dialog.EndModal(e.GetId()); });
  const int default_id = (wxStyle & wxYES) == 0 ? wxID_OK : (wxStyle & wxNO_DEFAULT) ? wxID_NO : wxID_YES;
  if (auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(default_id))) {
    button->SetDefault();
    button->SetFocus();
  }
  dialog.CentreOnParent();
  wxRect r = dialog.GetRect();
  r.SetPosition(wxPoint(std::clamp(r.x, area.x, std::max(area.x, area.GetRight() + 1 - r.width)),
                        std::clamp(r.y, area.y, std::max(area.y, area.GetBottom() + 1 - r.height))));
  dialog.Move(r.GetPosition());
  return dialog.ShowModal();
}

}  // namespace

int ShowMessageBox(wxWindow* parent, const std::string& text, const std::string& caption,
                   long style) {
  long wxStyle = wxOK;
  switch (style & 0x0F) {
    case kMbOkCancel: wxStyle = wxOK | wxCANCEL; break;
    case kMbYesNoCancel: wxStyle = wxYES_NO | wxCANCEL | wxYES_DEFAULT; break;
    case kMbYesNo: wxStyle = wxYES_NO | wxYES_DEFAULT; break;
    default: break;
  }
  if ((style & kMbDefButton2) != 0 && (wxStyle & wxYES_NO) != 0) wxStyle = (wxStyle & ~wxYES_DEFAULT) | wxNO_DEFAULT;
  switch (style & 0xF0) {
    case kMbIconExclamation: wxStyle |= wxICON_EXCLAMATION; break;
    case kMbIconQuestion: wxStyle |= wxICON_QUESTION; break;
    case kMbIconError: wxStyle |= wxICON_ERROR; break;
    case kMbIconInformation: wxStyle |= wxICON_INFORMATION; break;
    default: break;
  }
  WaitUntilMapped(parent);
  const int screen = parent != nullptr ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
  const wxRect area = wxDisplay(screen == wxNOT_FOUND ? 0u : static_cast<unsigned>(screen)).GetClientArea();
  int answer = 0;
  if (!FitsMessageDialog(ToWx(text), area)) {
    answer = ShowLongMessage(parent, ToWx(text), ToWx(caption), wxStyle, area);
  } else {
    wxMessageDialog dialog(parent, ToWx(text), ToWx(caption), wxStyle);
    MessageBoxIcon icon{&dialog, MessageBoxIconName(style)};
    if (icon.name != nullptr) icon.source = g_idle_add(&MessageBoxIcon::Set, &icon);
    answer = dialog.ShowModal();
    if (icon.source != 0) g_source_remove(icon.source);
  }
  switch (answer) {
    case wxID_OK: return kIdOk;
    case wxID_YES: return kIdYes;
    case wxID_NO: return kIdNo;
    default: return (style & 0x0F) == kMbYesNo ? kIdNo : kIdCancel;
  }
}

}  // namespace gui

namespace gui {

std::string SessionFolderOrExplain(const std::string& caption) {
  std::string error;
  std::string folder = platform::SessionFolder(&error);
  if (!folder.empty()) return folder;
  const std::string text = "The runtime folder cannot be used: " + error +
                           ".\nThe program does not start.";
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  ShowMessageBox(nullptr, text, caption, kMbOk | kMbIconError);
  return {};
}

void GiveChoiceListRows(wxDialog& dialog, int rows) {
  wxWindow* list = nullptr;
  for (wxWindow* child : dialog.GetChildren()) {
    if (dynamic_cast<wxListBox*>(child) != nullptr) list = child;
  }
  if (list == nullptr || dialog.GetSizer() == nullptr) return;
  // A list line is the text's height and the line's padding.
  const int least = rows * (list->GetCharHeight() + 8);
  if (list->GetMinSize().GetHeight() >= least) return;
  list->SetMinSize(wxSize(list->GetMinSize().GetWidth(), least));
  dialog.GetSizer()->SetSizeHints(&dialog);
  dialog.CentreOnParent();
}

}  // namespace gui
