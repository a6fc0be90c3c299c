// The texts of the library's error codes: string number = code / 10, in the
// user-interface language (Japanese when the locale asks for it, else
// English), converted to the ANSI code page.
#pragma once

#include <string>

#include "usbif/adapter_protocol.h"

namespace usbif {

// The string of this number, or nullptr when the generation has none.
const char* ErrorString(Generation generation, int string_number, bool japanese);
// The whole text BiGetErrorString gives: the string (at most 999 bytes) or
// "Unknown Error", then "\r      ( Error Code : %d )".
std::string ErrorText(Generation generation, int code);

}  // namespace usbif
