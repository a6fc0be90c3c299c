// The first and last passes of parsing a command line: `$` macro expansion
// and the split into tokens. Both take a double-byte character whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Replaces every "$x" by the value of macro x (batch arguments, window
// queries, folders, the program, the last value, the run state, ...).
std::string ExpandCommandMacros(std::string_view raw, int code_page);

// Cuts an expanded line into tokens: blanks (space, tab, CR, VT, FF, 0x1A)
// and "," separate, other control bytes stay in their token, ";" and a
// newline end the line, double quotes group (with \" for a quote inside
// them); trailing blanks of every token are dropped.
std::vector<std::string> TokenizeCommandText(std::string_view text, int code_page);
