// Command ids of the editor's menus, keys, tool bar and palette window.
// They run past the toolkit's id range; gui::ToolkitId maps them.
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
  kCmdFileProperty = 32800,
  kCmdLoadColour = 32801,
  kCmdSaveColour = 32802,
  kCmdColourFromBitmap = 32803,
  kCmdViewToolbar = 59392,
  kCmdViewStatusBar = 59393,
  kCmdHelpTopics = 57667,
  kCmdAppExit = 57665,
  kCmdFileMru1 = 57616,  // + 0..3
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
  kCmdSetColour1 = 33510,  // + entry, 1 bit a pixel; 33520, 33530, 33540 for 2-4 bits
  kCmdWindowCascade = 31004,
  kCmdWindowTile = 31005,
  kCmdNextPane = 31015,
  kCmdPreviousPane = 31016,
  kCmdAbout = 57664,
};

// Set Color of palette entry `entry` at `bits` (1-4) bits a pixel.
constexpr int SetColourCommand(int bits, int entry) { return kCmdSetColour1 + 10 * (bits - 1) + entry; }
// The depth and entry of a Set Color command; false for other commands.
constexpr bool SplitSetColourCommand(int command, int& bits, int& entry) {
  for (bits = 1; bits <= 4; ++bits) {
    entry = command - SetColourCommand(bits, 0);
    if (entry >= 0 && entry < (1 << bits)) return true;
  }
  return false;
}

}  // namespace glyph
