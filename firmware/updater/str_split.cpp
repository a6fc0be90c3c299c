#include "firmware/updater/str_split.h"

#include "platform/codepage.h"
#include "platform/text.h"

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; }
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void CStrSplit::Push(const std::string& token, const std::string& written) {
  tokens_.push_back(token);
  written_.push_back(written);
}

CStrSplit::CStrSplit(std::string_view line) {
  // The code page is the process's; looked up once, not per byte.
  const int code_page = platform::AnsiCodePage();
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    char c = line[i];
    if (IsControl(c)) return;
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    std::string token;
    if (c == '"') {
      ++i;
      while (i < n && line[i] != '"') {
        char q = line[i];
        if (IsControl(q)) {
          Push(token, token);
          return;
        }
        if (q == '\\' && i + 1 < n) {
          char e = line[i + 1];
          if (IsControl(e)) {
            Push(token, token);
            return;
          }
          i += 2;
          if (e == 'n' || e == 'r') {
            token += "\r\n";
          } else if (e == 't') {
            token += '\t';
          } else {
            token += e;
            // An escaped lead byte still carries its trail byte.
            if (platform::IsDbcsLeadByte(code_page, static_cast<unsigned char>(e)) && i < n) token += line[i++];
          }
          continue;
        }
        token += q;
        ++i;
        // A trail byte may look like a quote or a backslash: keep it with its lead.
        if (platform::IsDbcsLeadByte(code_page, static_cast<unsigned char>(q)) && i < n && !IsControl(line[i]))
          token += line[i++];
      }
      if (i < n) ++i;  // the closing quote
      Push(token, token);
      continue;
    }
    std::string written;
    while (i < n && !IsSpace(line[i]) && !IsControl(line[i])) {
      char b = line[i++];
      written += b;
      if (platform::IsDbcsLeadByte(code_page, static_cast<unsigned char>(b)) && i < n && !IsSpace(line[i]) &&
          !IsControl(line[i])) {
        token += b;
        written += line[i];
        token += line[i++];  // a trail byte is never a letter to change
        continue;
      }
      token += platform::AsciiUpper(b);
    }
    Push(token, written);
  }
}
