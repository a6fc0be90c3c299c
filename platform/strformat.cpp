/*
 * Formats printf-style text into std::string; the three public functions share one helper that
 * tries a stack buffer first and grows the string only for longer text.
 */
#include "platform/strformat.h"

#include <cstdio>

namespace platform {

namespace {

void AppendV(std::string& out, const char* fmt, va_list args) {
  char small[256];
  va_list copy;
  // vsnprintf uses up the list it reads, so the first pass gets a copy and `args` stays fresh for
  // the second.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
    return;
  }
  size_t old = out.size();
  // One byte extra for the terminating NUL, cut off again below.
  out.resize(old + static_cast<size_t>(n) + 1);
  std::vsnprintf(out.data() + old, static_cast<size_t>(n) + 1, fmt, args);
  out.resize(old + static_cast<size_t>(n));
}

}  // namespace

std::string StrVPrintf(const char* fmt, va_list args) {
  std::string out;
  AppendV(out, fmt, args);
  return out;
}

std::string StrPrintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = StrVPrintf(fmt, args);
  va_end(args);
  return out;
}

void StrAppendf(std::string& out, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  AppendV(out, fmt, args);
  va_end(args);
}

}  // namespace platform
