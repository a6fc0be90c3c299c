// What the debugger windows need of the application and of the toolkit, as
// small interfaces: the wx front end implements them, tests fake them.
#pragma once

#include <cstdint>
#include <string>

namespace dbgwin {

class CDropData;

// The window font's cell and the system metrics the layout uses, in pixels.
struct FontMetrics {
  int32_t cellWidth = 8;
  int32_t cellHeight = 16;
  int32_t formLineHeight = 24;  // also the header height: cell height + 4 edges
  int32_t edgeX = 2, edgeY = 2;  // client-edge border
  int32_t vScrollWidth = 16, hScrollHeight = 16;
  int32_t dragX = 4, dragY = 4;  // the system's drag distance
};

// The application object as the windows see it.
class IWindowApp {
 public:
  virtual ~IWindowApp() = default;
  // One line for the command executor.
  virtual void ExecuteCommand(const std::string& line) = 0;
  // Set until the start-up script has finished: typed commands and context
  // menus are ignored meanwhile.
  virtual bool StartupBusy() = 0;
  virtual const FontMetrics& Metrics() = 0;
  // The target's running flag, read under the target I/O lock.
  virtual bool TargetRunning() = 0;
  // The application clipboard item.
  virtual CDropData& ClipboardItem() = 0;
  // Copies the item into the clipboard item, derives it and puts its text on
  // the system clipboard.
  virtual void CopyDropDataToClipboard(const CDropData& item) = 0;
  // Hands a drag item to the main frame, which tracks the mouse from here.
  virtual void BeginDrag(const CDropData& item) = 0;
  // Restarts the top-window raise countdown after a layout change.
  virtual void ResetRaiseCountdown() {}
};

// The system clipboard, text only, in UTF-8 (the toolkit's side of the
// boundary); the windows convert from and to the ANSI code page.
class ISystemClipboard {
 public:
  virtual ~ISystemClipboard() = default;
  // False when the clipboard cannot be opened; it then stays as it was.
  virtual bool SetText(const std::string& utf8) = 0;
  // False when it holds no text or cannot be opened.
  virtual bool GetText(std::string& utf8) = 0;
};

}  // namespace dbgwin
