// Command ids of the editor's menus, keys and tool bar.
#pragma once

namespace glyph {

enum GlfCommand : int {
  kCmdFileNew = 57600,
  kCmdFileOpen = 57601,
  kCmdFileClose = 57602,
  kCmdFileSave = 57603,
  kCmdFileSaveAs = 57604,
  kCmdPrintSetup = 57606,
  kCmdPrint = 57607,
  kCmdPrintPreview = 57609,
  kCmdAppExit = 57665,
  kCmdCopy = 57634,
  kCmdCut = 57635,
  kCmdPaste = 57637,
  kCmdUndo = 57643,
  kCmdRedo = 57644,
  kCmdFixedFontMessage = 32771,
  kCmdLeftColour = 33000,   // + n
  kCmdRightColour = 33020,  // + n
  kCmdDotSelectMode = 33100,
  kCmdCancelSelection = 33101,
  kCmdClear = 33110,
  kCmdSet = 33111,
  kCmdInvertColour = 33112,
  kCmdInvertVertically = 33113,
  kCmdInvertHorizontally = 33114,
  kCmdEditFixedFonts = 33120,
  kCmdSourceFirst = 33130,
  kCmdSourceLast = 33133,
  kCmdGrid = 33200,
  kCmdFontConfig = 33300,  // + n
  kCmdEditMode = 33400,    // + n
  kCmdMagnification = 33500,  // + 0..3
  kCmdChangePlacement = 33504,
  kCmdInitializeOrder = 33505,
  kCmdWindowCascade = 31004,
  kCmdWindowTile = 31005,
  kCmdNextPane = 31015,
  kCmdPreviousPane = 31016,
  kCmdAbout = 57664,
};

// The toolkit takes menu ids below 32767: commands are offset into that range.
constexpr int ToWxId(int command) { return command - 30000; }
constexpr int FromWxId(int id) { return id + 30000; }

}  // namespace glyph
