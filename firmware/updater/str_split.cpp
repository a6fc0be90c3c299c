#include "firmware/updater/str_split.h"

#include "platform/codepage.h"
#include "platform/text.h"

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; }
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

CStrSplit::CStrSplit(std::string_view line) {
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
          tokens_.push_back(token);
          return;
        }
        if (q == '\\' && i + 1 < n) {
          char e = line[i + 1];
          if (IsControl(e)) {
            tokens_.push_back(token);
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
            if (platform::IsDbcsLeadByte(static_cast<unsigned char>(e)) && i < n) token += line[i++];
          }
          continue;
        }
        token += q;
        ++i;
        // A trail byte may look like a quote or a backslash: keep it with its lead.
        if (platform::IsDbcsLeadByte(static_cast<unsigned char>(q)) && i < n && !IsControl(line[i]))
          token += line[i++];
      }
      if (i < n) ++i;  // the closing quote
      tokens_.push_back(token);
      continue;
    }
    while (i < n && !IsSpace(line[i]) && !IsControl(line[i])) {
      char b = line[i++];
      if (platform::IsDbcsLeadByte(static_cast<unsigned char>(b)) && i < n && !IsSpace(line[i]) &&
          !IsControl(line[i])) {
        token += b;
        token += line[i++];  // a trail byte is never a letter to change
        continue;
      }
      token += platform::AsciiUpper(b);
    }
    tokens_.push_back(token);
  }
}
