// The command words of one family, in the order its dispatch tries them.
// The dispatch matches each row's pattern and the command reference of the
// manual and of HELP is written from the same rows, so a word is named once.
#pragma once

#include <span>

struct CommandWord {
  // The first tokens as Match takes them: lower-case letters are an optional
  // tail, a trailing "+" allows the word only while the target is stopped,
  // "_" only while it runs.
  const char* pattern;
  const char* parameters;  // as the manual writes them; "" for none
  const char* summary;
};

struct CommandFamilyWords {
  const char* family;
  std::span<const CommandWord> words;
};
