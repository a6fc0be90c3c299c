/*
 * Drops a line below the threshold before any formatting is done; otherwise expands the printf
 * arguments and sends the text to debug output.
 */
#include "launcher/loader_trace.h"

#include <cstdarg>

#include "platform/debug_out.h"
#include "platform/strformat.h"

namespace launcher {

void LoaderTrace::operator()(int level, const char* format, ...) const {
  if (level < threshold_) return;
  va_list args;
  va_start(args, format);
  const std::string text = platform::StrVPrintf(format, args);
  va_end(args);
  platform::OutputDebugLine(text);
}

}  // namespace launcher
