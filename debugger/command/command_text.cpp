/*
 * Upper-cases command text, splits a line at backquotes and quotes a single token. The steps go by
 * whole characters of the code page, because the second byte of a double-byte character can equal
 * a letter, a backquote or a backslash. Splitting skips the character after a '$', which is why
 * quoting writes "$`" and "$$".
 */
#include "debugger/command/command_text.h"

#include "platform/codepage.h"

std::string UpperCommandText(std::string_view text, int code_page) {
  std::string out(text);
  for (size_t pos = 0; pos < out.size();) {
    size_t len = CommandCharLength(out, pos, code_page);
    if (len == 1 && out[pos] >= 'a' && out[pos] <= 'z') out[pos] = static_cast<char>(out[pos] - 32);
    pos += len;
  }
  return out;
}

// The parts are views into `text`, which must outlive them. Empty parts are kept, and an escape
// stays in its part: "a``b$`c" gives "a", "" and "b$`c".
std::vector<std::string_view> SplitCommandLine(std::string_view text, int code_page) {
  // Without a backquote the line is one command.
  if (text.find('`') == std::string_view::npos) return {text};
  std::vector<std::string_view> parts;
  size_t start = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    if (c == '`') {
      parts.push_back(text.substr(start, pos - start));
      start = ++pos;
      continue;
    }
    if (c == '$' && pos + 1 < text.size()) {
      pos += 1 + CommandCharLength(text, pos + 1, code_page);
      continue;
    }
    pos += CommandCharLength(text, pos, code_page);
  }
  parts.push_back(text.substr(start));
  return parts;
}

bool QuoteCommandToken(std::string_view text, std::string& token, std::string* error) {
  return QuoteCommandToken(text, platform::AnsiCodePage(), token, error);
}

// On failure the token is cleared and `error`, when given, receives the reason.
bool QuoteCommandToken(std::string_view text, int code_page, std::string& token,
                       std::string* error) {
  auto fail = [&](const char* why) {
    if (error != nullptr) *error = why;
    token.clear();
    return false;
  };
  if (!text.empty() && text.back() == ' ') return fail("the text ends in a blank");
  // Backslashes at the very end would escape the closing quote, so they are
  // written after it, where the tokenizer keeps them as they are.
  size_t tail = text.size();
  std::string out = "\"";
  out.reserve(text.size() + 8);
  for (size_t pos = 0; pos < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c < 0x20) return fail("the text holds a control character");
    if (platform::IsDbcsLeadByte(code_page, c)) {
      if (pos + 1 >= text.size()) return fail("the text ends in half a character");
      out.append(text.substr(pos, 2));
      pos += 2;
      continue;
    }
    if (c == '\\' && text.find_first_not_of('\\', pos) == std::string_view::npos) {
      tail = pos;
      break;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '$':
        out += "$$";
        break;
      case '`':
        out += "$`";
        break;
      default:
        out.push_back(static_cast<char>(c));
        break;
    }
    ++pos;
  }
  out.push_back('"');
  out.append(text.substr(tail));
  token = std::move(out);
  return true;
}
