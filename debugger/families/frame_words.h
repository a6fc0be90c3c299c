// The words of the debugger's own family that act on the main frame, its
// windows, bars and the clipboard (KD, WINdow, CUT/COPY/PASTE, FONT, TOOL,
// STATUS, ERROR, MENUUI, FINDTEXT). COtherCommand keeps their order in the
// dispatch and hands the line over; the frame logic answers. Without it
// (no frame logic at all) these words are not taken.
#pragma once

class CDialogCommand;
class CProfile;

enum class FrameWord {
  kKd,
  kWindow,
  kCut,
  kCopy,
  kPaste,
  kFont,
  kTool,
  kTool1,
  kTool2,
  kTool3,
  kStatus,
  kError,
  kMenuUi,
  kFindText,
};

class IFrameWords {
 public:
  virtual ~IFrameWords() = default;
  // Nonzero when the word's form was taken.
  virtual int Execute(FrameWord word, CDialogCommand& command) = 0;

  // What the status files (SAVE, RELOAD) do to the windows.
  // Every open view writes its state, topmost first.
  virtual void SaveViews(CProfile& profile) = 0;
  // The window layout without the frame's placement.
  virtual void SaveLayout(CProfile& profile) = 0;
  virtual void RestoreLayout(CProfile& profile) = 0;
  virtual void CloseAllWindows() = 0;
};
