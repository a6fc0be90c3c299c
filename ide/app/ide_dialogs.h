// The IDE's modal dialogs over their toolkit-free models: the project dialog
// (new project and properties), the source-file and include-file properties,
// and the external-editor and debugger configurations. Their texts come from
// the string tables, in English or Japanese by the user's language.
#pragma once

#include <string>

#include "ide/core/ide_models.h"
#include "ide/core/ide_settings.h"
#include "ide/core/src_info.h"

class wxWindow;

namespace ideapp {

// True on OK with the form's values taken back; OK also writes
// PROJECT_DIRECTORY (the parent of the project folder) into `ini_path`.
bool ShowProjectDialog(wxWindow* parent, const ide::ChipList& chips, ide::NewProjectForm& form,
                       const std::string& ini_path);
// Source-file properties: 1 when OK changed the entry's options, 0 for OK
// without a change, 2 for Cancel.
int ShowSourceProperties(wxWindow* parent, ide::CSrcInfo& entry);
// Include-file properties: true when OK gave another path.
bool ShowIncludeProperties(wxWindow* parent, std::string& path);
// External editor: true on OK with the four values in `settings`.
bool ShowEditorConfiguration(wxWindow* parent, ide::IdeSettings& settings);
// Debugger: reads and, on OK, writes USE_EMULATION, RAM_RANDOM and
// NOT_CHKDEB itself.
bool ShowDebuggerConfiguration(wxWindow* parent, const std::string& ini_path);

}  // namespace ideapp
