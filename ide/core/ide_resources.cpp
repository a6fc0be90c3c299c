/*
 * Holds the IDE's menus, context menus, shortcut keys, tool bar and texts as constant tables, and
 * hands them out through small accessor functions. Menus, keys and buttons are tied together only
 * by command id, so one command can appear in several tables under different captions. The row
 * accessors return spans over static arrays, which stay valid for the whole run and need no
 * freeing. Texts take another path: Strings() builds one table from the English and Japanese rows,
 * Text() picks the current language from it, and FormatText() fills the places in the text that
 * Text() returns.
 */
#include "ide/core/ide_resources.h"

namespace ide {
namespace {

using gui::MenuRowKind;
// Short names for the row kinds, local to this source file through the unnamed namespace. A popup
// row opens a submenu that runs until its matching end row; the rows between belong to it.
constexpr MenuRowKind P = MenuRowKind::kPopup, I = MenuRowKind::kItem,
                      C = MenuRowKind::kCheckItem, S = MenuRowKind::kSeparator,
                      E = MenuRowKind::kEnd;
// Expands to a row that uses S, so it works only where that constant is in scope. Macros ignore
// namespaces: this name and END stay defined to the end of the source file.
#define SEP {S, 0, nullptr, nullptr}
// Closes the nearest open popup and carries neither id nor text. Each popup row needs exactly one;
// if one is left out, the popup rows that follow would fall inside the submenu still open.
#define END {E, 0, nullptr, nullptr}

// Each row gives kind, command id, English caption and Japanese caption. The "&" marks the
// mnemonic letter, which the Japanese captions put in brackets at the end, as in "(&F)". The part
// after "\t" is only displayed text: the key itself is bound in kAccelerators, so a changed
// shortcut must be edited in both captions and there. Popup rows have id 0 because they open a
// submenu and post no command. The recent projects have ids of their own but no rows here.
const gui::MenuRow kMainMenu[] = {
    {P, 0, "&File", "ファイル(&F)"},
    {I, kCmdNewProject, "Create &New Project", "新規プロジェクトの作成(&N)"},
    {I, kCmdOpenProject, "&Open Project\tCtrl+O", "プロジェクトを開く(&O)\tCtrl+O"},
    {I, kCmdSaveProject, "&Save Project\tCtrl+S", "プロジェクトの保存(&S)\tCtrl+S"},
    {I, kCmdProjectProperties, "&Properties of Project", "プロジェクトのプロパティ(&P)"},
    SEP,
    {I, kCmdAppExit, "E&xit", "終了(&X)"},
    END,
    {P, 0, "&Edit", "編集(&E)"},
    {I, kCmdCut, "Cu&t\tCtrl+X", "切り取り(&T)\tCtrl+X"},
    {I, kCmdCopy, "&Copy", "コピー(&C)"},
    {I, kCmdPaste, "&Paste\tCtrl+V", "貼り付け(&P)\tCtrl+V"},
    END,
    {P, 0, "&Project", "プロジェクト(&P)"},
    {I, kCmdAddNewFile, "Add &New Source File to Project\tCtrl+N",
     "新規ソースファイルの追加(&N)\tCtrl+N"},
    {I, kCmdAddExistingFile, "Add E&xinsting File to Project", "既存ファイルの追加(&X)"},
    {I, kCmdAddNewInclude, "Add New &Include File", "新規インクルードファイルの追加(&I)"},
    {I, kCmdRemoveFile, "&Remove File from Project\tCtrl+Delete",
     "プロジェクトから削除(&R)\tCtrl+Delete"},
    SEP,
    {I, kCmdSearchInclude, "&Search Include of Selected Source",
     "選択ソースのインクルード検索(&S)"},
    {I, kCmdSearchAllIncludes, "Search &All Include Files\tCtrl+A",
     "全インクルードファイルの検索(&A)\tCtrl+A"},
    SEP,
    {I, kCmdChangeOpt, "Change &OPT File", "OPTファイルの変更(&O)"},
    {I, kCmdChangeCrd, "Change &CRD File", "CRDファイルの変更(&C)"},
    {I, kCmdChangeCfg, "Change CF&G File", "CFGファイルの変更(&G)"},
    SEP,
    {I, kCmdEditFile, "&Edit File\tCtrl+E", "ファイルの編集(&E)\tCtrl+E"},
    {I, kCmdEditExternal, "Edit File with Ex&ternal Editor", "外部エディタで編集(&T)"},
    {I, kCmdFileProperties, "Properties of &File", "ファイルのプロパティ(&F)"},
    SEP,
    {I, kCmdLinkForward, "Change Link Order &Forward", "リンク順序を前へ(&F)"},
    {I, kCmdLinkBackward, "Change Link Order &Backword", "リンク順序を後へ(&B)"},
    SEP,
    {I, kCmdExplorer, "&Windows Explorer", "フォルダを開く(&W)"},
    END,
    {P, 0, "&Build", "ビルド(&B)"},
    {C, kCmdForDebug, "For debug", "デバッグ用"},
    {C, kCmdForRelease, "For &release", "リリース用(&R)"},
    SEP,
    {I, kCmdBuild, "&Build\tCtrl+B", "ビルド(&B)\tCtrl+B"},
    {I, kCmdRebuild, "&Rebuilt\tCtrl+R", "リビルド(&R)\tCtrl+R"},
    {I, kCmdCompile, "&Compile", "コンパイル(&C)"},
    {I, kCmdStopBuild, "&Stop Build", "ビルドの中止(&S)"},
    END,
    {P, 0, "&Debug", "デバッグ(&D)"},
    {I, kCmdExecuteDebugger, "&Execute Debugger\tCtrl+D", "デバッガの実行(&E)\tCtrl+D"},
    {I, kCmdDebugHex, "Debug with &HEX file", "HEXファイルでデバッグ(&H)"},
    {I, kCmdEditBatch, "Edit Initial &Batch File", "初期バッチファイルの編集(&B)"},
    SEP,
    {I, kCmdPanelEmulator, "Execute &Panel Emulator", "パネルエミュレータの実行(&P)"},
    END,
    {P, 0, "&Tool", "ツール(&T)"},
    {I, kCmdToolTextEditor, "&Text Editor", "テキストエディタ(&T)"},
    {I, kCmdToolOptEditor, "&OPT Editor", "OPTエディタ(&O)"},
    {I, kCmdToolGlfEditor, "&GLF Editor", "GLFエディタ(&G)"},
    {I, kCmdToolDosPrompt, "&DOS Prompt", "コマンドプロンプト(&D)"},
    {I, kCmdToolDebugger, "De&bugger", "デバッガ(&B)"},
    {I, kCmdToolPanel, "&Panel Emulator", "パネルエミュレータ(&P)"},
    END,
    {P, 0, "&Option", "オプション(&O)"},
    {I, kCmdEditorConfig, "&External Editor Configuration", "外部エディタの設定(&E)"},
    {I, kCmdDebuggerConfig, "&Debugger Configuration", "デバッガの設定(&D)"},
    END,
    {P, 0, "&Help", "ヘルプ(&H)"},
    {I, kCmdHelpTopics, "&Help Topics", "ヘルプトピック(&H)"},
    {I, kCmdManuals, "Related &Manuals", "関連マニュアル(&M)"},
    SEP,
    {I, kCmdAbout, "&About IDE...", "バージョン情報(&A)..."},
    END,
};

// The context menus offer commands that the main menu also has, with captions that leave out the
// shortcut text. The popup here shows nesting inside a context menu: its end row closes only "Type
// of build", and the build rows after it are back at the outer level. The outer level has no end
// row, since the span's length marks where it stops.
const gui::MenuRow kContext0[] = {
    {I, kCmdSaveProject, "&Save Project", "プロジェクトの保存(&S)"},
    {I, kCmdProjectProperties, "&Properties of Project", "プロジェクトのプロパティ(&P)"},
    SEP,
    {P, 0, "&Type of build", "ビルドの種類(&T)"},
    {C, kCmdForDebug, "For debug", "デバッグ用"},
    {C, kCmdForRelease, "For &release", "リリース用(&R)"},
    END,
    {I, kCmdBuild, "&Build", "ビルド(&B)"},
    {I, kCmdRebuild, "&Rebuilt", "リビルド(&R)"},
    SEP,
    {I, kCmdExecuteDebugger, "&Execute Debugger", "デバッガの実行(&E)"},
};
// Both commands add to the project as a whole, so nothing here acts on a selected file.
const gui::MenuRow kContext1[] = {
    {I, kCmdAddNewFile, "Add &New File", "新規ファイルの追加(&N)"},
    {I, kCmdAddExistingFile, "Add E&xinsting File", "既存ファイルの追加(&X)"},
};
// The fullest of the file menus: only entries with this menu can be edited, compiled, removed and
// moved in the link order alike. A command added for source files usually has to be weighed
// against kContext7 and kContext8, which share parts of this list.
const gui::MenuRow kContext2[] = {
    {I, kCmdEditFile, "&Edit", "編集(&E)"},
    {I, kCmdEditExternal, "Edit with Ex&ternal Editor", "外部エディタで編集(&T)"},
    {I, kCmdRemoveFile, "&Remove from Project", "プロジェクトから削除(&R)"},
    {I, kCmdFileProperties, "&Properties", "プロパティ(&P)"},
    SEP,
    {I, kCmdLinkForward, "Change Link Order &Forward", "リンク順序を前へ(&F)"},
    {I, kCmdLinkBackward, "Change Link Order &Backword", "リンク順序を後へ(&B)"},
    SEP,
    {I, kCmdSearchInclude, "&Search Include File", "インクルードファイルの検索(&S)"},
    {I, kCmdAddNewInclude, "Add New &Include File", "新規インクルードファイルの追加(&I)"},
    SEP,
    {I, kCmdCompile, "&Compile", "コンパイル(&C)"},
};
// Include files are not compiled or linked by themselves, so the compile and link order rows of
// kContext2 are absent here.
const gui::MenuRow kContext3[] = {
    {I, kCmdEditFile, "&Edit", "編集(&E)"},
    {I, kCmdEditExternal, "Edit with Ex&ternal Editor", "外部エディタで編集(&T)"},
    {I, kCmdRemoveFile, "&Remove from Project", "プロジェクトから削除(&R)"},
    {I, kCmdFileProperties, "&Properties", "プロパティ(&P)"},
};
// Offers the three file choices together; the menus of the single OPT, CRD and CFG entries each
// repeat just their own one.
const gui::MenuRow kContext4[] = {
    {I, kCmdChangeOpt, "Change &OPT File", "OPTファイルの変更(&O)"},
    {I, kCmdChangeCrd, "Change &CRD File", "CRDファイルの変更(&C)"},
    {I, kCmdChangeCfg, "Change CF&G File", "CFGファイルの変更(&G)"},
};
// Like the CRD and CFG menus, this one has no remove command: the file is exchanged for another
// through its change command.
const gui::MenuRow kContext5[] = {
    {I, kCmdEditFile, "&Edit", "編集(&E)"},
    {I, kCmdChangeOpt, "Change &OPT File", "OPTファイルの変更(&O)"},
};
// Same shape as kContext5, with the change command for CRD files in place of the one for OPT
// files.
const gui::MenuRow kContext6[] = {
    {I, kCmdEditFile, "&Edit", "編集(&E)"},
    {I, kCmdChangeCrd, "Change &CRD File", "CRDファイルの変更(&C)"},
};
// The CFG file is treated partly as a source: it can be compiled and searched for includes. It has
// no remove or link order rows, and is exchanged through its change command instead.
const gui::MenuRow kContext7[] = {
    {I, kCmdEditFile, "&Edit", "編集(&E)"},
    {I, kCmdEditExternal, "Edit with Ex&ternal Editor", "外部エディタで編集(&T)"},
    {I, kCmdFileProperties, "&Properties", "プロパティ(&P)"},
    {I, kCmdChangeCfg, "Change CF&G File", "CFGファイルの変更(&G)"},
    SEP,
    {I, kCmdSearchInclude, "&Search Include File", "インクルードファイルの検索(&S)"},
    {I, kCmdAddNewInclude, "Add New &Include File", "新規インクルードファイルの追加(&I)"},
    SEP,
    {I, kCmdCompile, "&Compile", "コンパイル(&C)"},
};
// Object entries have a place in the link order but no text to work on, so the edit, include and
// compile rows are left out.
const gui::MenuRow kContext8[] = {
    {I, kCmdRemoveFile, "&Remove from Project", "プロジェクトから削除(&R)"},
    {I, kCmdFileProperties, "&Properties", "プロパティ(&P)"},
    SEP,
    {I, kCmdLinkForward, "Change Link Order &Forward", "リンク順序を前へ(&F)"},
    {I, kCmdLinkBackward, "Change Link Order &Backword", "リンク順序を後へ(&B)"},
};

using gui::kAccelAlt, gui::kAccelCtrl, gui::kAccelPlain, gui::kAccelShift;
// Binds modifiers and a key to a command; modifiers combine with "|". Function keys are written as
// offsets from F1, so + 4 is F5, + 5 is F6 and + 6 is F7. Some commands have two bindings, such as
// Ctrl+B and F7 for the build, and both rows must change if the command does. kCmdEveryChipBuild
// and the two pane commands have no menu row or button, so their keys here are the only way to
// them among these tables. A new row must not reuse a key and modifier pair already listed.
const gui::AcceleratorRow kAccelerators[] = {
    {kAccelCtrl, 'A', kCmdSearchAllIncludes},
    {kAccelCtrl, 'B', kCmdBuild},
    {kAccelCtrl, 'D', kCmdExecuteDebugger},
    {kAccelCtrl, 'E', kCmdEditFile},
    {kAccelCtrl, 'N', kCmdAddNewFile},
    {kAccelCtrl, 'O', kCmdOpenProject},
    {kAccelCtrl, 'R', kCmdRebuild},
    {kAccelCtrl, 'S', kCmdSaveProject},
    {kAccelCtrl | kAccelShift | kAccelAlt, 'T', kCmdEveryChipBuild},
    {kAccelCtrl, 'V', kCmdPaste},
    {kAccelCtrl, gui::kKeyDelete, kCmdRemoveFile},
    {kAccelPlain, gui::kKeyF1 + 4, kCmdExecuteDebugger},
    {kAccelPlain, gui::kKeyF1 + 5, kCmdNextPane},
    {kAccelShift, gui::kKeyF1 + 5, kCmdPrevPane},
    {kAccelPlain, gui::kKeyF1 + 6, kCmdBuild},
    {kAccelShift, gui::kKeyReturn, kCmdEditFile},
    {kAccelCtrl, 'X', kCmdCut},
};

// Rows with id 0 and null texts divide the buttons into groups; no real command has the id 0, so
// the two kinds of row cannot be confused. Code that walks the table must test the id before it
// uses the texts. The first text has a single form for both languages, while the longer one comes
// in English and Japanese.
const gui::ToolRow kTools[] = {
    {kCmdOpenProject, "Open", "Open Project", "プロジェクトを開く"},
    {kCmdSaveProject, "Save", "Save Project", "プロジェクトの保存"},
    {0, nullptr, nullptr, nullptr},
    {kCmdEditFile, "Edit", "Edit File", "ファイルの編集"},
    {kCmdAddNewFile, "Add", "Add New File", "新規ファイルの追加"},
    {0, nullptr, nullptr, nullptr},
    {kCmdForDebug, "Debug", "For debug", "デバッグ用"},
    {kCmdForRelease, "Release", "For release", "リリース用"},
    {0, nullptr, nullptr, nullptr},
    {kCmdBuild, "Build", "Build", "ビルド"},
    {kCmdStopBuild, "Stop", "Stop Build", "ビルドの中止"},
    {0, nullptr, nullptr, nullptr},
    {kCmdExecuteDebugger, "Debugger", "Execute Debugger", "デバッガの実行"},
    {0, nullptr, nullptr, nullptr},
    {kCmdHelpTopics, "Help", "Help Topics", "ヘルプトピック"},
};

// Every id here has a row in kJapanese too, and a new string needs one in both. FormatText fills
// places strictly from left to right, so a translation must keep the order of the arguments: in
// kStrUnknownChip the project's chip comes first, then the substitute. kStrDlgParameterHelp shows
// its percent signs literally and belongs with Text(); FormatText would shrink its "%%" to "%".
const gui::StringRow kEnglish[] = {
    {kStrSearch, "Search"},
    {kStrIgnoreCase, "Ignore Case"},
    {kStrSearchPrompt, "Enter the text to search in above box,\nand clock [Search] button."},
    {kStrBuildOutput, "Build Output"},
    {kStrEditorPath, "External Editor Path"},
    {kStrAddNewSource, "Add New Source File"},
    {kStrAddExisting, "Add Existing File"},
    {kStrAddNewInclude, "Add New Include File"},
    {kStrOpenToAddInclude, "Source file will be opened.\nAdd #include statement in source."},
    {kStrSelectCrd, "Select CRD File"},
    {kStrSelectCfg, "Select CFG File"},
    {kStrSelectOpt, "Select OPT File"},
    {kStrSpecifyInclude, "Specify include file"},
    {kStrCreatedSkeleton, "Create the following files as the skelton."},
    {kStrReplaceSkeleton, "This file is already exist.\nReplace this with the skeleton?"},
    {kStrExplorerWillStart,
     "Explorer will start.\nDrag and drop source files and OPT/CRD file into project window."},
    {kStrBuildBeforeDebug, "Source file was modified.\nDo you want to build project before debug?"},
    {kStrFailCreateFolder, "Fail to create directory."},
    {kStrAlreadyRegistered, "The file is already registered in this project."},
    {kStrFailCreateFile, "Fail to create file"},
    {kStrGeneratedByConfigurator,
     "You can't edit this file,\nbecause it will be created by configurator."},
    {kStrBadFileName,
     "Invalid file name.\nIDE can handle only file name without quotes, backslashes or control "
     "characters."},
    {kStrDuplicateSourceName, "Fail to add source, because the file name is duplicate."},
    {kStrBadFileType,
     "Invalid file type.\nUse file extention as c,cpp,S,h,inc,o,a,opt,crd or cfg."},
    {kStrNoSourceFile, "No source file is defined."},
    {kStrNoOptFile, "OPT file is not defined."},
    {kStrNoCrdFile, "CRD file is not defined."},
    {kStrNoCfgFile, "CFG file is not defined."},
    {kStrFailOpenDocument, "Failed to open document."},
    {kStrFailSaveDocument, "Failed to save document."},
    {kStrUnstorableText,
     "A name or option holds a quote or a line break, which the project file cannot store."},
    {kStrUnknownChip,
     "The chip \"%s\" of this project is not in the chip database.\nThe project is opened for the "
     "chip \"%s\" instead; choose its chip in Properties of Project before building."},
    {kStrRestOfProjectOpened,
     "The rest of the project is opened; saving it writes the project without what was lost."},
    {kStrCutInSourceBlock, "The project file ends inside a source block: the entry of %s is lost."},
    {kStrFileNotNamed, "a file not yet named"},
    {kStrCutInQuotedValue,
     "The project file ends inside a quoted value: its last line \"%s\" may be cut short."},
    {kStrFailOpenManual, "Fail to open \"%s\".\nPlease check the existence of"},
    {kStrNoManualViewer, "No viewer could be started for the manual %s."},
    {kStrFailStartExplorer, "Fail to start Explorer!"},
    {kStrFailStart, "Fail to start"},
    {kStrNoTerminal,
     "No terminal program (x-terminal-emulator, $TERMINAL or xterm) can be started."},
    {kStrSaveChanges, "Save changes to %s?"},
    {kStrCreateProcessFail, "CreateProcess Fail"},
    {kStrFailStartEditor, "Fail to start External Editor!"},
    {kStrFailStartLoader, "Fail to start ZEM Program Loader!"},
    {kStrBatchNameRefused, "The batch file's name cannot be passed to the debugger:"},
    {kStrFailCreate, "Fail to create"},
    {kStrZpdScriptError, "ZPD Script Error\n    File : %s\n    Line : %d"},
    {kStrBuildToolNotStarted, "Create Process Fail"},
    {kStrHelpName, "IdeQntsE"},
    {kStrFontFace, "Liberation Mono"},
    {kStrProjectSuffix, " Project"},
    {kStrSourceFiles, "Source Files"},
    {kStrConfigFiles, "Configuration Files"},
    {kStrSearchComplete, "    ======== Complete ========"},
    {kStrCompleteOk, "    ===== %s complete without error ====="},
    {kStrCompleteError, "    ===== %s complete with error ====="},
    {kStrAborted, "    ===== %s is aborted ====="},
    {kStrBuildTitle, "Build"},
    {kStrCompileTitle, "Compile"},
    {kStrStopTaken,
     "Stop Build %d of 10: the build stops when its next tool starts; the 10th press ends it at "
     "once."},
    {kStrManualsFile, "Manuals_e.htm"},
    {kStrAppTitle, "IDE for Qentra"},
    {kStrUntitled, "Untitled"},
    {kStrRecentGone,
     "The project file is not there any more.\nIt is taken off the list of recent projects."},
    {kStrHeadersStale,
     "The chip headers of the tool folder do not match the chip database and cannot be "
     "written.\nThe IDE goes on with the headers as they are; builds for chips they lack fail."},
    {kStrDlgNewProject, "Create New Project"},
    {kStrDlgProjectProperties, "Properties of Project"},
    {kStrDlgProjectName, "Project Name"},
    {kStrDlgProjectFolder, "Project Folder"},
    {kStrDlgBrowse, "Browse..."},
    {kStrDlgChip, "Chip"},
    {kStrDlgPackage, "Package"},
    {kStrDlgCustomerCode, "Customer Code"},
    {kStrDlgInitialFiles, "Initial source files"},
    {kStrDlgKindBlank, "Creating blank project"},
    {kStrDlgKindExplorer, "Taking in the existing file with Explorer"},
    {kStrDlgKindAsm, "Creating skeleton for assembler"},
    {kStrDlgKindC, "Creating skeleton for C"},
    {kStrDlgKindMixed, "Creating skeleton for C and assembler"},
    {kStrDlgOptions, "Options"},
    {kStrDlgDebug, "Debug"},
    {kStrDlgRelease, "Release"},
    {kStrDlgPtr32, "32bit Pointer"},
    {kStrDlgGenSis, "Generate Shared Interrupt Stub Automatically"},
    {kStrDlgSourceProperties, "Source File Properties"},
    {kStrDlgUseProjectOption, "Use the compile option of project"},
    {kStrDlgUseOwnOption, "Use the following compile option"},
    {kStrDlgIncludeProperties, "Include File Properties"},
    {kStrDlgEditorConfig, "External Editor Configuration"},
    {kStrDlgFileOnly, "Specifies only file name as the paramater"},
    {kStrDlgFileAndLine, "Specifies file name and line number with thefollowing format"},
    {kStrDlgParameterHelp,
     "Paramater Format    %F - File Name    %L - Line Number    %% - % itself"},
    {kStrDlgUseExternal, "Use the external editor usually"},
    {kStrDlgEditorPrograms, "Programs"},
    {kStrDlgDebuggerConfig, "Debugger Configuration"},
    {kStrDlgDebuggerOption, "Debugger Option"},
    {kStrDlgEmulation, "Emulation Mode"},
    {kStrDlgRamRandom, "Fill RAM with random data at reset"},
    {kStrDlgNoCheck, "Do not check the debugger already started"},
    {kStrOpen, "Open"},
};

// The rows follow the order of kEnglish, which makes the two easy to compare. Not all of them are
// prose: kStrHelpName and kStrManualsFile name a different resource for each language, so they
// must match what is installed and not be translated freely.
const gui::StringRow kJapanese[] = {
    {kStrSearch, "検索"},
    {kStrIgnoreCase, "大文字小文字を区別しない"},
    {kStrSearchPrompt, "上のボックスに検索する文字列を入力し、\n[検索] ボタンを押してください。"},
    {kStrBuildOutput, "ビルド出力"},
    {kStrEditorPath, "外部エディタのパス"},
    {kStrAddNewSource, "新規ソースファイルの追加"},
    {kStrAddExisting, "既存ファイルの追加"},
    {kStrAddNewInclude, "新規インクルードファイルの追加"},
    {kStrOpenToAddInclude, "ソースファイルを開きます。\nソースに #include 文を追加してください。"},
    {kStrSelectCrd, "CRDファイルの選択"},
    {kStrSelectCfg, "CFGファイルの選択"},
    {kStrSelectOpt, "OPTファイルの選択"},
    {kStrSpecifyInclude, "インクルードファイルの指定"},
    {kStrCreatedSkeleton, "次のファイルをスケルトンとして作成しました。"},
    {kStrReplaceSkeleton, "このファイルは既に存在します。\nスケルトンで置き換えますか?"},
    {kStrExplorerWillStart,
     "フォルダを開きます。\nソースファイルと OPT/CRD "
     "ファイルをプロジェクトウィンドウへドラッグしてください。"},
    {kStrBuildBeforeDebug, "ソースファイルが変更されています。\nデバッグの前にビルドしますか?"},
    {kStrFailCreateFolder, "ディレクトリを作成できません。"},
    {kStrAlreadyRegistered, "このファイルは既にプロジェクトに登録されています。"},
    {kStrFailCreateFile, "ファイルを作成できません"},
    {kStrGeneratedByConfigurator,
     "このファイルはコンフィギュレータが作成するため、\n編集できません。"},
    {kStrBadFileName,
     "ファイル名が無効です。\nIDE "
     "は引用符、バックスラッシュ、制御文字を含まないファイル名だけを扱えます。"},
    {kStrDuplicateSourceName, "ファイル名が重複しているため、ソースを追加できません。"},
    {kStrBadFileType,
     "ファイルの種類が無効です。\n拡張子は c,cpp,S,h,inc,o,a,opt,crd,cfg "
     "のいずれかにしてください。"},
    {kStrNoSourceFile, "ソースファイルが定義されていません。"},
    {kStrNoOptFile, "OPT ファイルが定義されていません。"},
    {kStrNoCrdFile, "CRD ファイルが定義されていません。"},
    {kStrNoCfgFile, "CFG ファイルが定義されていません。"},
    {kStrFailOpenDocument, "ドキュメントを開けません。"},
    {kStrFailSaveDocument, "ドキュメントを保存できません。"},
    {kStrUnstorableText,
     "名前またはオプションに引用符か改行が含まれており、プロジェクトファイルに保存できません。"},
    {kStrUnknownChip,
     "このプロジェクトのチップ \"%s\" はチップデータベースにありません。\nプロジェクトはチップ "
     "\"%s\" で開きます。ビルドの前にプロジェクトのプロパティでチップを選んでください。"},
    {kStrRestOfProjectOpened,
     "プロジェクトの残りを開きました。保存すると、失われた部分のないプロジェクトが書き込まれます"
     "。"},
    {kStrCutInSourceBlock,
     "プロジェクトファイルがソースブロックの途中で終わっています: %s の項目は失われました。"},
    {kStrFileNotNamed, "名前のまだないファイル"},
    {kStrCutInQuotedValue,
     "プロジェクトファイルが引用符で囲まれた値の途中で終わっています: 最後の行 \"%s\" "
     "は途中で切れている可能性があります。"},
    {kStrFailOpenManual, "\"%s\" を開けません。\n次のファイルがあるか確認してください"},
    {kStrNoManualViewer, "マニュアル %s を表示するプログラムを起動できません。"},
    {kStrFailStartExplorer, "フォルダを開くプログラムを起動できません!"},
    {kStrFailStart, "起動できません"},
    {kStrNoTerminal, "端末プログラム (x-terminal-emulator、$TERMINAL、xterm) を起動できません。"},
    {kStrSaveChanges, "%s への変更を保存しますか?"},
    {kStrCreateProcessFail, "プロセスを起動できません"},
    {kStrFailStartEditor, "外部エディタを起動できません!"},
    {kStrFailStartLoader, "ZEM プログラムローダを起動できません!"},
    {kStrBatchNameRefused, "バッチファイルの名前をデバッガに渡せません:"},
    {kStrFailCreate, "作成できません"},
    {kStrZpdScriptError, "ZPD スクリプトエラー\n    File : %s\n    Line : %d"},
    {kStrBuildToolNotStarted, "プロセスを起動できません"},
    {kStrHelpName, "IdeQntsJ"},
    {kStrFontFace, "Liberation Mono"},
    {kStrProjectSuffix, " プロジェクト"},
    {kStrSourceFiles, "ソースファイル"},
    {kStrConfigFiles, "構成ファイル"},
    {kStrSearchComplete, "    ======== 完了 ========"},
    {kStrCompleteOk, "    ===== %s はエラーなしで完了しました ====="},
    {kStrCompleteError, "    ===== %s はエラーで終了しました ====="},
    {kStrAborted, "    ===== %s は中止されました ====="},
    {kStrBuildTitle, "ビルド"},
    {kStrCompileTitle, "コンパイル"},
    {kStrStopTaken,
     "ビルドの中止 %d/10: 次のツールの起動で停止します。10 回目で直ちに終了します。"},
    {kStrManualsFile, "Manuals_j.htm"},
    {kStrAppTitle, "IDE for Qentra"},
    {kStrUntitled, "無題"},
    {kStrRecentGone,
     "プロジェクトファイルがありません。\n最近使ったプロジェクトの一覧から削除します。"},
    {kStrHeadersStale,
     "ツールフォルダのチップヘッダがチップデータベースと一致せず、書き込めません。\n"
     "IDEはそのままのヘッダで続けます。ヘッダにないチップのビルドは失敗します。"},
    {kStrDlgNewProject, "新規プロジェクトの作成"},
    {kStrDlgProjectProperties, "プロジェクトのプロパティ"},
    {kStrDlgProjectName, "プロジェクト名"},
    {kStrDlgProjectFolder, "プロジェクトフォルダ"},
    {kStrDlgBrowse, "参照..."},
    {kStrDlgChip, "チップ"},
    {kStrDlgPackage, "パッケージ"},
    {kStrDlgCustomerCode, "カスタマコード"},
    {kStrDlgInitialFiles, "初期ソースファイル"},
    {kStrDlgKindBlank, "空のプロジェクトを作成"},
    {kStrDlgKindExplorer, "既存のファイルをフォルダから取り込む"},
    {kStrDlgKindAsm, "アセンブラのスケルトンを作成"},
    {kStrDlgKindC, "C のスケルトンを作成"},
    {kStrDlgKindMixed, "C とアセンブラのスケルトンを作成"},
    {kStrDlgOptions, "オプション"},
    {kStrDlgDebug, "デバッグ"},
    {kStrDlgRelease, "リリース"},
    {kStrDlgPtr32, "32ビットポインタ"},
    {kStrDlgGenSis, "共有割り込みスタブを自動生成する"},
    {kStrDlgSourceProperties, "ソースファイルのプロパティ"},
    {kStrDlgUseProjectOption, "プロジェクトのコンパイルオプションを使う"},
    {kStrDlgUseOwnOption, "次のコンパイルオプションを使う"},
    {kStrDlgIncludeProperties, "インクルードファイルのプロパティ"},
    {kStrDlgEditorConfig, "外部エディタの設定"},
    {kStrDlgFileOnly, "パラメータにファイル名だけを指定する"},
    {kStrDlgFileAndLine, "次の書式でファイル名と行番号を指定する"},
    {kStrDlgParameterHelp, "パラメータ書式    %F - ファイル名    %L - 行番号    %% - % そのもの"},
    {kStrDlgUseExternal, "通常は外部エディタを使う"},
    {kStrDlgEditorPrograms, "プログラム"},
    {kStrDlgDebuggerConfig, "デバッガの設定"},
    {kStrDlgDebuggerOption, "デバッガオプション"},
    {kStrDlgEmulation, "エミュレーションモード"},
    {kStrDlgRamRandom, "リセット時に RAM を乱数で埋める"},
    {kStrDlgNoCheck, "起動済みのデバッガを確認しない"},
    {kStrOpen, "開く"},
};

}  // namespace

// The array converts to a span that takes its length from the array type, so rows can be added or
// removed without updating a count.
std::span<const gui::MenuRow> MainMenu() { return kMainMenu; }

// Maps the kind of tree item to its rows by name. The digits in the array names are not the enum
// values: kRoot has the value 1 but uses kContext0, because kNone comes first. Indexing by the
// enum would therefore give the wrong menu.
std::span<const gui::MenuRow> ContextMenuRows(ContextMenu menu) {
  // There is no default label, so compilers that check switches over enums can warn when a new
  // ContextMenu value has no case.
  switch (menu) {
    case ContextMenu::kRoot: return kContext0;
    case ContextMenu::kSourceFolder: return kContext1;
    case ContextMenu::kSource: return kContext2;
    case ContextMenu::kInclude: return kContext3;
    case ContextMenu::kConfigFolder: return kContext4;
    case ContextMenu::kOption: return kContext5;
    case ContextMenu::kCrd: return kContext6;
    case ContextMenu::kCfg: return kContext7;
    case ContextMenu::kObject: return kContext8;
    // An item without a menu leaves the switch and gets the empty span below.
    case ContextMenu::kNone: break;
  }
  // An empty span means there is no menu to show; callers should test for it before they open a
  // popup.
  return {};
}

std::span<const gui::AcceleratorRow> Accelerators() { return kAccelerators; }
std::span<const gui::ToolRow> ToolBar() { return kTools; }

const gui::StringTable& Strings() {
  // Built on the first call and kept for the rest of the run; C++ guarantees that this happens
  // once even if threads race to it. The order of the arguments matters: English first, Japanese
  // second.
  static const gui::StringTable table(kEnglish, kJapanese);
  return table;
}

// Asks for the language on each call, so a switch of language shows in the next text fetched,
// while strings already returned keep the old one. The result is a copy that the caller owns.
std::string Text(int id) { return std::string(Strings().Text(id, gui::CurrentLanguage())); }

// Makes one pass over the text and copies it byte by byte, replacing places as it meets them. "%s"
// and "%d" are treated alike, so numbers must be passed as text already: kStrStopTaken with {"3"}
// gives "Stop Build 3 of 10: ..." in English. The arguments are only viewed, and must stay alive
// until the call returns.
std::string FormatText(int id, std::initializer_list<std::string_view> args) {
  const std::string format = Text(id);
  std::string out;
  // Points at the first argument not yet used and moves on by one for each place filled.
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // The bound check keeps the look at the following character inside the string; a "%" at the
    // very end is copied as it stands. Byte-wise scanning does not harm Japanese text in UTF-8,
    // where no byte of a multibyte character equals "%".
    if (format[i] == '%' && i + 1 < format.size()) {
      const char c = format[i + 1];
      if (c == '%') {
        out += '%';
        // Steps over the second "%"; the loop's own increment passes the first. Otherwise the
        // second sign could pair with what follows, and "%%s" would use up an argument instead of
        // giving "%s".
        ++i;
        continue;
      }
      if (c == 's' || c == 'd') {
        // With too few arguments the place becomes empty, and surplus arguments are ignored;
        // neither is reported. The argument goes straight to the output and is not scanned again,
        // so a file named "a%s" appears unchanged and takes no further argument.
        if (next != args.end()) out += *next++;
        ++i;
        continue;
      }
    }
    // Reached by ordinary characters and by a "%" before any other letter. "%F" thus survives
    // whole: the "%" is copied now and the "F" on the next pass. Widths such as "%02d" are not
    // understood and would be copied too.
    out += format[i];
  }
  return out;
}

}  // namespace ide
