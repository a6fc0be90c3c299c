/*
 * Joins the USB tree with the updater's device list and runs the dialog on the result. RebuildTree
 * matches entries to devices, marks those with a configuration entry by status bits, shows the
 * tree and, in the automatic modes, queues updates. The device's status word is the state shared
 * with the update engine: QueueAll and RefreshIcons read it back, while items_ keeps just the
 * image last shown. Item indexes are the same in items_ and in the view, so the tree must be shown
 * before any image is changed.
 */
#include "firmware/flashor/rvt_dlg_model.h"

#include <algorithm>

#include "firmware/flashor/flashor_strings.h"

namespace flashor {

namespace {

constexpr uint32_t Bit(int n) { return 1u << n; }

// It is constexpr because StatusNotify uses it in case labels.
constexpr int ResultPhase(int result) { return static_cast<int>(kPhaseResultBase) + result; }

// How far above the item of interest the first visible item lies.
constexpr int kContextRows = 5;

}  // namespace

std::string CRvtDlgModel::StartText() const {
  return Text(config_.mode == CFuiData::kManual ? kStrDoubleClick : kStrConnect);
}

void CRvtDlgModel::InitDialog() {
  view_.SetStatusText(StartText());
  view_.SetProgress(0);
  RebuildTree();
}

void CRvtDlgModel::OnTimer() {
  // Zero means idle. DeviceChanged sets 2, the next tick leaves 1 and the one after rebuilds, so
  // the rebuild comes 100 to 200 ms after the last change.
  if (countdown_ > 0 && --countdown_ == 0) RebuildTree();
}

// A driver that serves each function names it by its interface ("1-2:1.0");
// the libusb channel reaches the whole device and names it "1-2", so each of
// a composite device's functions leads to that one device.
fwdrv::CDevDrvItem* CRvtDlgModel::Match(const std::string& driver_key,
                                        const std::string& device_key) const {
  if (driver_key.empty()) return nullptr;
  fwdrv::CDevDrvItem* device = devices_.FindByKey(driver_key);
  // The entry's own key is tried first, so a function the driver serves itself wins over the whole
  // device.
  if (!device && !device_key.empty() && device_key != driver_key)
    device = devices_.FindByKey(device_key);
  return device;
}

fwdrv::CDevDrvItem* CRvtDlgModel::DeviceOf(const TreeItem& item) const {
  // The device is looked up again by key each time, so no pointer into the list is kept across an
  // enumeration.
  return item.device_path.empty() ? nullptr : Match(item.driver_key, item.device_key);
}

void CRvtDlgModel::RebuildTree() {
  ++rebuilds_;
  // The device list has to be fresh before the loop below, because Match searches it.
  devices_.Enumerate(false);
  tree_.Build();
  items_.clear();
  for (const UsbTreeEntry& entry : tree_.entries()) {
    // The image starts as the entry type and changes only for devices with a configuration entry.
    // One item is made for each entry in the same order, which keeps the copied parent indexes
    // valid.
    TreeItem item{entry.parent,     entry.type,       entry.type, entry.text,
                  entry.driver_key, entry.device_key, {}};
    fwdrv::CDevDrvItem* device =
        entry.type == kEntryDevice ? Match(entry.driver_key, entry.device_key) : nullptr;
    if (device) {
      // The path is kept even without a configuration entry; such a device is served but not
      // marked as a target.
      item.device_path = device->path();
      const fwdrv::DevInfoBlock& info = device->info();
      if (CFuiFirm* firm = config_.FindEntry(info.DeviceName(), info.FirmwareId(), info.Key())) {
        item.text = firm->display_text;
        device->Open();
        device->SetStatusBit(fwdrv::kBitTarget);
        item.image = kImageToUpdate;
        if (firm->latest) {
          device->SetStatusBit(fwdrv::kBitLatest);
          item.image = kImageLatest;
        }
        device->Close();
      }
    }
    items_.push_back(std::move(item));
  }
  auto find = [&](int image) {
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](const TreeItem& i) { return i.image == image; });
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
  };
  // A device that needs an update is selected before one that is already current; -1 selects
  // nothing.
  int target = find(kImageToUpdate);
  if (target < 0) target = find(kImageLatest);
  // Target 8 puts row 3 at the top; target 2, or none, starts at row 0.
  view_.ShowTree(items_, std::max(0, target - kContextRows), target);
  if (config_.mode == CFuiData::kAuto) QueueAll(false);
  if (config_.mode == CFuiData::kAll) QueueAll(true);
  RefreshIcons();
}

void CRvtDlgModel::QueueAll(bool with_latest) {
  for (size_t i = 0; i < devices_.Count(); ++i) {
    fwdrv::CDevDrvItem* device = devices_.GetItem(i);
    if (!device->valid() || !device->Open()) continue;
    uint32_t word = 0;
    const bool ok = device->ReadStatusWord(&word);
    device->Close();
    // The finished bit keeps a later rebuild from queueing the same device again. A double-click
    // does not look at these bits, so it can repeat an update.
    if (ok && !(word & Bit(fwdrv::kBitForeign)) && (word & Bit(fwdrv::kBitTarget)) &&
        (with_latest || !(word & Bit(fwdrv::kBitLatest))) &&
        !(word & (Bit(fwdrv::kBitQueued) | Bit(fwdrv::kBitRunning) | Bit(fwdrv::kBitFinished))))
      update_.QueueDevice(device->path());
  }
}

