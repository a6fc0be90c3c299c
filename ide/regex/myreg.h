// MYREG: the suite's small regular-expression wrapper. A compiled pattern is
// a tagged handle kept in a list of live handles, so every handle can be
// freed at exit and a freed or foreign handle is refused instead of used.
// Patterns use the Ruby syntax; the character encoding follows the system's
// ANSI code page, picked at program start. One thread only: the live list and
// the match region inside each handle are unprotected.
#pragma once

#include <string>
#include <string_view>

struct MYREG;

// Picks the encoding for the patterns compiled afterwards from the ANSI code
// page. It runs once during static initialisation; calling it again after
// the code page changed picks the encoding anew.
void MyRegInit();

// Null when the pattern is null, does not compile or memory runs out.
MYREG* MyRegCompile(const char* pattern, bool ignore_case);

// Searches the whole text for the pattern. A negative group is the handle's
// default group. True on a match whose group exists; with a buffer, the
// group's text cut to size - 1 bytes and terminated is copied into it (a
// negative size means the text's length + 10; a size of 0 copies nothing).
bool MyRegSearch(int group, MYREG* handle, const char* text, char* buffer, int size);
// The same search without a size limit: the group's text goes to `out`
// when it is not null. The text may hold NUL bytes.
bool MyRegSearch(int group, MYREG* handle, std::string_view text, std::string* out);

// Where the whole pattern first matches in the text: the offsets of the
// match's first byte and of the byte after it.
bool MyRegFind(MYREG* handle, std::string_view text, size_t* begin, size_t* end);

// False for a null handle or one that is not live (already freed, foreign).
bool MyRegFree(MYREG* handle);

// Frees every live handle and ends the library; runs at program exit.
void MyRegCleanup();

// The name of the encoding MyRegInit picked ("US-ASCII", "Shift_JIS", ...).
const char* MyRegEncodingName();
