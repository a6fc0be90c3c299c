/*
 * Defines the editor's menu bar and keyboard commands as constant tables, plus a function that
 * turns a key into a colour or selection command. The menu is one flat list in which a popup row
 * opens a level and an end row closes it, so the order of the rows alone gives the nesting. Rows
 * carry an English and a Japanese label, with the shortcut text after the tab. The accessors hand
 * out views of the menu and key tables, while the key function works by arithmetic on the command
 * ids and keeps no state.
 */
#include "glyph/app/glf_menus.h"

#include "glyph/edit/commands.h"

namespace glyph {

namespace {

using gui::MenuRowKind;
// One-letter names keep a table entry to a single line. The unnamed namespace keeps them local, so
// they cannot clash with names elsewhere.
constexpr MenuRowKind P = MenuRowKind::kPopup, I = MenuRowKind::kItem,
                      C = MenuRowKind::kCheckItem, S = MenuRowKind::kSeparator,
                      E = MenuRowKind::kEnd;

}  // namespace

// In kMenu this row is followed directly by an end row, so the table itself gives the popup no
// items. The same holds for the other named rows below.
const gui::MenuRow kLeftColourRow{P, 0, "Color of &Left Click", "左クリックの色(&L)"};
const gui::MenuRow kRightColourRow{P, 0, "Color of Ri&ght Click", "右クリックの色(&G)"};
const gui::MenuRow kConfigRow{P, 0, "&Font Configuration", "フォント構成(&F)"};
const gui::MenuRow kModeRow{P, 0, "&Edit Mode", "編集モード(&E)"};
// The index is one less than the depth: kDepthRows[2] is the 3 bit/pixel popup.
const gui::MenuRow kDepthRows[4] = {
    {P, 0, "&1bit/pixel Mode", "1ビット/ピクセル モード(&1)"},
    {P, 0, "&2bit/pixel Mode", "2ビット/ピクセル モード(&2)"},
    {P, 0, "&3bit/pixel Mode", "3ビット/ピクセル モード(&3)"},
    {P, 0, "&4bit/pixel Mode", "4ビット/ピクセル モード(&4)"},
};

namespace {

// Each popup needs its own end row, or the menus after it would nest one level too deep. After
// kDepthRows[3], for example, three end rows close the depth popup, Set Color and View in turn.
// Ids written as a base plus an offset must stay in their range: kCmdMagnification + 3 is 33503,
// and 33504 is already kCmdChangePlacement.
const gui::MenuRow kMenu[] = {
    {P, 0, "&File", "ファイル(&F)"},
    {I, kCmdFileNew, "&New\tCtrl+N", "新規作成(&N)\tCtrl+N"},
    {I, kCmdFileOpen, "&Open...\tCtrl+O", "開く(&O)...\tCtrl+O"},
    {I, kCmdFileClose, "&Close", "閉じる(&C)"},
    {I, kCmdFileSave, "&Save\tCtrl+S", "上書き保存(&S)\tCtrl+S"},
    {I, kCmdFileSaveAs, "Save &As...", "名前を付けて保存(&A)..."},
    {S, 0, nullptr, nullptr},
    {I, kCmdFileProperty, "Propert&y of File...", "ファイルのプロパティ(&Y)..."},
    {S, 0, nullptr, nullptr},
    {I, kCmdLoadColour, "&Load Color Setting...", "色設定の読み込み(&L)..."},
    {I, kCmdSaveColour, "Save Color Se&tting...", "色設定の保存(&T)..."},
    {I, kCmdColourFromBitmap, "Get Color from &BMP file...", "BMPファイルから色を取得(&B)..."},
    {S, 0, nullptr, nullptr},
    {I, kCmdPrint, "&Print...\tCtrl+P", "印刷(&P)...\tCtrl+P"},
    {I, kCmdPrintPreview, "Print Pre&view", "印刷プレビュー(&V)"},
    {I, kCmdPrintSetup, "P&rint Setup...", "プリンタの設定(&R)..."},
    {S, 0, nullptr, nullptr},
    {I, kCmdAppExit, "E&xit", "終了(&X)"},
    {E, 0, nullptr, nullptr},
    {P, 0, "&Edit", "編集(&E)"},
    {I, kCmdUndo, "&Undo\tCtrl+Z", "元に戻す(&U)\tCtrl+Z"},
    {I, kCmdRedo, "&Redo\tCtrl+Y", "やり直し(&R)\tCtrl+Y"},
    {I, kCmdInitializeOrder, "&Initialize Order\tCtrl+I", "並び順の初期化(&I)\tCtrl+I"},
    {S, 0, nullptr, nullptr},
    {I, kCmdCut, "Cu&t\tCtrl+X", "切り取り(&T)\tCtrl+X"},
    {I, kCmdCopy, "&Copy\tCtrl+C", "コピー(&C)\tCtrl+C"},
    {I, kCmdPaste, "&Paste\tCtrl+V", "貼り付け(&P)\tCtrl+V"},
    {S, 0, nullptr, nullptr},
    kLeftColourRow,
    {E, 0, nullptr, nullptr},
    kRightColourRow,
    {E, 0, nullptr, nullptr},
    {S, 0, nullptr, nullptr},
    {C, kCmdDotSelectMode, "Enter &Dot Select Mode\tCtrl+D", "ドット選択モード(&D)\tCtrl+D"},
    {I, kCmdCancelSelection, "Cancel Se&lection\tEsc", "選択の解除(&L)\tEsc"},
    {P, 0, "&Operation on Selection", "選択範囲の操作(&O)"},
    {I, kCmdClear, "&Clear\tDel", "クリア(&C)\tDel"},
    {I, kCmdSet, "&Set\tIns", "セット(&S)\tIns"},
    {I, kCmdInvertColour, "Invert C&olor\tShift+I", "色の反転(&O)\tShift+I"},
    {I, kCmdInvertVertically, "Invert &Vertically\tShift+V", "上下反転(&V)\tShift+V"},
    {I, kCmdInvertHorizontally, "Invert &Horizontally\tShift+H", "左右反転(&H)\tShift+H"},
    {E, 0, nullptr, nullptr},
    {P, 0, "Generate &Source code", "ソースコードの生成(&S)"},
    {I, kCmdSourceFirst, "For &Assembler", "アセンブラ用(&A)"},
    {I, kCmdSourceFirst + 1, "For Assembler(&Data Only)", "アセンブラ用(データのみ)(&D)"},
    {I, kCmdSourceFirst + 2, "For &C", "C言語用(&C)"},
    {I, kCmdSourceFirst + 3, "For C(Data &Only)", "C言語用(データのみ)(&O)"},
    {E, 0, nullptr, nullptr},
    {E, 0, nullptr, nullptr},
    {P, 0, "&View", "表示(&V)"},
    {C, kCmdViewToolbar, "&Toolbar", "ツールバー(&T)"},
    {C, kCmdViewStatusBar, "&Status Bar", "ステータスバー(&S)"},
    {C, kCmdGrid, "&Grid", "グリッド(&G)"},
    {S, 0, nullptr, nullptr},
    kConfigRow,
    {E, 0, nullptr, nullptr},
    kModeRow,
    {E, 0, nullptr, nullptr},
    {S, 0, nullptr, nullptr},
    {C, kCmdMagnification, "Magnification x&1\tAlt+1", "拡大率 x1(&1)\tAlt+1"},
    {C, kCmdMagnification + 1, "Magnification x&2\tAlt+2", "拡大率 x2(&2)\tAlt+2"},
    {C, kCmdMagnification + 2, "Magnification x&4\tAlt+4", "拡大率 x4(&4)\tAlt+4"},
    {C, kCmdMagnification + 3, "Magnification x&8\tAlt+8", "拡大率 x8(&8)\tAlt+8"},
    {C, kCmdChangePlacement, "Change &Placement\tShift+P", "配置の変更(&P)\tShift+P"},
    {S, 0, nullptr, nullptr},
    {P, 0, "Set &Color", "色の設定(&C)"},
    kDepthRows[0],
    {E, 0, nullptr, nullptr},
    kDepthRows[1],
    {E, 0, nullptr, nullptr},
    kDepthRows[2],
    {E, 0, nullptr, nullptr},
    kDepthRows[3],
    {E, 0, nullptr, nullptr},
    {E, 0, nullptr, nullptr},
    {E, 0, nullptr, nullptr},
    {P, 0, "&Window", "ウィンドウ(&W)"},
    {I, kCmdWindowCascade, "&Cascade", "重ねて表示(&C)"},
    {I, kCmdWindowTile, "&Tile", "並べて表示(&T)"},
    {E, 0, nullptr, nullptr},
    {P, 0, "&Help", "ヘルプ(&H)"},
    {I, kCmdHelpTopics, "&Help Topics", "トピックの検索(&H)"},
    {S, 0, nullptr, nullptr},
    {I, kCmdAbout, "&About GLF2...", "バージョン情報(&A)..."},
    {E, 0, nullptr, nullptr},
};

// Keys beyond the menus' own.
const gui::AcceleratorRow kKeys[] = {
    {gui::kAccelAlt, 0x08, kCmdUndo},
    {gui::kAccelShift, gui::kKeyDelete, kCmdCut},
    {gui::kAccelCtrl, gui::kKeyInsert, kCmdCopy},
    {gui::kAccelShift, gui::kKeyInsert, kCmdPaste},
    {gui::kAccelPlain, gui::kKeyF1 + 5, kCmdNextPane},
    {gui::kAccelShift, gui::kKeyF1 + 5, kCmdPreviousPane},
    {gui::kAccelCtrl | gui::kAccelShift | gui::kAccelAlt, 'F', kCmdEditFixedFonts},
};

}  // namespace

// The span refers to a static array, so it stays valid while the program runs, and its length
// follows the table when rows are added.
std::span<const gui::MenuRow> GlfMenuRows() { return kMenu; }
std::span<const gui::AcceleratorRow> GlfExtraKeys() { return kKeys; }

// Returns 0 when the key has no command. Neither Shift nor Alt is passed in, so the caller has to
// check them: 'F' with ctrl gives a colour command here, while kKeys binds Ctrl+Shift+Alt+F to
// another one.
int ShiftKeyCommand(int key, bool ctrl) {
  // Reads the key as a hexadecimal digit, 0 to 15, or -1 for anything else. Only capitals count:
  // 'C' gives 12, 'c' gives -1.
  const int digit = key >= '0' && key <= '9' ? key - '0' : key >= 'A' && key <= 'F' ? key - 'A' + 10 : -1;
  if (!ctrl) {
    switch (key) {
      case 'I': return kCmdInvertColour;
      case 'V': return kCmdInvertVertically;
      case 'H': return kCmdInvertHorizontally;
      case 'P': return kCmdChangePlacement;
      default: break;
    }
  }
  if (digit < 0) return 0;
  // 'A' gives 33000 + 10 = 33010 for the left colour, and with ctrl 33020 + 10 = 33030 for the
  // right. The largest digit, 15, reaches 33015, still below the right colour's base.
  return (ctrl ? kCmdRightColour : kCmdLeftColour) + digit;
}

}  // namespace glyph
