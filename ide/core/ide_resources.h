// The IDE's command ids, string ids and resource tables (menus, context
// menus, accelerators, tool bar, strings) in English and Japanese.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "gui/resource_tables.h"
#include "gui/string_tables.h"

namespace ide {

// Commands (the ids other programs and the batch modes post).
enum CommandId : int {
  kCmdNewProject = 40001,
  kCmdOpenProject = 40002,
  kCmdSaveProject = 40003,
  kCmdProjectProperties = 40004,
  kCmdAddNewFile = 40101,
  kCmdAddExistingFile = 40102,
  kCmdAddNewInclude = 40103,
  kCmdRemoveFile = 40104,
  kCmdSearchInclude = 40105,
  kCmdSearchAllIncludes = 40106,
  kCmdChangeOpt = 40107,
  kCmdChangeCrd = 40108,
  kCmdChangeCfg = 40109,
  kCmdEditFile = 40110,
  kCmdEditExternal = 40111,
  kCmdFileProperties = 40112,
  kCmdExplorer = 40113,
  kCmdForDebug = 40201,
  kCmdForRelease = 40202,
  kCmdBuild = 40203,
  kCmdRebuild = 40204,
  kCmdStopBuild = 40205,
  kCmdCompile = 40206,
  kCmdExecuteDebugger = 40301,
  kCmdDebugHex = 40302,
  kCmdEditBatch = 40303,
  kCmdPanelEmulator = 40304,
  kCmdEditorConfig = 40401,
  kCmdDebuggerConfig = 40402,
  kCmdToolTextEditor = 40501,
  kCmdToolOptEditor = 40502,
  kCmdToolGlfEditor = 40503,
  kCmdToolDosPrompt = 40504,
  kCmdToolDebugger = 40505,
  kCmdToolPanel = 40506,
  kCmdManuals = 40600,
  kCmdLinkForward = 41001,
  kCmdLinkBackward = 41002,
  kCmdEveryChipBuild = 41011,
  kCmdDebugUpToDate = 42001,
  kCmdDebugOutOfDate = 42002,
  kCmdHexUpToDate = 42003,
  kCmdHexOutOfDate = 42004,
  kCmdRebuildAllAndQuit = 42005,
  kCmdRebuildReleaseAndQuit = 42006,
  kCmdPasteSearchText = 49001,
  kCmdRecentFile1 = 57616,  // the recent projects on the File menu, four ids from here
  kCmdCopy = 57634,
  kCmdCut = 57635,
  kCmdPaste = 57637,
  kCmdAppExit = 57665,
  kCmdHelpTopics = 57667,
  kCmdAbout = 57664,
  kCmdNextPane = 57680,
  kCmdPrevPane = 57681,
  kCmdSearch = 901,
};

enum StringId : int {
  kStrSearch = 5001,
  kStrIgnoreCase = 5002,
  kStrSearchPrompt = 5003,
  kStrBuildOutput = 5011,
  kStrEditorPath = 5021,
  kStrAddNewSource = 5022,
  kStrAddExisting = 5023,
  kStrAddNewInclude = 5024,
  kStrOpenToAddInclude = 5025,
  kStrSelectCrd = 5026,
  kStrSelectCfg = 5027,
  kStrSelectOpt = 5028,
  kStrSpecifyInclude = 5029,
  kStrCreatedSkeleton = 5101,
  kStrReplaceSkeleton = 5102,
  kStrExplorerWillStart = 5103,
  kStrBuildBeforeDebug = 5105,
  kStrFailCreateFolder = 5201,
  kStrAlreadyRegistered = 5203,
  kStrFailCreateFile = 5205,
  kStrGeneratedByConfigurator = 5213,
  // The user messages of the project, the commands and the programs the IDE
  // starts; what follows them ("\n" and a path or a reason) is added where
  // they are shown.
  kStrBadFileName = 5301,
  kStrDuplicateSourceName = 5302,
  kStrBadFileType = 5303,
  kStrNoSourceFile = 5304,
  kStrNoOptFile = 5305,
  kStrNoCrdFile = 5306,
  kStrNoCfgFile = 5307,
  kStrFailOpenDocument = 5308,
  kStrFailSaveDocument = 5309,
  kStrUnstorableText = 5310,
  kStrUnknownChip = 5311,  // %s the project's chip, %s the chip it opens for
  kStrRestOfProjectOpened = 5312,
  kStrCutInSourceBlock = 5313,  // %s the entry's file, quoted, or kStrFileNotNamed
  kStrFileNotNamed = 5314,
  kStrCutInQuotedValue = 5315,  // %s the last line
  kStrFailOpenManual = 5320,    // %s the manual's name
  kStrNoManualViewer = 5321,    // %s the manual's file
  kStrFailStartExplorer = 5322,
  kStrFailStart = 5323,
  kStrNoTerminal = 5324,
  kStrSaveChanges = 5325,  // %s the project's name
  kStrCreateProcessFail = 5326,
  kStrFailStartEditor = 5327,
  kStrFailStartLoader = 5328,
  kStrBatchNameRefused = 5329,
  kStrFailCreate = 5330,
  kStrZpdScriptError = 5331,  // %s the file, %d the line
  kStrBuildToolNotStarted = 5332,
  kStrHelpName = 6001,
  kStrFontFace = 6002,
  kStrProjectSuffix = 6101,
  kStrSourceFiles = 6102,
  kStrConfigFiles = 6103,
  kStrSearchComplete = 6201,
  kStrCompleteOk = 6301,
  kStrCompleteError = 6302,
  kStrAborted = 6303,
  kStrBuildTitle = 6304,
  kStrCompileTitle = 6305,
  kStrStopTaken = 6306,  // %d: the presses of this build
  kStrManualsFile = 6400,
  kStrAppTitle = 7001,
  kStrUntitled = 7002,
  kStrRecentGone = 7003,
  kStrHeadersStale = 7004,
  // The dialogs' titles and control texts.
  kStrDlgNewProject = 7101,
  kStrDlgProjectProperties = 7102,
  kStrDlgProjectName = 7103,
  kStrDlgProjectFolder = 7104,
  kStrDlgBrowse = 7105,
  kStrDlgChip = 7106,
  kStrDlgPackage = 7107,
  kStrDlgCustomerCode = 7108,
  kStrDlgInitialFiles = 7109,
  kStrDlgKindBlank = 7110,  // the five kinds follow in order
  kStrDlgKindExplorer = 7111,
  kStrDlgKindAsm = 7112,
  kStrDlgKindC = 7113,
  kStrDlgKindMixed = 7114,
  kStrDlgOptions = 7115,
  kStrDlgDebug = 7116,
  kStrDlgRelease = 7117,
  kStrDlgPtr32 = 7118,
  kStrDlgGenSis = 7119,
  kStrDlgSourceProperties = 7130,
  kStrDlgUseProjectOption = 7131,
  kStrDlgUseOwnOption = 7132,
  kStrDlgIncludeProperties = 7140,
  kStrDlgEditorConfig = 7150,
  kStrDlgFileOnly = 7151,
  kStrDlgFileAndLine = 7152,
  kStrDlgParameterHelp = 7153,
  kStrDlgUseExternal = 7154,
  kStrDlgEditorPrograms = 7155,
  kStrDlgDebuggerConfig = 7160,
  kStrDlgDebuggerOption = 7161,
  kStrDlgEmulation = 7162,
  kStrDlgRamRandom = 7163,
  kStrDlgNoCheck = 7164,
  kStrOpen = 61440,
};

// Context menus of the project tree, by the item's kind.
enum class ContextMenu { kNone, kRoot, kSourceFolder, kSource, kInclude, kConfigFolder, kOption,
                         kCrd, kCfg, kObject };

std::span<const gui::MenuRow> MainMenu();
std::span<const gui::MenuRow> ContextMenuRows(ContextMenu menu);
std::span<const gui::AcceleratorRow> Accelerators();
std::span<const gui::ToolRow> ToolBar();
const gui::StringTable& Strings();
std::string Text(int id);
// The text of `id` with its "%s" and "%d" places filled by `args` in order
// ("%%" is a percent sign); the arguments are never read as formats.
std::string FormatText(int id, std::initializer_list<std::string_view> args);

}  // namespace ide
