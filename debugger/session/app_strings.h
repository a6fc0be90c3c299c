// The application object's own texts by string number: the banner and the
// help file's base name. Numbers the command language's table holds are
// read from there.
#pragma once

#include <string>
#include <string_view>

enum AppStringId : int {
  kStrBannerTitle = 21101,
  kStrBannerVersion = 21102,
  kStrBannerTargetId = 21103,  // "    Target-ID : %s\n"
  kStrBannerCfgFile = 21104,   // "    Cfg. File : %s\n"
  kStrHelpBaseName = 21105,    // "EQorQnt"
  kStrProfileKept = 21106,     // "Settings file %s could not be read (%s); it was kept as %s\n"
  kStrSettingsFolder = 21107,  // "Settings folder %s cannot be made: %s\n"
  kStrSettingsLocked = 21108,  // "Settings folder %s stayed locked by another program; ..."
  kStrDriverNotUnderstood = 21109,  // "DRIVER=%s names no adapter ...: the simulator is used\n"
  kStrIniUnusable = 21110,     // "The INI file is not used (%s); the defaults apply\n"
  kStrSettingsShared = 21111,  // "Another debugger uses the settings folder %s: ..."
  kStrSettingsForeign = 21112,  // "Settings folder %s is not this user's own (%s): ..."
  kStrSettingsUnwritable = 21113,  // "Settings folder %s cannot be written (%s): ..."
};

// The banner's fixed line between the two identification lines.
inline constexpr const char* kBannerFixedLine = "  ------------------------------------------------\n";

std::string_view AppStringText(int id);

// The program's identification as the banner shows it: its title line and
// its version line, each ending in "\n"; the About box shows the same.
std::string IdentificationText();
