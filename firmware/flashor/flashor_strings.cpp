/*
 * Holds the updater dialog's texts in two parallel tables, one for each language, and looks them
 * up by number. Callers normally go through Text, which picks the current language and reads from
 * the single table object that Strings builds. The numbers come from StringId, so the rows here
 * and the enum have to change together.
 */
#include "firmware/flashor/flashor_strings.h"

namespace flashor {

namespace {

// "occuered" is the system's own spelling.
constexpr gui::StringRow kEnglish[] = {
    {kStrDoubleClick, "Double-click the device to be updated"},
    {kStrConnect, "Connect the device to be updated"},
    {kStrWriting, "Writing..."},
    {kStrVerifying, "Verifying..."},
    {kStrReading, "Reading..."},
    {kStrUpdateDone, "Update completes successfully"},
    {kStrWriteError, "Error occuered during writing"},
    {kStrVerifyError, "Error occuered during verifying"},
    {kStrReadError, "Error occuered during reading"},
    {kStrReloadError, "Error occuered during reloading hex file"},
    {kStrCancelled, "Operation is canceled"},
    {kStrMyComputer, "My Computer"},
    {kStrRootHub, "Root Hub"},
    {kStrUnknownDevice, "Unknown device"},
    {kStrNoDriver, "Driver is not installed"},
    {kStrNoDevice, "No device"},
    {kStrLegendUpdate, "Device to be updated\r(Double-click to start)"},
    {kStrLegendUpdating, "Updating...\r(Do not remove)"},
    {kStrLegendSuccess, "Success to update"},
    {kStrLegendFail, "Fail to update\n(Double-click to re-update)"},
    {kStrLegendLatest, "Already latest\n(Double-click to re-update)"},
    {kStrLegendOther, "Other device"},
    {kStrGroupStatus, "Update Status"},
    {kStrCancelButton, "Cancel"},
    {kStrInstallDriver, "Installing Device Driver"},
    {kStrInstallFailed, "The device driver was not installed.\nExit code of the installer: "},
};

// The rows carry the same IDs in the same order as kEnglish. A new text needs a row in both
// arrays, and a text that ends in a colon and a space, such as kStrInstallFailed, must keep that
// ending because a value is appended to it.
constexpr gui::StringRow kJapanese[] = {
    {kStrDoubleClick, "更新するデバイスをダブルクリックしてください"},
    {kStrConnect, "更新するデバイスを接続してください"},
    {kStrWriting, "書き込み中..."},
    {kStrVerifying, "ベリファイ中..."},
    {kStrReading, "読み出し中..."},
    {kStrUpdateDone, "更新が正常に終了しました"},
    {kStrWriteError, "書き込み中にエラーが発生しました"},
    {kStrVerifyError, "ベリファイ中にエラーが発生しました"},
    {kStrReadError, "読み出し中にエラーが発生しました"},
    {kStrReloadError, "HEXファイルの再読み込み中にエラーが発生しました"},
    {kStrCancelled, "操作は取り消されました"},
    {kStrMyComputer, "マイ コンピュータ"},
    {kStrRootHub, "ルート ハブ"},
    {kStrUnknownDevice, "不明なデバイス"},
    {kStrNoDriver, "ドライバがインストールされていません"},
    {kStrNoDevice, "デバイスなし"},
    {kStrLegendUpdate, "更新するデバイス\r(ダブルクリックで開始)"},
    {kStrLegendUpdating, "更新中...\r(取り外さないでください)"},
    {kStrLegendSuccess, "更新成功"},
    {kStrLegendFail, "更新失敗\n(ダブルクリックで再更新)"},
    {kStrLegendLatest, "最新です\n(ダブルクリックで再更新)"},
    {kStrLegendOther, "その他のデバイス"},
    {kStrGroupStatus, "更新状況"},
    {kStrCancelButton, "キャンセル"},
    {kStrInstallDriver, "デバイスドライバのインストール"},
    {kStrInstallFailed, "デバイスドライバはインストールされませんでした。\nインストーラの終了コード: "},
};

}  // namespace

// The table is built on the first call, which C++ makes thread-safe, and lives until the program
// ends, so the returned reference stays valid for callers.
const gui::StringTable& Strings() {
  static const gui::StringTable table(kEnglish, kJapanese);
  return table;
}

// The language is asked for on each call and nothing is cached, so a text fetched after a language
// change comes in the new one. Texts already handed out are separate copies and keep their old
// language.
std::string Text(int id) { return std::string(Strings().Text(id, gui::CurrentLanguage())); }

}  // namespace flashor
