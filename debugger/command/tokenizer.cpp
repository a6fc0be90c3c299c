/*
 * Expands `$` macros in a command line and cuts the expanded text into tokens. ExpandCommandMacros
 * copies plain text through and hands each character that follows a '$' to AppendMacro, which
 * takes the value from the shared command environment, the views or the target.
 * TokenizeCommandText walks its text as a small state machine: between tokens, inside one, or
 * inside quotes. Both measure characters with CommandCharLength in the given code page, so the
 * second byte of a double-byte character is not mistaken for a quote or a separator.
 */
#include "debugger/command/tokenizer.h"

#include "debugger/command/command_environment.h"
#include "debugger/command/command_text.h"
#include "debugger/command/notify_codes.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace {

struct QueryMacro {
  char letter;
  int code;
  const char* preset;
};

const QueryMacro kQueryMacros[] = {
    {'A', ZN_QUERY_ADDRESS, "<Address>"},
    {'L', ZN_QUERY_LINE, "<Line>"},
    {'S', ZN_QUERY_SOURCE, "<Source>"},
    {'R', ZN_QUERY_RAM_ADDRESS, "<RAM_Address>"},
    {'T', ZN_QUERY_TRACE_NUMBER, "<Trace_Number>"},
    {'X', ZN_QUERY_PARAMETER1, "<Pramater1>"},
    {'Y', ZN_QUERY_PARAMETER2, "<Paramater2>"},
    {'Z', ZN_QUERY_PARAMETER3, "<Paramater3>"},
};

// The topmost window that answers gives the text; nobody leaves the preset.
std::string QueryViews(int code, const char* preset) {
  std::string text = preset;
  if (IViewList* views = CommandEnv().views) {
    for (ICommandView* view : views->ViewsTopFirst()) {
      // Each view starts from a fresh copy of the preset, so text left by a view that declined
      // cannot reach the next one.
      std::string answer = text;
      if (view->AnswerQuery(code, answer)) return answer;
    }
  }
  return text;
}

std::string ExitAddressMacro() {
  CommandEnvironment& env = CommandEnv();
  uint32_t address = 0;
  // The return address is unwound only while the target stands at a break; in other run states the
  // fallback text is given.
  if (env.target != nullptr && ReadTargetRunState().run_state == kRunBreak &&
      env.target->UnwindReturnAddress(address)) {
    return platform::StrPrintf("%X", address);
  }
  // The quotes keep this text one token when the line is split.
  return "\"Exit address unknown\"";
}

// `macro` is one whole character, one or two bytes, and must not be empty because its first byte
// is read at once.
void AppendMacro(std::string& out, std::string_view macro) {
  CommandEnvironment& env = CommandEnv();
  char c = platform::AsciiUpper(macro[0]);
  // One digit is taken: "$12" is argument 1 followed by a plain "2". Without a batch stack a digit
  // macro expands to nothing.
  if (c >= '0' && c <= '9') {
    if (env.batch == nullptr) return;
    out += c == '0' ? env.batch->RunningFileName() : env.batch->Argument(c - '0');
    return;
  }
  for (const QueryMacro& q : kQueryMacros) {
    if (q.letter == c) {
      out += QueryViews(q.code, q.preset);
      return;
    }
  }
  switch (c) {
    case 'C':
      out += env.settings_folder;
      return;
    case 'P':
      if (env.program) out += env.program->PathText();
      return;
    case 'F':
      if (env.program) out += env.program->FileText();
      return;
    case '.':
      platform::StrAppendf(out, "%X", env.last_value);
      return;
    case '%':
      platform::StrAppendf(out, "%X", ReadTargetRunState().run_state);
      return;
    case 'E':
      out += ExitAddressMacro();
      return;
    default:
      // The character is appended as typed, not in upper case: "$q" gives "q".
      out.append(macro);
      return;  // "$$" gives "$", "$`" a backquote
  }
}

}  // namespace

