// The tokenizer of the chip database scripts (.ZCD, .ZQD), and the
// multi-byte aware upper-casing that the script readers share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace chipdb {

// Upper-cases ASCII letters; the second byte of a double-byte character of
// the ANSI code page is left alone, so a trail byte that looks like a letter
// keeps its value.
std::string UpperCaseMultiByte(std::string_view text);

// Cuts a line into tokens. Bytes up to 0x20 separate tokens; a '"' between
// tokens starts a quoted token that runs to the next '"' and keeps its
// bytes as written (no escapes, "" is an empty token); every other token is
// bare, ends at the next byte up to 0x20 and is upper-cased. Bytes of 0x80
// and above are ordinary token bytes. Replaces `tokens`; returns the count.
size_t SplitScriptLine(std::string_view line, std::vector<std::string>& tokens);

}  // namespace chipdb
