// The readers of the numbers a user types as a variable's new value. They
// follow the C library's scanning rules: leading blanks are skipped, a
// number ends at the first character that cannot continue it (so "0F00h"
// reads as 0xF00), and nothing readable is a failure.
#pragma once

#include <cstdint>
#include <string_view>

// Hexadecimal with an optional sign and "0x" prefix; more than 64 bits of
// digits is a failure.
bool ScanHex(std::string_view text, uint64_t& value);
// Decimal with an optional sign; a "-" negates modulo 2^64 as unsigned
// conversion does.
bool ScanUnsigned(std::string_view text, uint64_t& value);
bool ScanSigned(std::string_view text, int64_t& value);
// A floating-point number in the C locale's form (also "inf" and "nan").
bool ScanDouble(std::string_view text, double& value);
