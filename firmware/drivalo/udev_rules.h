// What the carried installer does: writes the udev rules that give the user
// at the seat access to the suite's USB devices (both adapter generations
// and the updater's devices), replacing the file atomically, then has udev
// reload its rules and apply them to the USB devices present.
#pragma once

#include <string>
#include <vector>

#include "usbif/usb_ids.h"

namespace drivalo {

inline constexpr char kSystemRulesFolder[] = "/etc/udev/rules.d";
// Before the seat rules (73-seat-late), which act on the uaccess tag.
inline constexpr char kRulesFileName[] = "60-qentra-adapters.rules";

// The ID tables in effect for the programs in `tool_folder`: each
// generation's and the updater's, from their ids files there or the
// defaults, without repeats.
std::vector<usbif::UsbId> SuiteUsbIds(const std::string& tool_folder);
std::string RulesText(const std::vector<usbif::UsbId>& ids);

struct InstallRequest {
  std::string tool_folder;                 // where the ids files are
  std::string rules_folder = kSystemRulesFolder;
  bool japanese = false;                   // the messages' language
  bool quiet = false;                      // no message on success
};

// Writes the rules and runs "udevadm control --reload" and "udevadm trigger
// --subsystem-match=usb --action=add" (udevadm from PATH). The system's
// rules folder needs root. 0 on success, else kExitFailure with `message`.
int InstallRules(const InstallRequest& request, std::string* message);

}  // namespace drivalo
