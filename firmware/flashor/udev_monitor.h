// Device changes of the USB subsystem from udev: a descriptor the dialog's
// event loop watches, and a drain that reads every change waiting on it.
#pragma once

struct udev;
struct udev_monitor;

namespace flashor {

class UdevMonitor {
 public:
  UdevMonitor();
  ~UdevMonitor();
  UdevMonitor(const UdevMonitor&) = delete;
  UdevMonitor& operator=(const UdevMonitor&) = delete;

  bool ok() const { return monitor_ != nullptr; }
  // Readable while changes wait; -1 when there is no monitor.
  int fd() const;
  // Reads every change that waits; how many there were.
  int Drain();

 private:
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};

}  // namespace flashor
