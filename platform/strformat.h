// printf-style formatting into std::string, for the system's message formats.
#pragma once

#include <cstdarg>
#include <string>

namespace platform {

std::string StrPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string StrVPrintf(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));
// Appends to `out`; the usual way to build a line piece by piece.
void StrAppendf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

}  // namespace platform
