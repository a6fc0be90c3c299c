// The keys of a .ZQD chip block and the terms of its drive lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "panel/db/panel_chip.h"

namespace paneldb {

// Applies one key line (tokens upper-cased, the key first) to the working
// record; false makes the line bad. Values before a bad one on a DIGIT,
// SEGMENT or RAMSWAP line stay; a bad drive line adds nothing.
bool ParsePanelKey(CChipDB& chip, const std::vector<std::string>& tokens);

// Reads one drive-line token into `term`, its address adjusted by the
// record's SFR mapping and nine-bit mode; false when no form matches.
bool ParseDriveTerm(const CChipDB& chip, std::string_view token, DriveTerm& term);

// Matches `text` against a scan format of literal bytes, "%x" (hexadecimal,
// an optional sign and "0x") and "%d" (decimal, an optional sign), as the
// C library's scanf does: blanks before a number are skipped, text after
// the format is ignored. Returns the number of values converted; values
// keep their low 32 bits.
int ScanValues(std::string_view text, std::string_view format, int32_t* values, int capacity);

}  // namespace paneldb
