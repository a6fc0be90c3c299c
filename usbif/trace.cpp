#include "usbif/trace.h"

#include <cstdarg>

#include "platform/debug_out.h"
#include "platform/strformat.h"

namespace usbif {

namespace {
constexpr int kLibraryTraceLevel = 1;
}  // namespace

void Trace(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string line = platform::StrVPrintf(fmt, args);
  va_end(args);
  platform::OutputDebugLineAt(kLibraryTraceLevel, line);
}

}  // namespace usbif
