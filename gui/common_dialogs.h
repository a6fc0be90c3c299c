// The standard dialogs the programs use: file open and save, and message boxes
// with their buttons and icons. Filters come in the programs' own form
// ("text|pattern|text|pattern||"). Return in a file dialog's name field takes
// the typed name at once, and the field's completion list stays closed.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

class wxWindow;
class wxDialog;

namespace gui {

// The toolkit's wildcard form of a filter: the pairs kept, the closing
// empty fields and anything after them dropped, "All files" when empty;
// blanks around the globs of a pattern dropped, since the toolkit would take
// them as part of the names.
std::string FileDialogWildcard(std::string_view filter);

enum class FileDialogMode {
  kOpen,    // the file must exist
  kSaveAs,  // asks before replacing a file
};

// True with the chosen full path on OK. The dialog starts where `path`
// says (see FileDialogStartOf; empty: the working folder, no name).
// `defaultExt` ("hex", ".hex") is added to a name typed without an
// extension; `title` names the dialog (empty: "Open" or "Save As").
bool ShowFileDialog(wxWindow* parent, FileDialogMode mode, const std::string& defaultExt,
                    const std::string& filter, std::string& path, const std::string& title = "");

// Where a file dialog given `path` starts: the path's folder, made absolute
// against the working folder, and its file name filled in. A path that ends
// in '/' or names a folder gives the folder alone; a name holding '*' or '?'
// is a pattern, not a name, and is left out; a folder that is not there is
// left out too (the dialog then opens in the working folder) and the name
// kept. An empty path gives neither.
struct FileDialogStart {
  std::string folder;
  std::string name;
};
FileDialogStart FileDialogStartOf(const std::string& path);

// A path typed without an extension gets `defaultExt` (with or without its
// dot); other paths are returned as they stand.
std::string WithDefaultExtension(const std::string& path, const std::string& defaultExt);

enum MessageBoxStyle : long {
  kMbOk = 0,
  kMbOkCancel = 1,
  kMbYesNoCancel = 3,
  kMbYesNo = 4,
  kMbIconExclamation = 0x30,
  kMbIconQuestion = 0x20,
  kMbIconError = 0x10,
  kMbIconInformation = 0x40,
  kMbDefButton2 = 0x100,  // the second button (No in a Yes/No box) is the default
};
enum MessageBoxResult { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// A modal message box; kIdOk, kIdYes, kIdNo or kIdCancel (Esc and the close
// box cancel; without a Cancel button they answer No). The first button is
// the default unless kMbDefButton2 is given.
int ShowMessageBox(wxWindow* parent, const std::string& text, const std::string& caption,
                   long style);

// Makes a choice dialog's list box at least `rows` lines high
// and fits the dialog to it. Left alone, the toolkit makes a long list only
// a few lines high, less than its own scroll bar needs, and the first layout
// gives the scroll bar a negative length.
void GiveChoiceListRows(wxDialog& dialog, int rows);

// The session's part of the user's runtime folder, where the programs'
// windows of this desktop find each other.
// When it cannot be had (another user made it, say) the reason, which
// names the folder, goes to standard error and into a message box with
// `caption`, and the result is empty: the program then ends.
std::string SessionFolderOrExplain(const std::string& caption);

}  // namespace gui
