// Small string helpers with the ASCII case rules that Win32 names follow.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

char AsciiLower(char c);
char AsciiUpper(char c);
std::string ToLowerAscii(std::string_view s);
std::string ToUpperAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Orders names as a case-insensitive listing does, ties broken byte-exact so
// the order is total and runs are reproducible.
bool LessNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);
bool EndsWithNoCase(std::string_view s, std::string_view suffix);
std::string_view TrimSpaces(std::string_view s);  // blanks, tabs, CR and LF
std::vector<std::string> SplitString(std::string_view s, char sep);

}  // namespace platform
