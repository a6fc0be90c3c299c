/*
 * Finds the application's texts by number, asking the command language's string table first and
 * falling back on the rows kept here. The identification text is joined from two such lookups, so
 * a string-table entry replaces the built-in wording there too.
 */
#include "debugger/session/app_strings.h"

#include "debugger/command/string_table.h"

namespace {

struct AppStringRow {
  int id;
  const char* text;
};

// The search compares ids row by row, so the order is free: 21111 stands after 21113. Texts with
// %s are formats, whose arguments must keep the number and order shown.
const AppStringRow kRows[] = {
    {kStrBannerTitle, "  QorQnt  Debugger for the Qentra core (TQ71 series)\n"},
    {kStrBannerVersion, "  Version 2.02\n"},
    {kStrBannerTargetId, "    Target-ID : %s\n"},
    {kStrBannerCfgFile, "    Cfg. File : %s\n"},
    {kStrHelpBaseName, "EQorQnt"},
    {kStrProfileKept, "Settings file %s could not be read (%s); it was kept as %s\n"},
    {kStrSettingsFolder, "Settings folder %s cannot be made: %s\n"},
    {kStrSettingsLocked,
     "Settings folder %s stayed locked by another program; the settings were written "
     "without waiting for it\n"},
    {kStrDriverNotUnderstood,
     "    DRIVER=%s names no adapter (a device number, a comma and the interface library): "
     "the simulator is used\n"},
    {kStrIniUnusable, "The INI file is not used (%s); the defaults apply\n"},
    {kStrSettingsForeign,
     "Settings folder %s is not this user's own (%s): the settings are read from it but not "
     "saved\n"},
    {kStrSettingsUnwritable,
     "Settings folder %s cannot be written (%s): the settings of this session are not saved\n"},
    {kStrSettingsShared,
     "Another debugger uses the settings folder %s: this one will not save its window layout\n"},
};

}  // namespace

std::string IdentificationText() {
  return std::string(AppStringText(kStrBannerTitle)) + std::string(AppStringText(kStrBannerVersion));
}

// An empty string-table text counts as not found; a number that neither table holds gives an empty
// view.
std::string_view AppStringText(int id) {
  std::string_view text = LoadStringText(id);
  if (!text.empty()) return text;
  for (const AppStringRow& row : kRows) {
    if (row.id == id) return row.text;
  }
  return {};
}
