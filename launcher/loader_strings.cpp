/*
 * Keeps the launcher's texts as UTF-8 rows, joins an English and a Japanese array into each table,
 * and looks texts up by id. LoaderString reads the message table, while DialogText first picks the
 * dialog's table through DialogTable. Both pass the result through ToAnsi on the way out. The
 * overloads without a language argument ask the gui library for the current language on each call.
 */
#include "launcher/loader_strings.h"

#include "gui/string_tables.h"
#include "platform/codepage.h"

namespace launcher {

namespace {

using gui::StringRow;
using gui::StringTable;

// Each %s stands for one string that the caller fills in, so a row must have the same placeholders
// in both languages. kIdsHelpName is no message but the base name of the manual, which differs by
// language.
constexpr StringRow kEnglishStrings[] = {
    {kIdsHelpName, "ZEM71_E"},
    {kIdsNoDebugger, "Appropriate debugger is not found."},
    {kIdsNoOcd, "Appropriate OCD is not found.\nDebugger will start in emulation mode."},
    {kIdsNoInterfaceLibrary, "DLL file not found.\n%s"},
    {kIdsLibraryError, "The following error occuered in DLL.\n%s"},
    {kIdsDebuggerMissing, "Debugger in not found.\n  Debugger name : %s"},
    {kIdsDebuggerNotStarted, "Loader failed to start debugger.\n%s"},
};
constexpr StringRow kJapaneseStrings[] = {
    {kIdsHelpName, "ZEM71_J"},
    {kIdsNoDebugger, "対応するデバッガが見つかりません。"},
    {kIdsNoOcd, "対応するOCDが見つかりません。\nエミュレーションモードで起動します。"},
    {kIdsNoInterfaceLibrary, "DLLファイルが見つかりません。\n%s"},
    {kIdsLibraryError, "DLLで下記のエラーが起きました。\n%s"},
    {kIdsDebuggerMissing, "デバッガが見つかりません。\n  デバッガ名 : %s"},
    {kIdsDebuggerNotStarted, "デバッガを起動出来ませんでした。\n%s"},
};

// The dialogs' texts, one table per dialog, by control id.
constexpr StringRow kLoaderEnglish[] = {
    {kControlCaption, "ZEM71 Program Loader"},
    {kControlGroup, "Selected Debugger"},
    {kControlTitle, "Config. Name"},
    {kControlDebugger, "Debugger"},
    {kControlInterface, "Interface No."},
    {kControlZcbId, "ZCB-ID"},
    {kControlCandidates, "Another Candidates"},
    {kControlOk, "OK"},
    {kControlCancel, "CANCEL"},
    {kControlConfiguring, "Configureing Debugger......."},
};
constexpr StringRow kLoaderJapanese[] = {
    {kControlCaption, "ZEM71 Program Loader"},
    {kControlGroup, "起動候補"},
    {kControlTitle, "構成名"},
    {kControlDebugger, "デバッガ"},
    {kControlInterface, "インターフェース番号"},
    {kControlZcbId, "ZCB-ID"},
    {kControlCandidates, "別候補選択"},
    {kControlOk, "OK"},
    {kControlCancel, "ｷｬﾝｾﾙ"},
    {kControlConfiguring, "デバッガ構成中・・・・・・・"},
};
// The two error dialogs need tables of their own because the same control id has different
// spellings: "CODE : " and "Help" here, "Code : " and "HELP" in the yes/no dialog.
constexpr StringRow kErrorOkEnglish[] = {
    {kControlCaption, "ZEM Loader Error"},
    {kControlCodeLabel, "CODE : "},
    {kControlDescriptionLabel, "Description : "},
    {kControlOk, "OK"},
    {kControlHelp, "Help"},
};
constexpr StringRow kErrorOkJapanese[] = {
    {kControlCaption, "ZEM ローダー エラー"},
    {kControlCodeLabel, "コード ："},
    {kControlDescriptionLabel, "内容  ："},
    {kControlOk, "OK"},
    {kControlHelp, "ヘルプ"},
};
constexpr StringRow kErrorYesNoEnglish[] = {
    {kControlCaption, "ZEM Loader Error"},
    {kControlCodeLabel, "Code : "},
    {kControlDescriptionLabel, "Description : "},
    {kControlYes, "YES"},
    {kControlNo, "NO"},
    {kControlHelp, "HELP"},
};
constexpr StringRow kErrorYesNoJapanese[] = {
    {kControlCaption, "ZEM ローダー エラー"},
    {kControlCodeLabel, "コード ："},
    {kControlDescriptionLabel, "内容  ："},
    {kControlYes, "はい"},
    {kControlNo, "いいえ"},
    {kControlHelp, "ヘルプ"},
};

// English rows go first, Japanese second. A new id belongs in both arrays, as the tests expect
// UnmatchedIds to be empty for every table.
const StringTable kStrings(kEnglishStrings, kJapaneseStrings);
const StringTable kLoaderTexts(kLoaderEnglish, kLoaderJapanese);
const StringTable kErrorOkTexts(kErrorOkEnglish, kErrorOkJapanese);
const StringTable kErrorYesNoTexts(kErrorYesNoEnglish, kErrorYesNoJapanese);

gui::Language LanguageOf(bool japanese) {
  return japanese ? gui::Language::kJapanese : gui::Language::kEnglish;
}

// The tables are written in UTF-8; the launcher's texts are ANSI.
std::string ToAnsi(std::string_view text) {
  std::string out;
  // If the conversion fails, the UTF-8 bytes are returned unchanged, so the caller still gets a
  // text.
  if (platform::FromUtf8(text, platform::AnsiCodePage(), out)) return out;
  return std::string(text);
}

}  // namespace

const gui::StringTable* DialogTable(int dialog) {
  switch (dialog) {
    case kDialogLoader:
      return &kLoaderTexts;
    case kDialogErrorOk:
      return &kErrorOkTexts;
    case kDialogErrorYesNo:
      return &kErrorYesNoTexts;
    // An unknown dialog gives nullptr, which DialogText turns into an empty string; the tests try
    // this with 152.
    default:
      return nullptr;
  }
}

const gui::StringTable& LoaderStringTable() { return kStrings; }

std::string LoaderString(int id, bool japanese) {
  return ToAnsi(kStrings.Text(id, LanguageOf(japanese)));
}

std::string LoaderString(int id) {
  // Only Japanese selects the Japanese rows; any other value reads the English ones.
  return LoaderString(id, gui::CurrentLanguage() == gui::Language::kJapanese);
}

std::string DialogText(int dialog, int control, bool japanese) {
  const StringTable* table = DialogTable(dialog);
  return table ? ToAnsi(table->Text(control, LanguageOf(japanese))) : std::string();
}

std::string DialogText(int dialog, int control) {
  return DialogText(dialog, control, gui::CurrentLanguage() == gui::Language::kJapanese);
}

// Built without the tables, so this sentence and the next are English in either language, and the
// path is appended as passed, without conversion.
std::string HelpFileMissingText(const std::string& help_file) { return "Help file not found: " + help_file; }

std::string HelpNotShownText(const std::string& help_file) {
  return "The help viewer did not start; the manual is " + help_file;
}

}  // namespace launcher
