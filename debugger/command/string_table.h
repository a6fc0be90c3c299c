// The debugger's string table: message texts and report formats by number.
// The rows are data (string_table_en.cpp); a second language adds a table
// with the same numbers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

struct StringTableRow {
  int id;
  const char* text;
};

// The English rows and the Japanese rows (the same numbers), each sorted by
// number.
std::span<const StringTableRow> EnglishStringTable();
std::span<const StringTableRow> JapaneseStringTable();

// The text of string `id` in the program's language (the English one where
// the Japanese table lacks it); empty when the table has none.
std::string_view LoadStringText(int id);

// Fills a table format ("%d" and "%s" places, "%%") from the arguments in
// order. Formats come from data, so they are never handed to printf: a place
// without an argument stays empty, and a number for "%s" (or a text for "%d")
// is written as it is.
using MessageArg = std::variant<int64_t, std::string_view>;
std::string FormatMessageText(std::string_view format, std::initializer_list<MessageArg> args);

// String numbers used by the command language.
enum CommandStringId : int {
  kStrExitQuestion = 21003,  // "Exit ZEM Debugger"
  kStrExitWithFlashBreaks = 21004,
  kStrExitCaption = 21005,        // "Confirmation"
  kStrErrorTitle = 21006,         // "ERROR"
  kStrReportFormat = 21007,       // report without a parameter
  kStrReportFormatParam = 21008,  // report with a parameter
  kStrInvalidCommand = 21050,
  kStrInvalidParameter = 21051,
  kStrMissingParameter = 21052,
  kStrFileReadError = 21053,
  kStrFileWriteError = 21054,
  kStrInvalidWhileRunning = 21055,
  kStrInvalidWhileStopped = 21056,
  kStrCodeFormat = 21500,        // "Code:%d\n\n%s"
  kStrCodeFormatDetail = 21501,  // "Code:%d\n\n%s\n    %s"
  kStrFlashEraseNotice = 21556,
  kStrTargetInitFailed = 21560,  // diagnostic bit n of the adapter: this + n
  kStrRomNotLoaded = 21750,
  kStrIdleStatus = 57345,  // the status bar's idle text
};
