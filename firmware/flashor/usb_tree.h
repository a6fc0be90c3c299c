// The computer's USB topology as the updater's tree shows it, walked from
// sysfs (/sys/bus/usb/devices, or a fixture tree in tests): each root hub
// under its host controller, the hubs' ports in order (an empty port is an
// entry of its own), hubs behind hubs, and devices with their functions.
// A device's driver key is its sysfs name ("1-2.3"), a function's that of
// its interface ("1-2.3:1.0"). A channel that reaches whole devices (libusb)
// names them by the device part alone, so every entry also carries that.
#pragma once

#include <string>
#include <vector>

namespace flashor {

enum UsbEntryType {
  kEntryComputer = 0,
  kEntryController = 1,
  kEntryHub = 2,
  kEntryNoDevice = 3,
  kEntryComposite = 4,  // a device with function children
  kEntryDevice = 10,    // a device or function with a driver key
};

struct UsbTreeEntry {
  int parent = -1;  // index of the parent entry; -1 for the top
  int type = kEntryComputer;
  std::string text;
  std::string driver_key;  // empty when none
  std::string device_key;  // the sysfs device the entry belongs to; empty when none
};

// The device part of a driver key: "1-2.3" for "1-2.3:1.0", the key itself
// for a device.
std::string DeviceKeyOf(const std::string& driver_key);

inline constexpr char kSysfsUsbDevices[] = "/sys/bus/usb/devices";

class CUsbTree {
 public:
  explicit CUsbTree(std::string root = kSysfsUsbDevices) : root_(std::move(root)) {}

  // Walks the topology afresh; texts come from the string table.
  void Build();
  const std::vector<UsbTreeEntry>& entries() const { return entries_; }
  const std::string& root() const { return root_; }

 private:
  int Add(int parent, int type, std::string text, std::string key = {});
  void AddHub(int parent, const std::string& name, const std::string& text, int depth);
  void AddDevice(int parent, const std::string& name, const std::string& text);
  std::string Attribute(const std::string& name, const char* attribute) const;

  std::string root_;
  std::vector<std::string> listing_;  // the root's names, sorted
  std::vector<UsbTreeEntry> entries_;
};

}  // namespace flashor
