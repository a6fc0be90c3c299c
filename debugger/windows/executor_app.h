// The windows' application services over the debugger's own pieces: lines
// go to the one command executor, the clipboard item lives in a
// ClipboardBridge and drags go to the main frame's DragTracker. A front end
// supplies the start-up flag, the running flag and the font metrics.
#pragma once

#include <functional>

#include "debugger/windows/clipboard.h"
#include "debugger/windows/drag_tracker.h"
#include "debugger/windows/window_services.h"

namespace dbgwin {

class ExecutorWindowApp : public IWindowApp {
 public:
  explicit ExecutorWindowApp(ISystemClipboard& clipboard) : m_clipboard(clipboard) {}

  void ExecuteCommand(const std::string& line) override;
  bool StartupBusy() override { return m_startupBusy ? m_startupBusy() : false; }
  const FontMetrics& Metrics() override { return m_metrics; }
  bool TargetRunning() override { return m_targetRunning ? m_targetRunning() : false; }
  CDropData& ClipboardItem() override { return m_clipboard.Item(); }
  void CopyDropDataToClipboard(const CDropData& item) override {
    m_clipboard.CopyDropDataToClipboard(item);
  }
  void BeginDrag(const CDropData& item) override { m_drag.BeginDrag(item); }

  ClipboardBridge& Clipboard() { return m_clipboard; }
  DragTracker& Drag() { return m_drag; }

  FontMetrics m_metrics;
  std::function<bool()> m_startupBusy;
  std::function<bool()> m_targetRunning;  // reads the running flag under the target lock

 private:
  ClipboardBridge m_clipboard;
  DragTracker m_drag;
};

}  // namespace dbgwin
