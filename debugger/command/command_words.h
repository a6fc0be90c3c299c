// The command words of one family, in the order its dispatch tries them.
// Each row holds what the manual and HELP write (pattern, parameters,
// summary), how its pattern takes a line and the handler that runs it;
// DispatchRows tries the rows in order and the first that takes the line
// runs it, so a word is named once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CDialogCommand;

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

// How a row's pattern takes a line.
enum class WordForm : uint8_t {
  kLeads,     // the pattern matches the first tokens; the handler reads the rest
  kAlone,     // the pattern must use the whole line, else the next row tries
  kNumbered,  // kAlone with a number in the word: pattern, digit, suffix
};

// What the row's match writes for its handler.
enum class WordCapture : uint8_t { kNone, kText, kValue, kTwoValues };

struct WordShape {
  WordForm form = WordForm::kLeads;
  WordCapture capture = WordCapture::kNone;
  int numbers = 0;          // kNumbered: the word ends in 0 to numbers - 1
  const char* suffix = "";  // kNumbered: what follows the number ("_": only while running)
  // More tokens than this and the family leaves the line to the executor,
  // which names the first extra token; 0: any number.
  int max_tokens = 0;
  int arg = 0;  // handed to a function handler (a mode, a format, ...)
  // A handler's 0 lets the rows after this one try the line.
  bool passes = false;
};

// What a row's match found, for a function handler.
struct WordHit {
  int arg = 0;  // the row's arg, or the number in a kNumbered word
  std::string text;
  uint32_t values[2] = {};
};

template <typename Family, typename Command = CDialogCommand>
struct CommandRow {
  using Member = int (Family::*)(Command&);
  using Function = int (*)(Family&, Command&, const WordHit&);

  constexpr CommandRow(CommandWord w, Member m, WordShape s = {})
      : word(w), member(m), shape(s) {}
  constexpr CommandRow(CommandWord w, Function f, WordShape s = {})
      : word(w), function(f), shape(s) {}

  CommandWord word;
  Member member = nullptr;
  Function function = nullptr;
  WordShape shape;
};

namespace command_rows {

template <typename Command>
int MatchWord(Command& command, const char* pattern, WordCapture capture, WordHit& hit) {
  switch (capture) {
    case WordCapture::kText:
      if constexpr (requires { command.Match(0, pattern, &hit.text); }) {
        return command.Match(0, pattern, &hit.text);
      }
      return 0;
    case WordCapture::kValue:
      return command.Match(0, pattern, &hit.values[0]);
    case WordCapture::kTwoValues:
      if constexpr (requires { command.Match(0, pattern, &hit.values[0], &hit.values[1]); }) {
        return command.Match(0, pattern, &hit.values[0], &hit.values[1]);
      }
      return 0;
    default:
      return command.Match(0, pattern);
  }
}

// True when the row takes the line; hit gets what its match found.
template <typename Command>
bool Takes(Command& command, const CommandWord& word, const WordShape& shape, WordHit& hit) {
  if (shape.form == WordForm::kNumbered) {
    for (int n = 0; n < shape.numbers; ++n) {
      const std::string numbered = word.pattern + std::to_string(n) + shape.suffix;
      if (command.Match(0, numbered.c_str()) == -1) {
        hit.arg = n;
        return true;
      }
    }
    return false;
  }
  const int next = MatchWord(command, word.pattern, shape.capture, hit);
  return shape.form == WordForm::kAlone ? next == -1 : next != 0;
}

}  // namespace command_rows

// Tries the rows in order: the first that takes the line runs its handler,
// whose result is the family's, unless the row passes a 0 on. 0 when no row
// takes the line.
template <typename Family, typename Command>
int DispatchRows(Family& family, Command& command,
                 std::span<const CommandRow<Family, Command>> rows) {
  for (const CommandRow<Family, Command>& row : rows) {
    const WordShape& shape = row.shape;
    WordHit hit;
    hit.arg = shape.arg;
    if (!command_rows::Takes(command, row.word, shape, hit)) continue;
    if (shape.max_tokens > 0 && static_cast<int>(command.TokenCount()) > shape.max_tokens) {
      return 0;
    }
    const int result =
        row.member != nullptr ? (family.*row.member)(command) : row.function(family, command, hit);
    if (result != 0 || !shape.passes) return result;
  }
  return 0;
}

// The words of a family's rows, for the manual and HELP: RowWords<&F::Rows>().
template <auto RowsOf>
std::span<const CommandWord> RowWords() {
  static const std::vector<CommandWord> words = [] {
    std::vector<CommandWord> out;
    for (const auto& row : RowsOf()) out.push_back(row.word);
    return out;
  }();
  return words;
}
