// The updater's channel to real adapters: the driver's request blocks
// carried out over libusb (usb_requests.h), the devices being those whose
// vendor and product IDs are in the updater's table, named by their sysfs
// names ("1-2.3") in bus and port order. The name request answers that
// sysfs name, and the status requests go to the shared status store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "firmware/channel/status_store.h"
#include "firmware/updater/dev_drv.h"
#include "usbif/usb_ids.h"

struct libusb_context;

namespace fwusb {

// The updater's devices: compiled-in placeholders until the real IDs are
// known, replaced by "Flashor.ids" in `folder` when that file has rows.
std::vector<usbif::UsbId> DefaultUpdaterIds();
inline constexpr char kUpdaterIdsFile[] = "Flashor.ids";
std::vector<usbif::UsbId> LoadUpdaterIds(const std::string& folder);

class LibusbChannel : public fwdrv::DriverChannel {
 public:
  LibusbChannel(std::vector<usbif::UsbId> ids, std::string status_folder);
  ~LibusbChannel() override;
  LibusbChannel(const LibusbChannel&) = delete;
  LibusbChannel& operator=(const LibusbChannel&) = delete;

  bool ok() const { return context_ != nullptr; }
  std::vector<std::string> ListInterfaces(size_t max) override;
  std::unique_ptr<fwdrv::DriverHandle> Open(const std::string& path) override;

 private:
  std::vector<usbif::UsbId> ids_;
  StatusStore store_;
  libusb_context* context_ = nullptr;
};

}  // namespace fwusb
