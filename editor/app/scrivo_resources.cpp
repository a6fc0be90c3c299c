/*
 * Holds the menu, tool bar and string tables as constant data and gives the rest of the program
 * read access to them. Each row carries its English and Japanese wording side by side, while the
 * strings are two tables joined by id. Text picks the wording for the language in force; the menu
 * and tool rows are handed out as they are.
 */
#include "editor/app/scrivo_resources.h"

namespace scrivo {
namespace {

using gui::MenuRowKind;
// Short names for the row kinds of the table below, where each popup runs from its P row to the
// next E row.
constexpr MenuRowKind P = MenuRowKind::kPopup, I = MenuRowKind::kItem,
                      C = MenuRowKind::kCheckItem, S = MenuRowKind::kSeparator,
                      E = MenuRowKind::kEnd;

// A row is its kind, command id, English label and Japanese label. The part after "\t" is the
// shortcut shown beside the label, and "&" marks the letter that picks the entry. Both languages
// use the same letter, and no letter occurs twice in one popup; a new row should keep to that, or
// the key becomes ambiguous.
const gui::MenuRow kMainMenu[] = {
    {P, 0, "&File", "ファイル(&F)"},
    {I, kIdFileNew, "&New\tCtrl+N", "新規作成(&N)\tCtrl+N"},
    {I, kIdFileOpen, "&Open...\tCtrl+O", "開く(&O)...\tCtrl+O"},
    {I, kIdFileSave, "&Save\tCtrl+S", "上書き保存(&S)\tCtrl+S"},
    {I, kIdFileSaveAs, "Save &As...", "名前を付けて保存(&A)..."},
    {S, 0, nullptr, nullptr},
    {I, kIdFilePrint, "&Print...\tCtrl+P", "印刷(&P)...\tCtrl+P"},
    {I, kIdFilePrintPreview, "Print Pre&view", "印刷プレビュー(&V)"},
    {I, kIdFilePrintSetup, "P&rint Setup...", "プリンタの設定(&R)..."},
    {S, 0, nullptr, nullptr},
    {I, kIdAppExit, "E&xit", "終了(&X)"},
    {E, 0, nullptr, nullptr},
    {P, 0, "&Edit", "編集(&E)"},
    {I, kIdEditUndo, "&Undo\tCtrl+Z", "元に戻す(&U)\tCtrl+Z"},
    {S, 0, nullptr, nullptr},
    {I, kIdEditCut, "Cu&t\tCtrl+X", "切り取り(&T)\tCtrl+X"},
    {I, kIdEditCopy, "&Copy\tCtrl+C", "コピー(&C)\tCtrl+C"},
    {I, kIdEditPaste, "&Paste\tCtrl+V", "貼り付け(&P)\tCtrl+V"},
    {I, kIdEditClear, "&Delete\tDel", "削除(&D)\tDel"},
    {S, 0, nullptr, nullptr},
    {I, kIdEditSelectAll, "Select A&ll\tCtrl+A", "すべて選択(&L)\tCtrl+A"},
    {S, 0, nullptr, nullptr},
    {I, kIdEditFind, "&Find...\tCtrl+F", "検索(&F)...\tCtrl+F"},
    {I, kIdEditRepeat, "Find &Next\tF3", "次を検索(&N)\tF3"},
    {I, kIdEditReplace, "R&eplace...\tCtrl+H", "置換(&E)...\tCtrl+H"},
    {E, 0, nullptr, nullptr},
    {P, 0, "&View", "表示(&V)"},
    {C, kIdViewToolbar, "&Toolbar", "ツール バー(&T)"},
    {C, kIdViewStatusBar, "&Status Bar", "ステータス バー(&S)"},
    {S, 0, nullptr, nullptr},
    {C, kIdTab4, "TAB4", "TAB4"},
    {E, 0, nullptr, nullptr},
};

// The ids are those of menu rows, so a button and its menu entry are the same command. Rows with
// id 0 and no strings stand between the groups.
const gui::ToolRow kMainTools[] = {
    {kIdFileNew, "New", "New", "新規作成"},
    {kIdFileOpen, "Open", "Open", "開く"},
    {kIdFileSave, "Save", "Save", "上書き保存"},
    {0, nullptr, nullptr, nullptr},
    {kIdEditCut, "Cut", "Cut", "切り取り"},
    {kIdEditCopy, "Copy", "Copy", "コピー"},
    {kIdEditPaste, "Paste", "Paste", "貼り付け"},
    {0, nullptr, nullptr, nullptr},
    {kIdFilePrint, "Print", "Print", "印刷"},
    {0, nullptr, nullptr, nullptr},
    {kIdTab4, "TAB4", "TAB=4", "TAB=4"},
};

// The placeholders are part of each string's contract: a caller passes the same arguments whatever
// the language, so both tables need the same ones in the same order, such as %s, %d, %lld for
// kStrNotExact.
const gui::StringRow kEnglish[] = {
    {kStrAppTitle, "Scrivo"},
    {kStrUntitled, "Untitled"},
    {kStrFontFace, "Courier New"},
    {kStrAskToSave, "Save changes to %s?"},
    {kStrSaveFailed, "Cannot save %s.\n%s\nThe file on disk is unchanged."},
    {kStrNotRepresentable,
     "Cannot save %s: the text holds characters that code page %d cannot store.\nThe file on "
     "disk is unchanged."},
    {kStrNotExact,
     "%s holds bytes that are not text of code page %d (the first at offset %lld), or that would "
     "be written back differently.\nIt is open read-only so that saving cannot change them."},
    {kStrOpenFailed, "Cannot open %s.\n%s"},
    {kStrLinePane, "Line %d"},
    {kStrOverwrite, "OVR"},
    {kStrCapsLock, "CAP"},
    {kStrFilter, "Text Files (*.*)|*.*||"},
    {kStrPrintFailed, "The document could not be printed."},
    {kStrPreviewFailed, "The print preview could not be made."},
    {kStrChangedReload,
     "%s was changed by another program.\nReload it? The changes made here since the last save are lost."},
    {kStrChangedOverwrite,
     "%s was changed by another program since Scrivo read it.\nOverwrite it with the text shown here?"},
};

// Has a row for each id of the English table. The font face is a setting rather than wording, and
// it differs between the languages.
const gui::StringRow kJapanese[] = {
    {kStrAppTitle, "Scrivo"},
    {kStrUntitled, "無題"},
    {kStrFontFace, "Monospace"},
    {kStrAskToSave, "%s への変更を保存しますか?"},
    {kStrSaveFailed, "%s を保存できません。\n%s\nディスク上のファイルは変更されていません。"},
    {kStrNotRepresentable,
     "%s を保存できません: コードページ %d で表せない文字があります。\nディスク上のファイルは変更されていません。"},
    {kStrNotExact,
     "%s にはコードページ %d の文字でないバイト (最初はオフセット %lld) か、同じバイトに戻らない文字があります。\n"
     "保存で変わらないよう、読み取り専用で開きました。"},
    {kStrOpenFailed, "%s を開けません。\n%s"},
    {kStrLinePane, "Line %d"},
    {kStrOverwrite, "OVR"},
    {kStrCapsLock, "CAP"},
    {kStrFilter, "テキスト ファイル (*.*)|*.*||"},
    {kStrPrintFailed, "文書を印刷できませんでした。"},
    {kStrPreviewFailed, "印刷プレビューを作成できませんでした。"},
    {kStrChangedReload,
     "%s は他のプログラムで変更されました。\n読み込み直しますか? 最後の保存の後にここで行った変更は失われます。"},
    {kStrChangedOverwrite,
     "%s は読み込んだ後に他のプログラムで変更されました。\nここに表示している内容で上書きしますか?"},
};

}  // namespace

std::span<const gui::MenuRow> MainMenu() { return kMainMenu; }
std::span<const gui::ToolRow> MainTools() { return kMainTools; }

// The table is built on the first call and lives until the program ends, so the reference may be
// kept.
const gui::StringTable& Strings() {
  static const gui::StringTable table(kEnglish, kJapanese);
  return table;
}

// The language is asked for on each call, so text fetched earlier does not follow a later change.
std::string Text(int id) { return std::string(Strings().Text(id, gui::CurrentLanguage())); }

}  // namespace scrivo
