// Software adapters on emulated USB: a umockdev testbed that shows each
// model as a USB device in sysfs and /dev/bus/usb, and serves the usbfs
// requests libusb makes (claim, clear halt, submit, reap, discard) from the
// model. The process must run under umockdev's preload library
// (umockdev-wrapper), and the testbed must exist before libusb starts.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "usbif/model/adapter_model.h"
#include "usbif/model/updater_model.h"
#include "usbif/usb_ids.h"

namespace usbif_model {

class UmockdevAdapters {
 public:
  UmockdevAdapters();
  ~UmockdevAdapters();
  UmockdevAdapters(const UmockdevAdapters&) = delete;
  UmockdevAdapters& operator=(const UmockdevAdapters&) = delete;

  // True when the process runs under the preload library.
  static bool Available();

  // Shows `model` as device `device_number` on bus 1, port `device_number`.
  bool Add(AdapterModel& model, usbif::UsbId id, int device_number, std::string* error);
  // Shows an updater device the same way; its control transfers reach `model`.
  bool AddUpdater(UpdaterModel& model, usbif::UsbId id, int device_number, std::string* error);

  // Shows interface `interface_number` of device `device_number` bound to a
  // driver, named `text`; two or more make the device a composite one.
  bool AddFunction(int device_number, int interface_number, const std::string& text,
                   std::string* error);

  // Shows bus 1's root hub with `ports` ports in sysfs (no device node), for
  // programs that walk the topology. Add it before the devices.
  bool AddRootHub(int ports, std::string* error);

  // Sends a uevent ("add", "change", "remove") for device `device_number`.
  void Uevent(int device_number, const char* action);

  // The models are used from umockdev's thread; hold this while touching them.
  std::mutex& mutex();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace usbif_model