std::string ExpandCommandMacros(std::string_view raw, int code_page) {
  // No '$', no macro: the text stands as it is (no trail byte is a '$').
  if (raw.find('$') == std::string_view::npos) return std::string(raw);
  std::string out;
  out.reserve(raw.size() + 16);
  size_t pos = 0;
  while (pos < raw.size()) {
    // A '$' at the very end has no macro character and is copied as it is.
    if (raw[pos] == '$' && pos + 1 < raw.size()) {
      size_t len = CommandCharLength(raw, pos + 1, code_page);
      AppendMacro(out, raw.substr(pos + 1, len));
      // Scanning goes on in the raw text, so a '$' inside a macro's value is not expanded again.
      pos += 1 + len;
      continue;
    }
    if (CommandCharLength(raw, pos, code_page) == 2) out.push_back(raw[pos++]);
    out.push_back(raw[pos++]);
  }
  return out;
}

namespace {

// Blanks, every control byte and the comma separate tokens.
bool IsBlankOrComma(unsigned char c) { return c <= 0x20 || c == ','; }

}  // namespace

// For example, D 8000,"a b";x gives the tokens D, 8000 and a b; the rest after ";" is ignored.
std::vector<std::string> TokenizeCommandText(std::string_view text, int code_page) {
  enum class State { kBetween, kInToken, kInQuotes };
  std::vector<std::string> tokens;
  tokens.reserve(8);
  State state = State::kBetween;
  std::string token;
  // Quoted text loses its trailing spaces too, and an empty pair of quotes still yields an empty
  // token.
  auto finish = [&] {
    while (!token.empty() && token.back() == ' ') token.pop_back();
    tokens.push_back(std::move(token));
    token.clear();
  };
  size_t pos = 0;
  auto take = [&] {
    if (CommandCharLength(text, pos, code_page) == 2) token.push_back(text[pos++]);
    token.push_back(text[pos++]);
  };
  for (;;) {
    bool end = pos >= text.size();
    unsigned char c = end ? 0 : static_cast<unsigned char>(text[pos]);
    switch (state) {
      case State::kBetween:
        // Tested before the blanks, because a newline also counts as one there.
        if (end || c == ';' || c == '\n') return tokens;
        if (IsBlankOrComma(c)) {
          ++pos;
        } else {
          // The position stays put, so the same character is looked at again as part of the token
          // and an opening quote is recognised.
          state = State::kInToken;
        }
        break;
      case State::kInToken:
        if (end || c == ';' || c == '\n') {
          finish();
          return tokens;
        }
        if (IsBlankOrComma(c)) {
          finish();
          state = State::kBetween;
          ++pos;
        } else if (c == '"') {
          // Quotes do not split a token: ab"c d"e becomes abc de.
          state = State::kInQuotes;
          ++pos;
        } else if (c < 0x80) {
          // A run of plain characters at once.
          size_t end = pos + 1;
          while (end < text.size()) {
            const auto next = static_cast<unsigned char>(text[end]);
            if (next >= 0x80 || IsBlankOrComma(next) || next == ';' || next == '\n' || next == '"') break;
            ++end;
          }
          token.append(text.substr(pos, end - pos));
          pos = end;
        } else {
          take();  // a double-byte character whole, its trail byte included
        }
        break;
      case State::kInQuotes:
        // An unclosed quote ends with the line; ";" is ordinary text in here.
        if (end || c == '\n') {
          finish();
          return tokens;
        }
        if (c < 0x21) {
          token.push_back(' ');
          ++pos;
        } else if (c == '"') {
          state = State::kInToken;
          ++pos;
        } else if (c == '\\' && pos + 1 < text.size() && text[pos + 1] == '"') {
          token.push_back('"');
          pos += 2;
        } else {
          take();  // a double-byte character whole, its trail byte included
        }
        break;
    }
  }
}
