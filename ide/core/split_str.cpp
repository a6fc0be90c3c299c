/*
 * Cuts a text into tokens in one pass over its bytes: a state machine collects the open token
 * until a blank or its closing mark moves it to the list.
 */
#include "ide/core/split_str.h"

namespace ide {
namespace {

enum class State { kBetween, kBare, kQuoted, kAngle };

std::string UpperAscii(std::string word) {
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return word;
}

}  // namespace

void CSplitStr::Split(std::string_view text) {
  tokens_.clear();
  State state = State::kBetween;
  std::string token;
  for (char ch : text) {
    // Unsigned, so that bytes from 0x80 up aren't taken for blanks where char is signed.
    unsigned char c = static_cast<unsigned char>(ch);
    switch (state) {
      case State::kBetween:
        if (c <= 0x20) break;
        // The last token was moved from, so its content is unspecified until cleared.
        token.clear();
        if (c == '"') {
          state = State::kQuoted;
        } else if (c == '<') {
          state = State::kAngle;
        } else {
          token.push_back(ch);
          state = State::kBare;
        }
        break;
      case State::kBare:
        // Quotes inside a bare word are plain text: a"b c gives A"B and C.
        if (c <= 0x20) {
          tokens_.push_back(UpperAscii(std::move(token)));
          state = State::kBetween;
        } else {
          token.push_back(ch);
        }
        break;
      case State::kQuoted:
      case State::kAngle:
        if (c == (state == State::kQuoted ? '"' : '>')) {
          // Empty quotes give an empty token.
          tokens_.push_back(std::move(token));
          state = State::kBetween;
        } else {
          token.push_back(ch);
        }
        break;
    }
  }
  // An open token ends with the text; a quoted or angle one keeps the rest.
  if (state == State::kBare) {
    tokens_.push_back(UpperAscii(std::move(token)));
  } else if (state != State::kBetween) {
    tokens_.push_back(std::move(token));
  }
}

}  // namespace ide
