/*
 * Listens on udev's netlink socket for events of the USB subsystem. The constructor either leaves
 * a monitor that is receiving or drops it, so a non-null monitor_ means fd() can be watched and
 * Drain() can read.
 */
#include "firmware/flashor/udev_monitor.h"

#include <libudev.h>

namespace flashor {

UdevMonitor::UdevMonitor() {
  udev_ = udev_new();
  if (!udev_) return;
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  if (monitor_ && (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", nullptr) < 0 ||
                   udev_monitor_enable_receiving(monitor_) < 0)) {
    udev_monitor_unref(monitor_);
    monitor_ = nullptr;
  }
}

UdevMonitor::~UdevMonitor() {
  if (monitor_) udev_monitor_unref(monitor_);
  if (udev_) udev_unref(udev_);
}

int UdevMonitor::fd() const { return monitor_ ? udev_monitor_get_fd(monitor_) : -1; }

int UdevMonitor::Drain() {
  int n = 0;
  if (!monitor_) return 0;
  // The monitor's socket does not block, so this ends when nothing waits.
  while (udev_device* device = udev_monitor_receive_device(monitor_)) {
    // The received device is a reference the caller owns; only the count is kept.
    udev_device_unref(device);
    ++n;
  }
  return n;
}

}  // namespace flashor
