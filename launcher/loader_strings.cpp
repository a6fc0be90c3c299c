#include "launcher/loader_strings.h"

#include "platform/codepage.h"

namespace launcher {

namespace {

struct StringRow {
  int id;
  const char* english;
  const char* japanese;
};

constexpr StringRow kStrings[] = {
    {kIdsHelpName, "ZEM71_E", "ZEM71_J"},
    {kIdsNoDebugger, "Appropriate debugger is not found.",
     "対応するデバッガが見つかりません。"},
    {kIdsNoOcd, "Appropriate OCD is not found.\nDebugger will start in emulation mode.",
     "対応するOCDが見つかりません。\nエミュレーションモードで起動します。"},
    {kIdsNoInterfaceLibrary, "DLL file not found.\n%s", "DLLファイルが見つかりません。\n%s"},
    {kIdsLibraryError, "The following error occuered in DLL.\n%s",
     "DLLで下記のエラーが起きました。\n%s"},
    {kIdsDebuggerMissing, "Debugger in not found.\n  Debugger name : %s",
     "デバッガが見つかりません。\n  デバッガ名 : %s"},
    {kIdsDebuggerNotStarted, "Loader failed to start debugger.\n%s",
     "デバッガを起動出来ませんでした。\n%s"},
};

struct DialogRow {
  int dialog;
  int control;
  const char* english;
  const char* japanese;
};

constexpr DialogRow kDialogTexts[] = {
    {kDialogLoader, kControlCaption, "ZEM71 Program Loader", "ZEM71 Program Loader"},
    {kDialogLoader, kControlGroup, "Selected Debugger", "起動候補"},
    {kDialogLoader, kControlTitle, "Config. Name", "構成名"},
    {kDialogLoader, kControlDebugger, "Debugger", "デバッガ"},
    {kDialogLoader, kControlInterface, "Interface No.", "インターフェース番号"},
    {kDialogLoader, kControlZcbId, "ZCB-ID", "ZCB-ID"},
    {kDialogLoader, kControlCandidates, "Another Candidates", "別候補選択"},
    {kDialogLoader, kControlOk, "OK", "OK"},
    {kDialogLoader, kControlCancel, "CANCEL", "ｷｬﾝｾﾙ"},
    {kDialogLoader, kControlConfiguring, "Configureing Debugger.......",
     "デバッガ構成中・・・・・・・"},
    {kDialogErrorOk, kControlCaption, "ZEM Loader Error", "ZEM ローダー エラー"},
    {kDialogErrorOk, kControlCodeLabel, "CODE : ", "コード ："},
    {kDialogErrorOk, kControlDescriptionLabel, "Description : ", "内容  ："},
    {kDialogErrorOk, kControlOk, "OK", "OK"},
    {kDialogErrorOk, kControlHelp, "Help", "ヘルプ"},
    {kDialogErrorYesNo, kControlCaption, "ZEM Loader Error", "ZEM ローダー エラー"},
    {kDialogErrorYesNo, kControlCodeLabel, "Code : ", "コード ："},
    {kDialogErrorYesNo, kControlDescriptionLabel, "Description : ", "内容  ："},
    {kDialogErrorYesNo, kControlYes, "YES", "はい"},
    {kDialogErrorYesNo, kControlNo, "NO", "いいえ"},
    {kDialogErrorYesNo, kControlHelp, "HELP", "ヘルプ"},
};

// The tables are written in UTF-8; the launcher's texts are ANSI.
std::string ToAnsi(const char* text) {
  std::string out;
  if (platform::FromUtf8(text, platform::AnsiCodePage(), out)) return out;
  return text;
}

}  // namespace

std::string LoaderString(int id, bool japanese) {
  for (const StringRow& row : kStrings)
    if (row.id == id) return ToAnsi(japanese ? row.japanese : row.english);
  return {};
}

std::string LoaderString(int id) { return LoaderString(id, platform::LocaleIsJapanese()); }

std::string DialogText(int dialog, int control, bool japanese) {
  for (const DialogRow& row : kDialogTexts)
    if (row.dialog == dialog && row.control == control)
      return ToAnsi(japanese ? row.japanese : row.english);
  return {};
}

std::string DialogText(int dialog, int control) {
  return DialogText(dialog, control, platform::LocaleIsJapanese());
}

}  // namespace launcher
