// Registering a document type with the desktop, so that opening one of the
// program's files starts it with the file's path: a desktop entry for the
// program, a shared-mime-info package naming the type and its file
// patterns, and the program's icon, all in the user's data folder; and,
// when asked, the program made the user's default for the type in the
// default-application list of the user's configuration folder. Every
// file is written atomically and only when its text changed; the desktop's
// caches are refreshed by running their tools directly (no shell).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DocumentType {
  std::string id;            // file-name stem of every file written: [A-Za-z0-9._-]+
  std::string program;       // absolute path of the program that opens the files
  std::string name;          // the program's name as menus show it
  std::string comment;       // one line on what the program does
  std::string mime_type;     // "application/x-..."
  std::string type_name;     // the document type's name
  std::vector<std::string> patterns;  // "*.ext"; matched without case
  std::string icon_svg;      // the program's icon as SVG text; empty: none
  // Opening a file of the type starts this program, before any other the
  // user's list names for it.
  bool default_application = false;
};

// The text of the desktop entry and of the mime package. Empty with `error`
// set when a value cannot be written safely (a control character, text
// that is not UTF-8, a relative program path, an id or type out of form).
std::string DesktopEntryText(const DocumentType& type, std::string* error = nullptr);
std::string MimePackageText(const DocumentType& type, std::string* error = nullptr);

struct RegisterOptions {
  std::string data_folder;  // empty: UserDataFolder() of user_folders.h
  std::string config_folder;  // where mimeapps.list lives; empty: UserConfigHome()
  // Programs run with the folder they refresh when a file changed; empty:
  // none. FindCacheRefreshers fills them from PATH.
  std::string mime_refresher;     // run with <data>/mime
  std::string desktop_refresher;  // run with <data>/applications
};
RegisterOptions FindCacheRefreshers();

// Writes <data>/applications/<id>.desktop, <data>/mime/packages/<id>.xml
// and <data>/icons/hicolor/scalable/apps/<id>.svg, and for a default
// application <config>/mimeapps.list. `changed` says whether
// any file was written. False with `error` when a file cannot be; files
// already in place stay whole.
bool RegisterDocumentType(const DocumentType& type, const RegisterOptions& options,
                          bool* changed = nullptr, std::string* error = nullptr);

// The default-application list `list` (the text of a mimeapps.list) with
// `desktop_id` first among the defaults of `mime_type`: the entry of the
// type in the "Default Applications" group gets the id in front and keeps
// the other programs after it; a missing entry or group is added. Every
// other line stays as it was.
std::string WithDefaultApplication(std::string_view list, std::string_view mime_type,
                                   std::string_view desktop_id);

// Makes `desktop_id` the default of `mime_type` in <config>/mimeapps.list,
// written atomically and only when it changes. False with `error` when the
// list cannot be read or written; the list is then left as it was.
bool SetDefaultApplication(const std::string& mime_type, const std::string& desktop_id,
                           const std::string& config_folder, bool* changed = nullptr,
                           std::string* error = nullptr);

}  // namespace platform
