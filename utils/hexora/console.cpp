/*
 * Turns printf-style calls into finished text and passes it to the virtual Out and Err, so a new
 * destination overrides just those two; StdConsole sends them to the process's streams.
 */
#include "utils/hexora/console.h"

#include <cstdarg>
#include <cstdio>

#include "platform/strformat.h"

namespace hexora {

void Console::Outf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Out(platform::StrVPrintf(fmt, args));
  va_end(args);
}

void Console::Errf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Err(platform::StrVPrintf(fmt, args));
  va_end(args);
}

void Console::Trace(const char* fmt, ...) {
  // With tracing off only the formatting is skipped; the caller has already evaluated the
  // arguments.
  if (!tracing) return;
  va_list args;
  va_start(args, fmt);
  Out(platform::StrVPrintf(fmt, args));
  va_end(args);
}

void StdConsole::Out(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void StdConsole::Err(std::string_view text) {
  // Keep the order of the two streams on a shared terminal or pipe.
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace hexora
