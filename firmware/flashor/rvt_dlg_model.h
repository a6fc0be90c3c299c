// The updater dialog's behaviour without the toolkit: the tree items with
// their images, the device-change countdown on the 100 ms timer, queueing
// by double-click and in the automatic modes, the status texts and the
// engine's status messages. The window shows what the model says through
// `DialogView`; everything runs on the dialog's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/flashor/usb_tree.h"
#include "firmware/updater/dev_drv.h"
#include "firmware/updater/fui_data.h"
#include "firmware/updater/update.h"

namespace flashor {

// Images of the updater's own devices, after the entry types.
enum DeviceImage {
  kImageLatest = 11,
  kImageToUpdate = 12,
  kImageQueued = 13,
  kImageUpdating = 14,
  kImageUpdated = 15,
  kImageFailed = 16,
};

struct TreeItem {
  int parent = -1;
  int type = kEntryComputer;
  int image = kEntryComputer;
  std::string text;
  std::string driver_key;
  std::string device_key;   // the sysfs device of the entry (UsbTreeEntry)
  std::string device_path;  // the updater's device behind the entry; empty when none
};

class DialogView {
 public:
  virtual ~DialogView() = default;
  // The whole tree afresh, expanded, with the first visible and the selected item.
  virtual void ShowTree(const std::vector<TreeItem>& items, int first_visible, int selected) = 0;
  virtual void SetImage(int item, int image) = 0;
  virtual int FirstVisible() const = 0;
  virtual void ScrollTo(int first_visible) = 0;
  virtual void Select(int item) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetProgress(int percent) = 0;
  virtual void Beep() = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void Quit() = 0;
  // Starts a helper program; false when it cannot be started.
  virtual bool StartProgram(const std::vector<std::string>& argv) = 0;
};

class CRvtDlgModel {
 public:
  CRvtDlgModel(CFuiData& config, CUsbTree& tree, fwdrv::CDevDrvList& devices, CUpdate& update,
               DialogView& view)
      : config_(config), tree_(tree), devices_(devices), update_(update), view_(view) {}

  // The status text at start and the first tree.
  void InitDialog();
  std::string StartText() const;

  // A device arrived, went or changed: the tree is rebuilt two ticks later,
  // so a burst of changes causes one rebuild after its last change.
  void DeviceChanged() { countdown_ = 2; }
  void OnTimer();

  void RebuildTree();
  void QueueAll(bool with_latest);
  void RefreshIcons();
  void DoubleClick(int item);
  void StatusNotify(int phase, int64_t value);
  void Cancel() { update_.Cancel(); }

  const std::vector<TreeItem>& items() const { return items_; }
  int rebuilds() const { return rebuilds_; }

 private:
  fwdrv::CDevDrvItem* Match(const std::string& driver_key, const std::string& device_key) const;
  fwdrv::CDevDrvItem* DeviceOf(const TreeItem& item) const;
  void Queue(const TreeItem& item);

  CFuiData& config_;
  CUsbTree& tree_;
  fwdrv::CDevDrvList& devices_;
  CUpdate& update_;
  DialogView& view_;
  std::vector<TreeItem> items_;
  int countdown_ = 0;
  int rebuilds_ = 0;
  int last_phase_ = 0;
};

}  // namespace flashor
