#include "usbif/trace.h"

#include <cstdarg>

#include "platform/debug_out.h"
#include "platform/strformat.h"

namespace usbif {

void Trace(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string line = platform::StrVPrintf(fmt, args);
  va_end(args);
  platform::OutputDebugLine(line);
}

}  // namespace usbif
