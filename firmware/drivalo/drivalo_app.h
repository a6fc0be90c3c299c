// The driver installer Drivalo: one instance at a time, its options and
// language, the installer it carries written to a private temporary folder
// and run there, and that folder removed again on every path.
#pragma once

#include <cstdint>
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
};

// Runs the installer as the command line asks; the process exit code.
// Messages go to the debug output (standard error).
int RunDrivalo(const DrivaloRun& run);

}  // namespace drivalo
