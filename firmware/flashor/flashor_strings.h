// The updater dialog's string table, English and Japanese with the same
// numbers (the configuration file's messages are in fui_messages).
#pragma once

#include <string>

#include "gui/string_tables.h"

namespace flashor {

enum StringId {
  kStrDoubleClick = 10010,   // status text in manual mode
  kStrConnect = 10011,       // status text in auto and all modes
  kStrWriting = 10020,
  kStrVerifying = 10021,
  kStrReading = 10022,
  kStrUpdateDone = 10023,
  kStrWriteError = 10030,
  kStrVerifyError = 10031,
  kStrReadError = 10032,
  kStrReloadError = 10033,
  kStrCancelled = 10040,
  kStrMyComputer = 10100,
  kStrRootHub = 10101,
  kStrUnknownDevice = 10103,
  kStrNoDriver = 10104,
  kStrNoDevice = 10105,
  // Dialog texts: legend, group, buttons.
  kStrLegendUpdate = 304,
  kStrLegendUpdating = 306,
  kStrLegendSuccess = 307,
  kStrLegendFail = 308,
  kStrLegendLatest = 303,
  kStrLegendOther = 302,
  kStrGroupStatus = 20001,
  kStrCancelButton = 20002,
  kStrInstallDriver = 20003,
  kStrInstallFailed = 20004,  // the installer's exit code follows
};

const gui::StringTable& Strings();
// The text of `id` in the language the program shows.
std::string Text(int id);

}  // namespace flashor
