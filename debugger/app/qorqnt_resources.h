// The windowed debugger's resources as tables: the main menu (1000), its
// accelerators, the three tool bars (1060-1062), and the frame's
// own texts in English and Japanese.
#pragma once

#include <span>
#include <string_view>

#include "debugger/command/menu_ids.h"
#include "gui/resource_tables.h"
#include "gui/string_tables.h"

namespace qorqnt {

std::span<const gui::MenuRow> MainMenuRows();
// The contents of the main menu's pop-up that holds `commandId` (empty when
// none does): the frame's context menu is the one holding "Close All Windows".
std::span<const gui::MenuRow> MainMenuPopupRows(int commandId);
std::span<const gui::AcceleratorRow> MainAccelerators();
// The rows of tool bar 0 (Tool, 1060), 1 (Debug, 1061) or 2 (Window, 1062).
std::span<const gui::ToolRow> ToolBarRows(int bar);
const gui::StringTable& FrameStrings();
// A frame text in the current language.
std::string_view FrameText(int id);

enum FrameStringId : int {
  kStrFrameTitle = 1000,       // "ZEM Debugger"
  kStrErrorCaption = 11000,
  kStrConfirmationCaption = 11001,
  kStrSplashLine = 11002,
  // The tool bars' titles while they float, under the bars' ids.
  kStrToolBar = 1060,
  kStrDebugBar = 1061,
  kStrWindowBar = 1062,
  // The guide button's menu item that opens the key sheet.
  kStrSetPfKey = 21200,
  // The box shown when the help viewer cannot be started ("%s" the manual).
  kStrHelpCaption = 21201,
  kStrHelpNotOpened = 21202,
  // The Window menu's last entry when more windows are open than it lists.
  kStrMoreWindows = 21203,
  // The File menu's place of the recent files while there are none.
  kStrRecentFile = 21204,
  // The key sheet's caption and its pages, one per shift state and the
  // Ctrl letters.
  kStrPfSheetCaption = 26000,
  kStrPfPagePlain = 26001,
  kStrPfPageShift = 26002,
  kStrPfPageCtrl = 26003,
  kStrPfPageShiftCtrl = 26004,
  kStrPfPageLetters = 26005,
};

// The main menu's "Close All Windows" (the Window menu holds it).
inline constexpr int kIdCloseAllWindows = 31013;
// The Window menu's list of open windows: the first nine, then the entry
// that shows them all.
inline constexpr int kIdFirstListedWindow = 0xFF00;
inline constexpr int kListedWindows = 9;
inline constexpr int kIdMoreWindows = kIdFirstListedWindow + kListedWindows;
// The File menu's recent files.
inline constexpr int kIdFirstRecentFile = 57616;
inline constexpr int kIdLastRecentFile = 57631;
// "@KD": the key sheet.
inline constexpr int kIdPfKeySheet = 31003;

// Framework command ids the frame handles itself.
inline constexpr int kIdAppExit = 57665;
inline constexpr int kIdAppAbout = 57664;
// The framework's help commands (index, finder, using, context, help and
// default help), 57666-57671 with Exit's id between About and them.
inline constexpr int kIdHelpFirst = 57666;
inline constexpr int kIdHelpLast = 57671;
// The Edit menu's framework commands the frame hands to the active window.
inline constexpr int kIdEditDelete = 57632;
inline constexpr int kIdEditSelectAll = 57642;
// The application's Cut, Copy and Paste menu commands are kIdEditCut,
// kIdEditCopy and kIdEditPaste of menu_ids.h.
// Menu command ids (the application's menu command range).
inline constexpr int kMenuCommandFirst = 30000;
inline constexpr int kMenuCommandLast = 50099;
inline constexpr int kPfKeyFirst = 51200;
inline constexpr int kPfKeyLast = 51275;

}  // namespace qorqnt
