// The standard output of a console tool. A report that never arrived is a
// failed run: the tools check it before they exit, so `tool > file` on a
// full disk or /dev/full does not end with 0 and nothing written.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes `text` to standard output at once (flushed); false when it did not
// arrive, with the reason kept for the calls below.
bool WriteStandardOutput(std::string_view text);

// Flushes standard output. Empty when everything written to it so far
// through stdio (std::cout included) has arrived, else the reason.
std::string StandardOutputError();

// Flushes standard output and closes its descriptor, as the last step of a
// tool's main; the same result. Nothing may be written to standard output
// afterwards.
std::string CloseStandardOutput();

// "ERROR : Fail to write standard output (<reason>)\n".
std::string LostOutputLine(const std::string& reason);

// The end of a console tool's main: closes standard output and returns
// `code`; when the output was lost, prints LostOutputLine on standard error
// and returns `failure_code` in place of a 0 (an earlier failure keeps its
// own code).
int FinishStandardOutput(int code, int failure_code);

}  // namespace platform
