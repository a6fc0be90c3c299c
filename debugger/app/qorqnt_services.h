// What the debugger windows ask of the running QorQnt application
// (IDebugServices): the event broadcast over the application's view list
// (posted to every view but the sender and delivered before the next idle
// call), sent queries, the status bar, the beep, the held Ctrl key and the
// abort key, closing a form's frame after its message, and the watch windows'
// view of the loaded program.
#pragma once

#include <functional>
#include <memory>

#include "debugger/windows/debug_services.h"
#include "debugger/windows/program_drop_services.h"
#include "debugger/windows/program_watch_services.h"

class CZemApp;
class CViewBas;

namespace qorqnt {

class QorQntServices : public dbgwin::IDebugServices {
 public:
  // `app` answers the application object (null before start-up and after
  // exit); `closeFrame` closes the frame showing a view, after the current
  // message.
  void SetHooks(std::function<CZemApp*()> app, std::function<void(::CViewBas*)> closeFrame);

  void PostNotify(int code, intptr_t lParam, const void* sender) override;
  void SendNotify(int code, intptr_t lParam) override;
  void StatusText(const std::string& text) override;
  void Beep() override;
  bool ControlKeyDown() override;
  bool CheckAbortKey() override;
  void CloseFrame(const void* view) override;

  // The windows' context: the target I/O object and the loaded program.
  dbgwin::DebugContext Context();
  // The watch windows' program services, made once.
  dbgwin::IWatchProgram& WatchProgram();
  dbgwin::ICWatchProgram& CWatchProgram();
  // Drag and clipboard items derive their target bytes, symbols and C
  // variables from the running application (once there is a target).
  void InstallDropServices();
  ~QorQntServices() override;

  // The application view a window model is (it or its pane sent the event).
  ::CViewBas* ViewOf(const void* sender);

 private:
  dbgwin::ProgramFacts Facts();

  std::function<CZemApp*()> m_app;
  std::function<void(::CViewBas*)> m_closeFrame;
  std::unique_ptr<dbgwin::ElfWatchProgram> m_watch;
  std::unique_ptr<dbgwin::PdCWatchProgram> m_cwatch;
  std::unique_ptr<dbgwin::ProgramDropServices> m_drop;
  // The program counter while the target is stopped; -1 while it runs.
  int32_t StoppedPc();
};

// The application's services object; the host sets its hooks at start-up.
QorQntServices& TheServices();

}  // namespace qorqnt
