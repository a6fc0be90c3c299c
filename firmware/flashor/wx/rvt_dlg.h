// The updater's dialog on the toolkit: the tree with its pictures, the
// legend, the instruction and status texts, the progress bar and buttons,
// the 100 ms timer, device changes from udev, the window endpoint other
// updaters find it by, and the take-over of a running one.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <map>
#include <memory>
#include <vector>

#include "firmware/flashor/rvt_dlg_model.h"
#include "firmware/flashor/udev_monitor.h"
#include "gui/wx_event_loop.h"
#include "platform/desktop.h"
#include "platform/process.h"

class wxTreeCtrl;
class wxTreeEvent;
class wxGauge;
class wxStaticText;
class wxTextCtrl;
class wxTreeItemId;

namespace flashor {

inline constexpr char kWindowClass[] = "KiwanFuWindowClassName";
// Asks a running updater for its window's position (x in the high half).
inline constexpr char kPositionMessage[] = "FlashorWindowPosition";
inline constexpr uint32_t kWmQuit = 0x0012;

struct DialogParts {
  CFuiData* config = nullptr;
  CUsbTree* tree = nullptr;
  fwdrv::CDevDrvList* devices = nullptr;
  CUpdate* update = nullptr;
  bool installer = false;         // the driver installer is beside the program
  std::string installer_path;
};

class CRvtDlg : public wxDialog, public DialogView {
 public:
  CRvtDlg(const DialogParts& parts, platform::Desktop& desktop, gui::WxEventLoop& loop);
  ~CRvtDlg() override;

  void OnInitDialog();
  // A status message of the update engine, on the dialog's thread.
  void OnStatusNotify(int phase, int64_t value) { model_.StatusNotify(phase, value); }

  // DialogView
  void ShowTree(const std::vector<TreeItem>& items, int first_visible, int selected) override;
  void SetImage(int item, int image) override;
  int FirstVisible() const override;
  void ScrollTo(int first_visible) override;
  void Select(int item) override;
  void SetStatusText(const std::string& text) override;
  void SetProgress(int percent) override;
  void Beep() override;
  void ShowMessage(const std::string& text) override;
  void Quit() override;
  // Reports an installer that ended with a failure.
  void CheckInstaller();
  bool StartProgram(const std::vector<std::string>& argv) override;

 private:
  void BuildControls();
  void TakeOverRunningWindow();
  int64_t OnWindowMessage(const platform::WindowMessage& message);
  void OnTreeActivated(wxTreeEvent& event);
  void OnClose(wxCloseEvent& event);

  DialogParts parts_;
  platform::Desktop& desktop_;
  gui::WxEventLoop& loop_;
  CRvtDlgModel model_;
  wxTreeCtrl* tree_ = nullptr;
  wxSize first_size_;  // the content's size fitted into the work area
  wxTextCtrl* instruction_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxGauge* progress_ = nullptr;
  wxTimer timer_;
  std::vector<wxTreeItemId> ids_;  // by item index
  UdevMonitor monitor_;
  platform::EventLoop::WatchId monitor_watch_ = 0;
  platform::WindowHandle running_ = 0;  // an updater that ran before this one
  uint32_t position_message_ = 0;
  std::unique_ptr<platform::WindowEndpoint> endpoint_;
  std::vector<std::unique_ptr<platform::Process>> helpers_;
  // The driver installer while it runs: its exit code tells whether it worked.
  std::unique_ptr<platform::Process> installer_;
};

}  // namespace flashor