void CRvtDlgModel::RefreshIcons() {
  for (size_t i = 0; i < items_.size(); ++i) {
    TreeItem& item = items_[i];
    fwdrv::CDevDrvItem* device = item.type == kEntryDevice ? DeviceOf(item) : nullptr;
    if (!device || !device->Open()) continue;
    uint32_t word = 0;
    const bool ok = device->ReadStatusWord(&word);
    device->Close();
    if (!ok || !(word & Bit(fwdrv::kBitTarget))) continue;
    int image = kImageToUpdate;
    // The order sets the priority: a device queued again after an update shows as queued although
    // its finished bit may still be set.
    if (word & Bit(fwdrv::kBitRunning)) {
      image = kImageUpdating;
      const int wanted = std::max(0, static_cast<int>(i) - kContextRows);
      // The view follows the running item but tolerates three rows of drift. For item 10 the
      // wanted top row is 5, so rows 2 to 8 stay and row 1 or 9 scrolls.
      if (std::abs(view_.FirstVisible() - wanted) > 3) view_.ScrollTo(wanted);
      view_.Select(static_cast<int>(i));
    } else if (word & Bit(fwdrv::kBitQueued)) {
      image = kImageQueued;
    } else if (word & Bit(fwdrv::kBitFinished)) {
      image = (word & Bit(fwdrv::kBitFailed)) ? kImageFailed : kImageUpdated;
    } else if (word & Bit(fwdrv::kBitLatest)) {
      image = kImageLatest;
    }
    // Only real changes reach the view, as this runs on every status message.
    if (image != item.image) {
      item.image = image;
      view_.SetImage(static_cast<int>(i), image);
    }
  }
}

void CRvtDlgModel::Queue(const TreeItem& item) {
  if (DeviceOf(item)) update_.QueueDevice(item.device_path);
}

void CRvtDlgModel::DoubleClick(int index) {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return;
  const TreeItem& item = items_[static_cast<size_t>(index)];
  if (item.type == kEntryDevice && DeviceOf(item)) {
    Queue(item);
  } else if (item.type == kEntryComposite) {
    // Functions of one device on the libusb channel share it: queued once.
    std::vector<std::string> queued;
    for (size_t i = static_cast<size_t>(index) + 1; i < items_.size(); ++i) {
      const TreeItem& function = items_[i];
      // Only direct children count. An empty path is remembered too, but Queue ignores items
      // without a device.
      if (function.parent != index ||
          std::find(queued.begin(), queued.end(), function.device_path) != queued.end())
        continue;
      Queue(function);
      queued.push_back(function.device_path);
    }
  } else if (item.type == kEntryDevice) {
    // A device the updater does not serve: the first helper whose name
    // begins its text, with the device's key as its argument.
    for (size_t h = 0; h < config_.helper_names.size(); ++h) {
      // Searching backwards from position 0 makes this a prefix test. Names and paths are parallel
      // lists, and the first match ends the search even if its program cannot start.
      if (item.text.rfind(config_.helper_names[h], 0) == 0) {
        if (!view_.StartProgram({config_.helper_paths[h], item.driver_key})) view_.Beep();
        break;
      }
    }
  }
  RefreshIcons();
}

void CRvtDlgModel::StatusNotify(int phase, int64_t value) {
  // Repeated messages of one phase only move the progress bar and refresh icons, so the beep, the
  // message box and the exit happen once per phase change.
  if (phase != last_phase_) {
    last_phase_ = phase;
    switch (phase) {
      case kPhaseWriting:
        view_.SetStatusText(Text(kStrWriting));
        break;
      case kPhaseVerifying:
        view_.SetStatusText(Text(kStrVerifying));
        break;
      case kPhaseReading:
        view_.SetStatusText(Text(kStrReading));
        break;
      case ResultPhase(kUpdateOk):
        view_.SetStatusText(Text(kStrUpdateDone));
        view_.Beep();
        // With a success, the value counts the devices still waiting, so the program leaves only
        // after the last one.
        if (config_.auto_exit && value == 0) view_.Quit();
        break;
      case ResultPhase(kUpdateWriteError):
      case ResultPhase(kUpdateVerifyError):
      case ResultPhase(kUpdateReadError):
      case ResultPhase(kUpdateReloadError): {
        // The position is the result code, so this table must follow the numbering of the update
        // results.
        static constexpr int kTexts[] = {0, kStrWriteError, kStrVerifyError, kStrReadError, 0,
                                         kStrReloadError};
        const std::string text = Text(kTexts[phase - ResultPhase(0)]);
        view_.SetStatusText(text);
        view_.ShowMessage(text);
        break;
      }
      case ResultPhase(kUpdateCancelled):
        view_.SetStatusText(Text(kStrCancelled));
        break;
      case 0:
        view_.SetStatusText(StartText());
        break;
      default:
        break;
    }
  }
  RefreshIcons();
  // The value is not a percentage in every phase, hence the clamp: a count of 150 would show as
  // 100.
  view_.SetProgress(static_cast<int>(std::clamp<int64_t>(value, 0, 100)));
}

}  // namespace flashor
