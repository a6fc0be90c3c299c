/*
 * Builds udev rules from the suite's USB IDs and installs them. InstallRules gathers the IDs
 * through SuiteUsbIds, turns them into text with RulesText, writes the file and then runs udevadm
 * twice. The order matters: udev must find the new file when it reloads, and must have reloaded
 * before the trigger replays the device events. The first failure ends the run with a message, and
 * a rules file already written stays in place when udevadm fails.
 */
#include "firmware/drivalo/udev_rules.h"

#include <unistd.h>

#include <algorithm>

#include "firmware/channel/libusb_channel.h"
#include "firmware/drivalo/drivalo_options.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/strformat.h"
#include "platform/write_failure.h"

namespace drivalo {

namespace {

// Some of these texts serve as printf formats, so both languages must take the same conversions in
// the same order.
const char* Say(bool japanese, const char* english, const char* japanese_text) {
  return japanese ? japanese_text : english;
}

// Runs udevadm with `args`; false when it cannot start or fails.
bool Udevadm(const std::vector<std::string>& args, std::string* why) {
  platform::ProcessOptions options;
  options.argv = {"udevadm"};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  // The child reads from the null device, so it cannot take input from the caller's terminal.
  options.in = platform::StreamMode::kNull;
  platform::Process process;
  std::string error;
  if (!process.Start(options, &error)) {
    *why = error;
    return false;
  }
  const std::optional<int> code = process.Wait();
  // An empty optional also compares unequal to 0, so a process without an exit code counts as
  // failed and is reported as -1.
  if (code != 0) {
    *why = platform::StrPrintf("exit code %d", code.value_or(-1));
    return false;
  }
  return true;
}

}  // namespace

std::vector<usbif::UsbId> SuiteUsbIds(const std::string& tool_folder) {
  std::vector<usbif::UsbId> ids = usbif::LoadUsbIds(usbif::Generation::kFirst, tool_folder);
  for (const auto& more : {usbif::LoadUsbIds(usbif::Generation::kSecond, tool_folder),
                           fwusb::LoadUpdaterIds(tool_folder)}) {
    for (const usbif::UsbId& id : more) {
      // IDs from the later lists join only when not yet present, so the first generation's order
      // leads the result.
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
  }
  return ids;
}

std::string RulesText(const std::vector<usbif::UsbId>& ids) {
  std::string text =
      "# The Qentra tool suite's USB adapters and flash updater devices: access for the\n"
      "# user at the seat. Written by Drivalo; a new run replaces this file.\n";
  for (const usbif::UsbId& id : ids) {
    // udev compares these values as text with four lower-case hex digits from sysfs: 0x4d8 has to
    // appear as "04d8".
    platform::StrAppendf(text,
                         "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"%04x\", ATTR{idProduct}==\"%04x\", "
                         "TAG+=\"uaccess\"\n",
                         id.vendor, id.product);
  }
  return text;
}

int InstallRules(const InstallRequest& request, std::string* message) {
  const bool ja = request.japanese;
  // Another rules folder skips the root check and depends on ordinary write permission.
  if (request.rules_folder == kSystemRulesFolder && geteuid() != 0) {
    *message = Say(ja,
                   "Installing the device rules needs root.\n"
                   "Run Drivalo with sudo or pkexec.\n",
                   "デバイスのルールのインストールには root 権限が必要です。\n"
                   "sudo または pkexec で Drivalo を実行してください。\n");
    return kExitFailure;
  }
  const std::string path = request.rules_folder + "/" + kRulesFileName;
  std::string error;
  if (!platform::AtomicWriteFile(path, RulesText(SuiteUsbIds(request.tool_folder)), &error)) {
    // One line for one failure: the path and why.
    *message = platform::StrPrintf(Say(ja, "Cannot write %s (%s)\n", "%s を書き込めません (%s)\n"),
                                   path.c_str(), platform::WriteFailureReason(error).c_str());
    return kExitFailure;
  }
  // Reloading affects only later events; the replayed "add" events bring the rules to devices
  // already plugged in.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"control", "--reload"},
        std::vector<std::string>{"trigger", "--subsystem-match=usb", "--action=add"}}) {
    if (!Udevadm(args, &error)) {
      *message = platform::StrPrintf(
          Say(ja, "udevadm %s failed (%s)\n", "udevadm %s が失敗しました (%s)\n"),
          args[0].c_str(), error.c_str());
      return kExitFailure;
    }
  }
  // In quiet mode a success leaves the caller's message as it was.
  if (!request.quiet)
    *message = Say(ja, "The device rules are installed.\n", "デバイスのルールをインストールしました。\n");
  return 0;
}

}  // namespace drivalo
