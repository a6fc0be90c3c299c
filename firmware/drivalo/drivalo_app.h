// The driver installer Drivalo: one instance at a time, its options and
// language, the installer it carries written to a private temporary folder
// and run there, and that folder removed again on every path.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace drivalo {

// Settings beside the program ("Drivalo.ini", section [Drivalo]).
inline constexpr char kSettingsSection[] = "Drivalo";
inline constexpr char kRulesFolderKey[] = "RULES_FOLDER";
// The carried installer's name in the temporary folder.
inline constexpr char kInstallerName[] = "install-rules";

struct DrivaloRun {
  std::string program_path;             // this program's own file
  std::vector<std::string> args;        // after the program name
  std::span<const uint8_t> installer;   // the carried installer's bytes
  // Shows a message to the user in a window (an error or a report, with the
  // program's name as caption); false when there is no display to show it.
  std::function<bool(const std::string& text, bool error)> show_window;
};

// Runs the installer as the command line asks; the process exit code.
// Messages go to the debug output (standard error) and, where a display
// is there, to a window; the installer's own report to a window, or else to
// standard output (success) or standard error (failure).
int RunDrivalo(const DrivaloRun& run);

}  // namespace drivalo
