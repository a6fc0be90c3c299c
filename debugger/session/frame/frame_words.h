// The frame words of the debugger's own family (KD, WINdow, CUT/COPY/PASTE,
// FONT, TOOL, STATUS, ERROR, MENUUI, FINDTEXT) over the frame logic. Every
// part but the application and the guide's table may be missing: without
// windows or bars (the console front end) the words about them are taken
// and change nothing, and the others work as they do with a frame.
#pragma once

#include <string>
#include <string_view>

#include "debugger/families/frame_words.h"

class CMainFrame;
class CPfkGuide;
class CWindowManager;
class CZemApp;
class IClipboard;
class IMainFrameHost;
class IMdiHost;

namespace platform {
class Desktop;
}

struct FrameParts {
  CPfkGuide* guide = nullptr;         // required
  CWindowManager* windows = nullptr;  // no windows when null
  CMainFrame* frame = nullptr;
  IMainFrameHost* frame_host = nullptr;
  IMdiHost* mdi = nullptr;
  IClipboard* clipboard = nullptr;
  // Other programs' windows (FINDTEXT's hand-over to the IDE).
  platform::Desktop* desktop = nullptr;
};

class CFrameWords : public IFrameWords {
 public:
  CFrameWords(CZemApp& app, FrameParts parts);

  int Execute(FrameWord word, CDialogCommand& command) override;
  void SaveViews(CProfile& profile) override;
  void SaveLayout(CProfile& profile) override;
  void RestoreLayout(CProfile& profile) override;
  void CloseAllWindows() override;

  // How long FINDTEXT lets the clipboard settle before the IDE reads it.
  static constexpr int kFindTextSettleMs = 100;

 private:
  int Window(CDialogCommand& command);
  // The WINdow sub-words that size the frame or arrange the windows.
  void Arrange(std::string_view word);
  int Clipboard(FrameWord word);
  int Font(CDialogCommand& command);
  int Bars(FrameWord word, CDialogCommand& command);
  int Status(CDialogCommand& command);
  int Error(CDialogCommand& command);
  int MenuUi(CDialogCommand& command);
  int FindText(CDialogCommand& command);

  CZemApp& m_app;
  FrameParts m_parts;
};
