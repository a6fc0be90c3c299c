/*
 * Holds the main frame's fixed resources as constant tables: the menu tree, the accelerators, the
 * three tool bars and the frame's texts in English and Japanese. The functions at the end hand the
 * tables out as spans, or look a text up in the current language. Menu rows, tool buttons and keys
 * are tied together by command id alone, so an id changed in one table must change in the others
 * that use it.
 */
#include "debugger/app/qorqnt_resources.h"

namespace qorqnt {

namespace {

using gui::MenuRowKind;
// Short names keep the menu table readable as a tree: P opens a popup, E closes the innermost open
// one, and the rows between them are its contents.
constexpr MenuRowKind P = MenuRowKind::kPopup, I = MenuRowKind::kItem,
                      C = MenuRowKind::kCheckItem, S = MenuRowKind::kSeparator,
                      E = MenuRowKind::kEnd;

// Each row is kind, command id, English text, Japanese text. Popups, separators and end rows carry
// id 0. Every P needs its own E, also when nested as in "Font Size", because MainMenuPopupRows
// finds the menus' bounds by counting them. A key named after a tab has its row in
// AcceleratorTable under the same id; change both together.
const gui::MenuRow kMainMenu[] = {
    {P, 0, "&File", "ファイル(&F)"},
    {I, 31050, "&Load Program...", "プログラムのロード(&L)..."},
    {I, 31051, "Load &HEX File...", "HEX ファイルのロード(&H)..."},
    {I, 31054, "&Upload Program...", "プログラムのアップロード(&U)..."},
    {I, 31055, "U&pload HEX File...", "HEX ファイルのアップロード(&P)..."},
    {S, 0, nullptr, nullptr},
    {I, 31052, "&Save Status...", "状態の保存(&S)..."},
    {I, 31053, "&Reload Status", "状態の再読み込み(&R)"},
    {S, 0, nullptr, nullptr},
    {I, 31750, "Save R&OM Image...", "ROM イメージの保存(&O)..."},
    {I, 31751, "Restore RO&M Image...", "ROM イメージの復元(&M)..."},
    {S, 0, nullptr, nullptr},
    {I, 41080, "Start Lo&g...", "ログの開始(&G)..."},
    {I, 41081, "S&top Log", "ログの終了(&T)"},
    {S, 0, nullptr, nullptr},
    {I, 41082, "Run &Batch File...", "バッチファイルの実行(&B)..."},
    {I, 41083, "&Cancel Batch File", "バッチファイルの中止(&C)"},
    {S, 0, nullptr, nullptr},
    {I, 31001, "Comman&d Shell", "コマンドシェル(&D)"},
    {I, 31002, "&Quit...", "確認して終了(&Q)..."},
    {S, 0, nullptr, nullptr},
    {S, 0, nullptr, nullptr},
    {I, kIdAppExit, "E&xit", "終了(&X)"},
    {E, 0, nullptr, nullptr},
    {P, 0, "&Edit", "編集(&E)"},
    {I, kIdEditCut, "Cu&t\tShift+Del", "切り取り(&T)\tShift+Del"},
    {I, kIdEditCopy, "&Copy\tCtrl+Ins", "コピー(&C)\tCtrl+Ins"},
    {I, kIdEditPaste, "&Paste\tShift+Ins", "貼り付け(&P)\tShift+Ins"},
    {I, kIdEditDelete, "&Delete", "削除(&D)"},
    {S, 0, nullptr, nullptr},
    {I, kIdEditSelectAll, "Select &All", "すべて選択(&A)"},
    {E, 0, nullptr, nullptr},
    {P, 0, "&Debug", "デバッグ(&D)"},
    {I, kIdGoProgram, "&Go", "実行(&G)"},
    {I, 31151, "&Trace Step", "ステップ実行(&T)"},
    {I, 31152, "&Procedure Step", "プロシージャステップ(&P)"},
    {I, 31199, "&Stop", "停止(&S)"},
    {S, 0, nullptr, nullptr},
    {I, 31100, "&Reset", "リセット(&R)"},
    {E, 0, nullptr, nullptr},
    {P, 0, "&View", "表示(&V)"},
    {I, 50000, "&User", "ユーザ(&U)"},
    {I, 50001, "&Code", "コード(&C)"},
    {I, 50002, "&Register", "レジスタ(&R)"},
    {I, 50003, "R&AM", "R&AM"},
    {I, 50004, "R&OM", "R&OM"},
    {I, 50005, "&Port", "ポート(&P)"},
    {I, 50006, "&Trace", "トレース(&T)"},
    {I, 50008, "&Break Condition", "ブレーク条件(&B)"},
    {I, 50009, "&Watch Point", "ウォッチポイント(&W)"},
    {I, 50010, "C-Watc&h Point", "C ウォッチポイント(&H)"},
    {I, 50011, "&Stack", "スタック(&S)"},
    {S, 0, nullptr, nullptr},
    {C, 41000, "T&ool Bar", "ツールバー(&O)"},
    {C, 41001, "&Debug Bar", "デバッグバー(&D)"},
    {C, 41002, "&Window Bar", "ウィンドウバー(&W)"},
    {C, 41003, "&Function Key Guide", "ファンクションキーガイド(&F)"},
    {C, 41004, "Status &Bar", "ステータスバー(&B)"},
    {S, 0, nullptr, nullptr},
    {P, 0, "Fo&nt Size", "フォントサイズ(&N)"},
    {C, 41005, "&System Font", "システムフォント(&S)"},
    {C, 41006, "&10", "&10"},
    {C, 41007, "1&5", "1&5"},
    {C, 41008, "&20", "&20"},
    {C, 41009, "25", "25"},
    {C, 41010, "&30", "&30"},
    {E, 0, nullptr, nullptr},
    {I, 31003, "Function &Keys...", "ファンクションキーの設定(&K)..."},
    {E, 0, nullptr, nullptr},
    {P, 0, "&Window", "ウィンドウ(&W)"},
    {I, 31004, "&Cascade", "重ねて表示(&C)"},
    {I, 31005, "&Tile", "並べて表示(&T)"},
    {I, 31006, "&Arrange Icons", "アイコンの整列(&A)"},
    {S, 0, nullptr, nullptr},
    {P, 0, "Sa&ve Style", "スタイルの保存(&V)"},
    {I, 31007, "Style &1", "スタイル &1"},
    {I, 31008, "Style &2", "スタイル &2"},
    {I, 31009, "Style &3", "スタイル &3"},
    {E, 0, nullptr, nullptr},
    {P, 0, "R&estore Style", "スタイルの復元(&E)"},
    {I, 31010, "Style &1", "スタイル &1"},
    {I, 31011, "Style &2", "スタイル &2"},
    {I, 31012, "Style &3", "スタイル &3"},
    {E, 0, nullptr, nullptr},
    {S, 0, nullptr, nullptr},
    {I, 31015, "&Next Window\tCtrl+PgDn", "次のウィンドウ(&N)\tCtrl+PgDn"},
    {I, 31016, "&Previous Window\tCtrl+PgUp", "前のウィンドウ(&P)\tCtrl+PgUp"},
    {S, 0, nullptr, nullptr},
    {I, kIdCloseWindow, "Close &Window", "ウィンドウを閉じる(&W)"},
    {I, 31013, "Close A&ll Windows", "すべて閉じる(&L)"},
    {S, 0, nullptr, nullptr},
    {C, 41011, "&Bring Dialog Window to Front", "ダイアログウィンドウを前面に表示(&B)"},
    {E, 0, nullptr, nullptr},
    {P, 0, "&Help", "ヘルプ(&H)"},
    {I, 31017, "&Help Topics", "トピックの検索(&H)"},
    {I, 31019, "&Context Help", "状況依存のヘルプ(&C)"},
    {S, 0, nullptr, nullptr},
    {I, 31018, "&About...", "バージョン情報(&A)..."},
    {E, 0, nullptr, nullptr},
};

// The 72 entries: F1-F10 in four shift states, Ctrl+A to Ctrl+Z, and six
// editing and window keys.
struct AcceleratorTable {
  // 72 is 4 * 10 function keys + 26 letters + 6 single keys. The table is built as a constant
  // expression, so writing a row too many stops the build, but a row too few only leaves a zeroed
  // one at the end.
  gui::AcceleratorRow rows[72];
  constexpr AcceleratorTable() : rows{} {
    int n = 0;
    // The order of the states fixes the ids: plain keys start at 51200, Shift at 51210, Ctrl at
    // 51220 and Shift+Ctrl at 51230.
    const unsigned states[4] = {gui::kAccelPlain, gui::kAccelShift, gui::kAccelCtrl,
                                gui::kAccelShift | gui::kAccelCtrl};
    for (int s = 0; s < 4; ++s) {
      // Ctrl+F5 has s = 2 and k = 4, which gives 51200 + 20 + 4 = 51224. The key codes from kKeyF1
      // on must be consecutive.
      for (int k = 0; k < 10; ++k) rows[n++] = {states[s], gui::kKeyF1 + k, 51200 + s * 10 + k};
    }
    // Ctrl+A is 51250 and Ctrl+Z is 51275, clear of the function keys, whose last id is 51239.
    for (int c = 0; c < 26; ++c) rows[n++] = {gui::kAccelCtrl, 'A' + c, 51250 + c};
    // The last six have fixed commands. Except for Escape, whose command has no row in the main
    // menu, they send the same ids as the Window and Edit menu rows that name these keys.
    rows[n++] = {gui::kAccelPlain, gui::kKeyEscape, kIdCancelOperation};
    rows[n++] = {gui::kAccelCtrl, gui::kKeyPageDown, 31015};
    rows[n++] = {gui::kAccelCtrl, gui::kKeyPageUp, 31016};
    rows[n++] = {gui::kAccelShift, gui::kKeyDelete, kIdEditCut};
    rows[n++] = {gui::kAccelCtrl, gui::kKeyInsert, kIdEditCopy};
    rows[n++] = {gui::kAccelShift, gui::kKeyInsert, kIdEditPaste};
  }
};
// Being constexpr, the rows are filled in at compile time, so no start-up code has to run before
// they are used.
constexpr AcceleratorTable kAccelerators;

// The three tool bars: Tool (1060), Debug (1061), Window (1062).
const gui::ToolRow kToolBar[] = {
    {31050, "Load", "Load program", "プログラムのロード"},
    {31052, "Save", "Save status", "状態の保存"},
    {0, nullptr, nullptr, nullptr},
    {kIdEditCut, "Cut", "Cut", "切り取り"},
    {kIdEditCopy, "Copy", "Copy", "コピー"},
    {kIdEditPaste, "Paste", "Paste", "貼り付け"},
};
// The ids are those of the Debug menu's rows, so a button and its menu row reach the host as the
// same command. The short label has one form for both languages; the longer text has two.
const gui::ToolRow kDebugBar[] = {
    {kIdGoProgram, "Go", "Go program", "プログラム実行"},
    {31199, "Stop", "Stop program", "プログラム停止"},
    {31151, "Step", "Trace step", "ステップ実行"},
    {31152, "Over", "Procedure step", "プロシージャステップ"},
    {31100, "Reset", "Reset the CPU", "CPU のリセット"},
};
// Both commands are also rows of the main menu's Window popup.
const gui::ToolRow kWindowBar[] = {
    {31004, "Cascade", "Cascade windows", "重ねて表示"},
    {31005, "Tile", "Tile windows", "並べて表示"},
};

// The ids here and in kJapanese must stay the same set, so a new text needs a row in both.
// MainFrame also looks up the tool bars' titles by the bars' window ids.
const gui::StringRow kEnglish[] = {
    {kStrFrameTitle, "ZEM Debugger"},
    {kStrErrorCaption, "ERROR"},
    {kStrConfirmationCaption, "CONFIRMATION"},
    {kStrSplashLine, "Starting the debugger..."},
    {kStrToolBar, "Tool"},
    {kStrDebugBar, "Debug"},
    {kStrWindowBar, "Window"},
    {kStrSetPfKey, "Set PF-Key"},
    {kStrHelpCaption, "Help"},
    {kStrMoreWindows, "&More Windows..."},
    {kStrRecentFile, "Recent File"},
    {kStrHelpNotOpened, "The help viewer could not be started.\nThe manual is %s"},
    {kStrPfSheetCaption, "Set PF-Key"},
    {kStrPfPagePlain, "Fn"},
    {kStrPfPageShift, "Shift+Fn"},
    {kStrPfPageCtrl, "Ctrl+Fn"},
    {kStrPfPageShiftCtrl, "Shift+Ctrl+Fn"},
    {kStrPfPageLetters, "Ctrl+x"},
};

// Texts with a placeholder must keep it in translation: the help message has one %s for the manual
// in either language, though at a different place in the sentence.
const gui::StringRow kJapanese[] = {
    {kStrFrameTitle, "ZEM Debugger"},
    {kStrErrorCaption, "ERROR"},
    {kStrConfirmationCaption, "CONFIRMATION"},
    {kStrSplashLine, "デバッガを起動しています..."},
    {kStrToolBar, "ツール"},
    {kStrDebugBar, "デバッグ"},
    {kStrWindowBar, "ウィンドウ"},
    {kStrSetPfKey, "PFキーの設定"},
    {kStrHelpCaption, "ヘルプ"},
    {kStrMoreWindows, "ウィンドウの一覧(&M)..."},
    {kStrRecentFile, "最近使ったファイル"},
    {kStrHelpNotOpened, "ヘルプビューアを起動できませんでした。\nマニュアルは %s にあります。"},
    {kStrPfSheetCaption, "PFキーの設定"},
    {kStrPfPagePlain, "Fn"},
    {kStrPfPageShift, "Shift+Fn"},
    {kStrPfPageCtrl, "Ctrl+Fn"},
    {kStrPfPageShiftCtrl, "Shift+Ctrl+Fn"},
    {kStrPfPageLetters, "Ctrl+x"},
};

}  // namespace

// The span points at a static array, so callers may keep it for as long as the program runs.
std::span<const gui::MenuRow> MainMenuRows() { return kMainMenu; }

// Finds the top-level menu that holds a command and returns the rows between its P and its E,
// without those two. For 31015 that is the Window menu's contents, from "Cascade" to "Bring Dialog
// Window to Front", with both style sub-menus included.
std::span<const gui::MenuRow> MainMenuPopupRows(int commandId) {
  const std::span<const gui::MenuRow> rows = kMainMenu;
  size_t start = 0;
  int depth = 0;
  bool found = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The kind is tested first, so depth goes up for popups alone. Only one opened at depth 0
    // starts a new candidate; "Font Size" inside View raises depth from 1 to 2 and leaves start as
    // it was.
    if (rows[i].kind == P && depth++ == 0) {
      start = i + 1;
      found = false;
    } else if (rows[i].kind == E && --depth == 0) {
      // Reached when a top-level menu closes. An E that closes a nested popup brings depth from 2
      // to 1, so the scan goes on to the end of the outer menu, even if the command was already
      // seen.
      if (found) return rows.subspan(start, i - start);
    } else if (rows[i].id == commandId) {
      // Only noted here, as the menu's end is not known yet; a command in a sub-menu counts for
      // the top-level menu around it.
      found = true;
    }
  }
  // No menu holds the command: the caller gets an empty span.
  return {};
}
std::span<const gui::AcceleratorRow> MainAccelerators() { return kAccelerators.rows; }
// The index is the bar's place in kBarIds, not its window id; outside 0 to 2 the result is empty.
std::span<const gui::ToolRow> ToolBarRows(int bar) {
  switch (bar) {
    case 0: return kToolBar;
    case 1: return kDebugBar;
    case 2: return kWindowBar;
    default: return {};
  }
}

const gui::StringTable& FrameStrings() {
  // Built on the first call and then shared, so it does not depend on the order in which static
  // objects of different source files are set up.
  static const gui::StringTable table(kEnglish, kJapanese);
  return table;
}

// The language is asked for at each call, not stored with the table.
std::string_view FrameText(int id) { return FrameStrings().Text(id, gui::CurrentLanguage()); }

}  // namespace qorqnt
