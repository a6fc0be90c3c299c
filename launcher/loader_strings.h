// The launcher's string table and dialog texts, in English and Japanese with
// the same ids, on the suite's shared string tables; the locale picks one. Texts come in the ANSI code page, as
// the rest of the launcher's text does; a front end converts them for the
// screen.
#pragma once

#include <string>

namespace gui {
class StringTable;
}

namespace launcher {

// String-table ids.
inline constexpr int kIdsHelpName = 10000;
inline constexpr int kIdsNoDebugger = 20000;
inline constexpr int kIdsNoOcd = 20001;
inline constexpr int kIdsNoInterfaceLibrary = 20002;
inline constexpr int kIdsLibraryError = 20004;
inline constexpr int kIdsDebuggerMissing = 20040;
inline constexpr int kIdsDebuggerNotStarted = 20041;

// Dialogs and controls with texts of their own.
inline constexpr int kDialogLoader = 102;
inline constexpr int kDialogErrorOk = 103;
inline constexpr int kDialogErrorYesNo = 104;
inline constexpr int kControlCaption = 0;  // the dialog's caption
inline constexpr int kControlGroup = -1;   // the frame of dialog 102
inline constexpr int kControlOk = 1;
inline constexpr int kControlCancel = 2;
inline constexpr int kControlYes = 6;
inline constexpr int kControlNo = 7;
inline constexpr int kControlTitle = 1000;
inline constexpr int kControlDebugger = 1001;
inline constexpr int kControlInterface = 1002;
inline constexpr int kControlZcbId = 1003;
inline constexpr int kControlCandidates = 1004;
inline constexpr int kControlConfiguring = 1005;
inline constexpr int kControlCodeLabel = 1006;
inline constexpr int kControlDescriptionLabel = 1007;
inline constexpr int kControlHelp = 1008;

// The text of a string-table id; empty when there is none.
std::string LoaderString(int id, bool japanese);
std::string LoaderString(int id);  // in the locale's language
// The text of a control of a dialog (kControlCaption for the caption).
std::string DialogText(int dialog, int control, bool japanese);
std::string DialogText(int dialog, int control);

// What the user is told when Help shows nothing: the manual is not there,
// or no viewer started or could show it. Both name the manual's path.
std::string HelpFileMissingText(const std::string& help_file);
std::string HelpNotShownText(const std::string& help_file);

// The tables behind them (UTF-8), for checks that both languages carry
// every id; nullptr for a dialog without texts.
const gui::StringTable& LoaderStringTable();
const gui::StringTable* DialogTable(int dialog);

}  // namespace launcher
