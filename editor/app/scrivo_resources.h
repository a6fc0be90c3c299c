// Scrivo's menus, tool bar and strings, in English and Japanese, with the
// command ids its frame handles.
#pragma once

#include <span>
#include <string>

#include "gui/resource_tables.h"
#include "gui/string_tables.h"

namespace scrivo {

// The commands by their numbers in the resource tables; the menus and tools
// carry gui::ToolkitId of them, and events are turned back with
// gui::CommandId.
enum CommandId : int {
  kIdFileNew = 57600,
  kIdFileOpen = 57601,
  kIdFileClose = 57602,
  kIdFileSave = 57603,
  kIdFileSaveAs = 57604,
  kIdFilePrintSetup = 57606,
  kIdFilePrint = 57607,
  kIdFilePrintPreview = 57609,
  kIdFileMru1 = 57616,  // to 57619
  kIdAppExit = 57665,
  kIdEditClear = 57632,
  kIdEditCopy = 57634,
  kIdEditCut = 57635,
  kIdEditFind = 57636,
  kIdEditPaste = 57637,
  kIdEditRepeat = 57639,
  kIdEditReplace = 57640,
  kIdEditSelectAll = 57642,
  kIdEditUndo = 57643,
  kIdViewToolbar = 59392,
  kIdViewStatusBar = 59393,
  kIdTab4 = 32771,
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
  kStrPrintFailed = 512,
  kStrPreviewFailed = 513,
  kStrChangedReload = 520,     // path: changed by another program, reload?
  kStrChangedOverwrite = 521,  // path: changed by another program, overwrite?
};

std::span<const gui::MenuRow> MainMenu();
std::span<const gui::ToolRow> MainTools();
const gui::StringTable& Strings();
std::string Text(int id);

}  // namespace scrivo
