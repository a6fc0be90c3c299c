/*
 * Holds the menus of the debugger's windows, in English and Japanese, as constant tables and hands
 * them out by menu number. A menu is a flat run of rows: a popup row opens a submenu, the rows
 * after it belong to that submenu, and an end row returns to the level above. Rows shared by
 * several menus come from macros, which expand inside the tables and are undefined after the last
 * one. A closing table pairs each menu number with its rows; one function looks a number up there
 * and the other lists the numbers. The spans handed out view these static tables, so they stay
 * valid while the program runs.
 */
#include "debugger/app/qorqnt_window_menus.h"

#include <algorithm>
#include <iterator>

#include "debugger/command/menu_ids.h"

namespace qorqnt {

namespace {

using gui::MenuRowKind;
// C: an item whose check mark shows the target's state (reset mode,
// trigger operation and condition, breakpoints, trace).
constexpr MenuRowKind P = MenuRowKind::kPopup, I = MenuRowKind::kItem, C = MenuRowKind::kCheckItem,
                      S = MenuRowKind::kSeparator, E = MenuRowKind::kEnd;

// The rows of a menu are laid out as a table.
// clang-format off
#define QORQNT_CLOSE_WINDOW {S, 0, nullptr, nullptr}, {I, kIdCloseWindow, "Close This Window(&X)", "このウィンドウを閉じる(&X)"}
// Like the other row macros it ends without a comma; the table that uses it writes the comma.
#define QORQNT_EDIT_ITEMS                                              \
  {I, kIdEditCut, "Cu&t", "切り取り(&T)"}, {I, kIdEditCopy, "&Copy", "コピー(&C)"}, \
      {I, kIdEditPaste, "&Paste", "貼り付け(&P)"}
// clang-format on

// CODE: the window's items act at the cursor line ($A), the pane's at the
// line right-clicked ($X).
#define QORQNT_CODE_REST                                                              \
  {I, 32254, "Move to Current &PC", "現在の PC へ移動(&P)"},                          \
      {P, 0, "&Refer", "参照(&R)"}, {I, 32255, "Addressed by PC", "PC の指すアドレス"}, \
      {E, 0, nullptr, nullptr}, {P, 0, "&Display Mode", "表示モード(&D)"},            \
      {I, 32200, "Auto(&1)", "自動(&1)"}, {I, 32201, "Assenble(&2)", "アセンブル(&2)"}, \
      {I, 32202, "Assenmble Auto(&3)", "アセンブル自動(&3)"}, {E, 0, nullptr, nullptr}, \
      {P, 0, "&Mix Mode", "混合表示(&M)"}, {I, 32203, "O&n", "オン(&N)"},               \
      {I, 32204, "O&ff", "オフ(&F)"}, {E, 0, nullptr, nullptr},                         \
      {P, 0, "&Line Number", "行番号(&L)"}, {I, 32206, "&Address", "アドレス(&A)"},      \
      {I, 32205, "&Line Number", "行番号(&L)"}, {E, 0, nullptr, nullptr},               \
      {I, 32256, "Text &Search in IDE", "IDE でテキスト検索(&S)"}, QORQNT_CLOSE_WINDOW

// Differs from kCodePane in its first two rows only. The Japanese captions are the same in both,
// so the ids alone (32250 and 32251 here, 32252 and 32253 there) tell a command at the cursor line
// from one at the clicked line.
const gui::MenuRow kCode[] = {
    {I, 32250, "Set &Breakpoint", "ブレークポイントの設定(&B)"},
    {I, 32251, "Go to &This Line", "この行まで実行(&T)"},
    QORQNT_CODE_REST,
};
// The shared rest already ends with the separator and the close item, so a row added for the pane
// belongs above it.
const gui::MenuRow kCodePane[] = {
    {I, 32252, "Set &Breakpoints", "ブレークポイントの設定(&B)"},
    {I, 32253, "Go to &This Line", "この行まで実行(&T)"},
    QORQNT_CODE_REST,
};

// Each of the three popups needs its own end row. The last end row also closes the macro: without
// it, the rows a table adds afterwards would fall into the Enable/Disable submenu. The condition
// items run in step with their ids, condition n being 41152 + n, so Condition3 is 41155.
#define QORQNT_BREAK_HEAD                                                                     \
  {I, 31153, "Set &H/W Trigger", "H/W トリガの設定(&H)"},                                      \
      {P, 0, "&Operation at Trigger", "トリガ時の動作(&O)"}, {C, 41150, "&Break", "ブレーク(&B)"}, \
      {C, 41152, "&Disable", "無効(&D)"}, {E, 0, nullptr, nullptr},                             \
      {P, 0, "Select Trigger &Condition", "トリガ条件の選択(&C)"},                               \
      {C, 41153, "Condition&1", "条件&1"}, {C, 41154, "Condition&2", "条件&2"},                   \
      {C, 41155, "Condition&3", "条件&3"}, {C, 41156, "Condition&4", "条件&4"},                   \
      {E, 0, nullptr, nullptr}, {S, 0, nullptr, nullptr},                                       \
      {I, 31154, "&Set Breakpoints", "ブレークポイントの設定(&S)"},                              \
      {I, 31155, "Clear &All Breakpoints", "すべてのブレークポイントを解除(&A)"},                \
      {P, 0, "&Enable/Disable Breakpoint", "ブレークポイントの有効/無効(&E)"},                   \
      {C, 41157, "&Enable", "有効(&E)"}, {C, 41158, "&Disable", "無効(&D)"}, {E, 0, nullptr, nullptr}

// No separator is written here because the close macro brings its own.
const gui::MenuRow kBreak[] = {QORQNT_BREAK_HEAD, QORQNT_CLOSE_WINDOW};
// The head ends with a popup, not a separator, so the rows for the clicked breakpoint need one
// written before them. The one after them comes with the close macro.
const gui::MenuRow kBreakPane[] = {
    QORQNT_BREAK_HEAD,
    {S, 0, nullptr, nullptr},
    {I, 32950, "&Enable This Breakpoint", "このブレークポイントを有効(&E)"},
    {I, 32951, "&Disable This Breakpoint", "このブレークポイントを無効(&D)"},
    {I, 32952, "De&lete This Breakpoint", "このブレークポイントを削除(&L)"},
    QORQNT_CLOSE_WINDOW,
};

// Only the three External Reset rows are check items, as they show a state; the run and reset
// commands above them are plain items.
const gui::MenuRow kRegister[] = {
    {I, kIdGoProgram, "&Go", "実行(&G)"},
    {I, 31199, "&Stop", "停止(&S)"},
    {I, 31151, "Execute 1 Ins&truction", "1 命令実行(&T)"},
    {I, 31152, "Execute 1 Ste&p", "1 ステップ実行(&P)"},
    {I, 31100, "&Reset", "リセット(&R)"},
    {S, 0, nullptr, nullptr},
    {P, 0, "&External Reset", "外部リセット(&E)"},
    {C, 41102, "&Enable", "有効(&E)"},
    {C, 41103, "&Disable", "無効(&D)"},
    {C, 41104, "&Restart", "再起動(&R)"},
    {E, 0, nullptr, nullptr},
    QORQNT_CLOSE_WINDOW,
};

// STACK, TEST and the word space: closing only.
const gui::MenuRow kCloseOnly[] = {
    {I, kIdCloseWindow, "Close This Window(&X)", "このウィンドウを閉じる(&X)"}};

// Start and Stop show the trace state with a check mark, while Clear Trace beside them is a plain
// item. Both popups are closed inside the macro, so what a table adds next stands at the top
// level.
#define QORQNT_TRACE_HEAD                                                                       \
  {P, 0, "&Trace", "トレース(&T)"}, {C, 41100, "&Start Trace", "トレース開始(&S)"},                \
      {C, 41101, "S&top Trace", "トレース停止(&T)"}, {I, 32700, "&Clear Trace", "トレースクリア(&C)"}, \
      {E, 0, nullptr, nullptr}, {P, 0, "&Mask/Search", "マスク/検索(&M)"},                          \
      {I, 32701, "Set &Mask Condition", "マスク条件の設定(&M)"},                                    \
      {I, 32702, "&Clear Mask Condition", "マスク条件の解除(&C)"},                                  \
      {I, 32703, "Set &Search Condition", "検索条件の設定(&S)"},                                    \
      {I, 32704, "Search &Forward", "前方検索(&F)"}, {I, 32705, "Search &Backward", "後方検索(&B)"}, \
      {E, 0, nullptr, nullptr}

// Synchronizing has an id of its own here, 32707 against the pane's 32709, but saving is 32706 in
// both menus.
const gui::MenuRow kTrace[] = {
    QORQNT_TRACE_HEAD,
    {I, 32707, "&Syncronize Code Window", "コードウィンドウと同期(&S)"},
    {I, 32706, "Sa&ve Trace Results", "トレース結果の保存(&V)"},
    QORQNT_CLOSE_WINDOW,
};
// Save carries another caption than in kTrace but the same id: the wording can change freely,
// while a changed id would part the two menus.
const gui::MenuRow kTracePane[] = {
    QORQNT_TRACE_HEAD,
    {I, 32709, "&Syncronize Code Window", "コードウィンドウと同期(&S)"},
    {I, 32706, "Sa&ve Trace in Text File", "トレースをテキストファイルに保存(&V)"},
    QORQNT_CLOSE_WINDOW,
};

// The forms: CANCEL only.
const gui::MenuRow kForm[] = {{I, kIdCancelOperation, "Cancel(&X)", "キャンセル(&X)"}};

// clang-format off
#define QORQNT_RAM_HEAD                                                                        \
  {I, 32400, "Clear &All Diaplay Options", "表示オプションをすべて解除(&A)"},                   \
      {P, 0, "&Display Mode", "表示モード(&D)"}, {I, 32401, "MODE&0", "MODE&0"},                \
      {I, 32402, "MODE&1", "MODE&1"}, {I, 32403, "MODE&2", "MODE&2"}, {I, 32404, "MODE&3", "MODE&3"}, \
      {E, 0, nullptr, nullptr}, {P, 0, "&RAM Access Flag", "RAM アクセスフラグ(&R)"},             \
      {C, kIdRamAccessRead, "&Read", "リード(&R)"}, {C, kIdRamAccessWrite, "&Write", "ライト(&W)"},                      \
      {C, kIdRamAccessReadWrite, "Read&+Write", "リード+ライト(&+)"}, {C, kIdRamAccessNot, "&Not Access", "アクセスなし(&N)"}, \
      {C, kIdRamAccessOff, "&Disable", "無効(&D)"}, {E, 0, nullptr, nullptr},                               \
      {I, 32406, "&Hide the Specified Data", "指定データを隠す(&H)"},                             \
      {I, 32405, "&Show the Hidden Data", "隠したデータを表示(&S)"},                              \
      {I, 32407, "&Mark the Specified Data", "指定データをマーク(&M)"},                           \
      {I, 32408, "&Unmark the Specified Data", "指定データのマーク解除(&U)"}
// clang-format on

const gui::MenuRow kRam[] = {QORQNT_RAM_HEAD, QORQNT_CLOSE_WINDOW};
// Adds to the window's rows the two that need an address under the mouse.
const gui::MenuRow kRamPane[] = {
    QORQNT_RAM_HEAD,
    {S, 0, nullptr, nullptr},
    {I, 32450, "Set this address to HBP-TG&0", "このアドレスを HBP-TG&0 に設定"},
    {I, 32451, "Set this address to HBP-TG&1", "このアドレスを HBP-TG&1 に設定"},
    QORQNT_CLOSE_WINDOW,
};

// The mode items count up from 32501, MODE n being 32501 + n, so MODE3 is 32504. Ids need not
// follow the order of the rows: 32506 stands above 32505.
const gui::MenuRow kRom[] = {
    {I, 32500, "Clear &All Display Options", "表示オプションをすべて解除(&A)"},
    {P, 0, "&Display Mode", "表示モード(&D)"},
    {I, 32501, "MODE&0", "MODE&0"},
    {I, 32502, "MODE&1", "MODE&1"},
    {I, 32503, "MODE&2", "MODE&2"},
    {I, 32504, "MODE&3", "MODE&3"},
    {E, 0, nullptr, nullptr},
    {I, 32506, "&Supress Displaying", "表示しない(&S)"},
    {I, 32505, "&Enable Displaying", "表示する(&E)"},
    {I, 32507, "&Mark", "マーク(&M)"},
    {I, 32508, "&Unmark", "マーク解除(&U)"},
    QORQNT_CLOSE_WINDOW,
};

// The access flags are plain items here, so they carry no check mark, unlike those of the RAM
// menu.
const gui::MenuRow kPort[] = {
    {P, 0, "&Access Flag", "アクセスフラグ(&A)"},
    {I, 42690, "&Read", "リード(&R)"},
    {I, 42691, "&Write", "ライト(&W)"},
    {I, 42692, "Read&+Write", "リード+ライト(&+)"},
    {I, 42693, "&Not Access", "アクセスなし(&N)"},
    {I, 42694, "&Disable", "無効(&D)"},
    {E, 0, nullptr, nullptr},
    QORQNT_CLOSE_WINDOW,
};

// Both commands concern the whole list, so neither needs a clicked line.
const gui::MenuRow kWatch[] = {
    {I, 33000, "Add &New Watchpoints", "ウォッチポイントの追加(&N)"},
    {I, 33002, "Clear &All Watchpoints", "すべてのウォッチポイントを解除(&A)"},
    QORQNT_CLOSE_WINDOW,
};
// The rows are ordered for reading, not by id: Modify (33003) stands above Clear (33001).
const gui::MenuRow kWatchPane[] = {
    {I, 33000, "Add &New Watchpoints", "ウォッチポイントの追加(&N)"},
    {I, 33003, "&Modify This Watchpoint", "このウォッチポイントの変更(&M)"},
    {I, 33001, "&Clear This Watchpoint", "このウォッチポイントを解除(&C)"},
    {I, 33002, "Clear &All Watchpoints", "すべてのウォッチポイントを解除(&A)"},
    QORQNT_CLOSE_WINDOW,
};

// C-watch: the switches on every menu; a variable adds "add", a watch
// entry also "clear" and "alias".
#define QORQNT_CWATCH_SWITCHES                                                                   \
  {P, 0, "&Static Variables", "静的変数(&S)"}, {I, 34100, "&Enable", "有効(&E)"},                  \
      {I, 34101, "&Disable", "無効(&D)"}, {E, 0, nullptr, nullptr},                                \
      {P, 0, "&Auto Variables", "自動変数(&A)"}, {I, 34102, "&Enable", "有効(&E)"},                \
      {I, 34103, "&Disable", "無効(&D)"}, {E, 0, nullptr, nullptr},                                \
      {P, 0, "Display &Format", "表示形式(&F)"}, {I, 34104, "&Hex-dec", "16 進(&H)"},               \
      {I, 34105, "&Decimal", "10 進(&D)"}, {E, 0, nullptr, nullptr},                               \
      {I, 34106, "&Clear All Watchpoint", "すべてのウォッチポイントを解除(&C)"}

// 13 shared rows and the two of the close macro, 15 in all.
const gui::MenuRow kCWatch[] = {QORQNT_CWATCH_SWITCHES, QORQNT_CLOSE_WINDOW};
// The shared rows end with a plain item outside the popups, so this one follows it at the same
// level.
const gui::MenuRow kCWatchVariable[] = {
    QORQNT_CWATCH_SWITCHES,
    {I, 34108, "Add This to &Watchpoint", "ウォッチポイントに追加(&W)"},
    QORQNT_CLOSE_WINDOW,
};
const gui::MenuRow kCWatchEntry[] = {
    QORQNT_CWATCH_SWITCHES,
    {I, 34108, "Add This to &Watchpoint", "ウォッチポイントに追加(&W)"},
    {I, 34107, "C&lear This Watchpoint", "このウォッチポイントを解除(&L)"},
    {I, 34109, "Set Al&ias of This Watchpoint", "このウォッチポイントの別名を設定(&I)"},
    QORQNT_CLOSE_WINDOW,
};

// The USER window: its Edit operations and closing.
const gui::MenuRow kUser[] = {QORQNT_EDIT_ITEMS, QORQNT_CLOSE_WINDOW};

#undef QORQNT_CLOSE_WINDOW
#undef QORQNT_EDIT_ITEMS
#undef QORQNT_CODE_REST
#undef QORQNT_BREAK_HEAD
#undef QORQNT_TRACE_HEAD
#undef QORQNT_RAM_HEAD
#undef QORQNT_CWATCH_SWITCHES

// Ties a menu number to its table without copying the rows. The span takes its length from the
// array, so a row added to a table needs no count changed elsewhere.
struct MenuEntry {
  int id;
  std::span<const gui::MenuRow> rows;
};

// Window menus use the number the view makers pass to NewWindow, such as 2600 or 5400. A pane's
// menu is 30 above its window's, as 2430 is to 2400; C-watch has 4130 for a variable and 4131 for
// a watch entry. Several numbers may share a table, but a number must appear once: the lookup
// stops at the first match, so a second entry would never be reached.
const MenuEntry kMenus[] = {
    {2000, kUser},       {2100, kCloseOnly}, {2200, kCode},     {2230, kCodePane},  {2300, kRegister},
    {2400, kRam},        {2430, kRamPane},   {2500, kRom},      {2600, kPort},      {2700, kTrace},
    {2730, kTracePane},  {2900, kBreak},     {2930, kBreakPane}, {3000, kWatch},    {3030, kWatchPane},
    {4000, kCloseOnly},  {4100, kCWatch},    {4130, kCWatchVariable}, {4131, kCWatchEntry},
    {5000, kForm},       {5100, kForm},      {5200, kForm},     {5300, kForm},      {5400, kForm},
    {9900, kCloseOnly},
};

}  // namespace

// Gives the rows for a number, or an empty span for one not in the table, so a caller has to allow
// for no rows. There is no falling back from a pane to its window: 2530 gives nothing although
// 2500 exists, while 4130 gives the 16 rows of kCWatchVariable.
std::span<const gui::MenuRow> WindowMenuRows(int menuId) {
  const auto it = std::find_if(std::begin(kMenus), std::end(kMenus),
                               [menuId](const MenuEntry& e) { return e.id == menuId; });
  // The empty span is spelled out because a bare {} cannot be an operand of the conditional
  // operator.
  return it != std::end(kMenus) ? it->rows : std::span<const gui::MenuRow>();
}

// Returns a new vector in table order, which is ascending as the table stands; nothing here sorts
// it. Numbers that share a table are each listed, so the five forms give five ids.
std::vector<int> WindowMenuIds() {
  std::vector<int> ids;
  for (const MenuEntry& e : kMenus) ids.push_back(e.id);
  return ids;
}

}  // namespace qorqnt
