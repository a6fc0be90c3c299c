// Command errors reported by string-table number: to the console, to an
// error box or to both as the error mode says, or into the capture text in
// capture mode. A report ends every running batch file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// format and code are string numbers; text1 and text2 fill the format's third
// and fourth places (the command word and the parameter for 21007/21008).
// modal: a modal box instead of a modeless one. keepBatches: the batch files
// go on and no beep sounds. consoleAndDialog: the USER mode shows the box too.
void ReportCommandError(int format, int code, const std::string& text1, const std::string& text2,
                        int modal, int keepBatches, int consoleAndDialog);

// The most of the command word or the parameter a report shows; a longer
// one is cut there and ends in "...".
inline constexpr size_t kLongestReportedText = 4095;

// A line longer than kLongestCommandLine, which is not run: said on the
// console with its start, counted as a reported error, and, as at any line
// that fails, every batch file ends.
void RefuseLongLine(std::string_view start);

// Asks before a program load erases the whole flash ROM: 1 on OK, else 0.
int ConfirmFlashErase();
