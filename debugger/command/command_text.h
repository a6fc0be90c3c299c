// Rules of the raw command line, before it is parsed: where a line splits
// into commands, and how outside text (a file name, a symbol) becomes one
// token that survives the split, the `$` expansion and the tokenizer intact.
//
// A backquote separates commands; double quotes give no protection against
// it. "$" is the line's escape character: it pairs with the character after
// it, so "$$" stands for a dollar sign and "$`" for a backquote that does not
// split. A double-byte character (lead byte by the ANSI code page) is always
// taken whole, so its trail byte never splits, escapes or ends a quote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

// Bytes of the character at `pos`: 2 for a lead byte with a trail byte after
// it, else 1. Inline, with ASCII decided at once: the executor asks for every
// byte of every line, several times over.
inline size_t CommandCharLength(std::string_view text, size_t pos, int code_page) {
  if (pos + 1 >= text.size()) return 1;
  const auto byte = static_cast<unsigned char>(text[pos]);
  return byte >= 0x81 && platform::IsDbcsLeadByte(code_page, byte) ? 2 : 1;  // no lead byte is below 0x81
}

// ASCII letters in upper case; a double-byte character is left whole, so a
// trail byte that looks like a small letter keeps its value.
std::string UpperCommandText(std::string_view text, int code_page);

// The commands of one line, split at every backquote that is not part of a
// "$" pair or a double-byte character. A line without one gives itself.
std::vector<std::string_view> SplitCommandLine(std::string_view text, int code_page);

// Turns outside text into one double-quoted token for a command line, so
// that "+LOAD " + token loads exactly that file and runs nothing else. False
// (with `error`) for text that no token can carry: control characters, a
// trailing blank (tokens lose trailing blanks) or a cut double-byte character.
bool QuoteCommandToken(std::string_view text, std::string& token, std::string* error = nullptr);
bool QuoteCommandToken(std::string_view text, int code_page, std::string& token,
                       std::string* error = nullptr);
