// Scrivo's menus, tool bar and strings, in English and Japanese, with the
// command ids its frame handles.
#pragma once

#include <span>
#include <string>

#include "gui/resource_tables.h"
#include "gui/string_tables.h"

namespace scrivo {

// The toolkit takes menu ids below 0x7FFF: each command keeps the low 15
// bits of its number from the resource tables.
constexpr int ToolkitId(int command) { return command & 0x7FFF; }

enum CommandId : int {
  kIdFileNew = ToolkitId(57600),
  kIdFileOpen = ToolkitId(57601),
  kIdFileClose = ToolkitId(57602),
  kIdFileSave = ToolkitId(57603),
  kIdFileSaveAs = ToolkitId(57604),
  kIdFileMru1 = ToolkitId(57616),  // to 57619
  kIdAppExit = ToolkitId(57665),
  kIdEditClear = ToolkitId(57632),
  kIdEditCopy = ToolkitId(57634),
  kIdEditCut = ToolkitId(57635),
  kIdEditFind = ToolkitId(57636),
  kIdEditPaste = ToolkitId(57637),
  kIdEditRepeat = ToolkitId(57639),
  kIdEditReplace = ToolkitId(57640),
  kIdEditSelectAll = ToolkitId(57642),
  kIdEditUndo = ToolkitId(57643),
  kIdViewToolbar = ToolkitId(59392),
  kIdViewStatusBar = ToolkitId(59393),
  kIdTab4 = ToolkitId(32771),
};

enum StringId : int {
  kStrAppTitle = 57344,
  kStrUntitled = 57345,
  kStrFontFace = 502,
  kStrAskToSave = 503,      // "%s": the document's name
  kStrSaveFailed = 504,     // path, cause
  kStrNotRepresentable = 505,
  kStrNotExact = 506,       // path, code page
  kStrOpenFailed = 507,     // path, cause
  kStrLinePane = 508,
  kStrOverwrite = 509,
  kStrCapsLock = 510,
  kStrFilter = 511,
};

std::span<const gui::MenuRow> MainMenu();
std::span<const gui::ToolRow> MainTools();
const gui::StringTable& Strings();
std::string Text(int id);

}  // namespace scrivo
