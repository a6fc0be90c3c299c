#include "gui/common_dialogs.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <vector>

#include "gui/menu_builder.h"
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
    if (i % 2 == 1 && field == "*.*") field = "*";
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

bool ShowFileDialog(wxWindow* parent, FileDialogMode mode, const std::string& defaultExt,
                    const std::string& filter, std::string& path) {
  const long style = mode == FileDialogMode::kOpen ? (wxFD_OPEN | wxFD_FILE_MUST_EXIST)
                                                   : (wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  wxFileDialog dialog(parent, wxString(), wxString(), wxString(),
                      ToWx(FileDialogWildcard(filter)), style);
  if (dialog.ShowModal() != wxID_OK) return false;
  path = WithDefaultExtension(dialog.GetPath().utf8_string(), defaultExt);
  return true;
}

int ShowMessageBox(wxWindow* parent, const std::string& text, const std::string& caption,
                   long style) {
  long wxStyle = (style & 0x0F) == kMbOkCancel ? (wxOK | wxCANCEL) : wxOK;
  switch (style & 0xF0) {
    case kMbIconExclamation: wxStyle |= wxICON_EXCLAMATION; break;
    case kMbIconQuestion: wxStyle |= wxICON_QUESTION; break;
    case kMbIconError: wxStyle |= wxICON_ERROR; break;
    case kMbIconInformation: wxStyle |= wxICON_INFORMATION; break;
    default: break;
  }
  wxMessageDialog dialog(parent, ToWx(text), ToWx(caption), wxStyle);
  return dialog.ShowModal() == wxID_OK ? kIdOk : kIdCancel;
}

}  // namespace gui

namespace gui {

std::string RuntimeFolderOrExplain(const std::string& caption) {
  std::string error;
  std::string folder = platform::RuntimeFolder(&error);
  if (!folder.empty()) return folder;
  const std::string text = "The runtime folder cannot be used: " + error +
                           ".\nThe program does not start.";
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  ShowMessageBox(nullptr, text, caption, kMbOk | kMbIconError);
  return {};
}

}  // namespace gui
