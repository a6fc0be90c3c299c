// The state of one pattern match, shared by the matcher and its conversion
// handlers (internal to the command library).
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "debugger/command/dialog_command.h"

struct MatchCursor {
  CDialogCommand& command;
  std::span<const MatchOutput> outputs;
  std::string_view pattern;
  size_t next_output = 0;
  int token = 0;           // current token index
  size_t pattern_pos = 0;  // just after the conversion letter while converting
  size_t char_pos = 0;     // position inside the current token

  const std::string& Token() const { return command.m_astrTokens[static_cast<size_t>(token)]; }
  std::string_view RestOfToken() const {
    return std::string_view(Token()).substr(std::min(char_pos, Token().size()));
  }
  bool HasToken(int index) const { return index < command.TokenCount(); }
  // After a conversion that used whole tokens: on to token `next`, skipping
  // the pattern character (the blank) after the conversion.
  void MoveToToken(int next) {
    token = next;
    char_pos = 0;
    ++pattern_pos;
  }
  // The next output, when it has type T.
  template <typename T>
  T* Output() {
    if (next_output >= outputs.size()) return nullptr;
    const MatchOutput& out = outputs[next_output++];
    T* const* p = std::get_if<T*>(&out);
    return p != nullptr ? *p : nullptr;
  }
  // A 32-bit result into a uint32_t or int32_t output.
  bool StoreValue(uint32_t value);
};

using ConversionHandler = bool (*)(MatchCursor& cursor);

// The handler of "%" + letter; none for letters without one.
ConversionHandler FindConversion(char letter);

// File-name conversions (f, g, F, G) and the dialog at the end of the tokens.
bool ConvertFileToRead(MatchCursor& cursor);
bool ConvertFileToWrite(MatchCursor& cursor);
