/*
 * Provides the starting state of a ROM check, formatted messages, a bit reversal table, packing of
 * comment words into lines and a comparison without regard to case. TALIS_ERR and ReportPrintf
 * share FormatCut, so both texts are cut at kMaxMessageChars; the first ends in a thrown
 * TalisExit, the second in the report.
 */
#include "utils/talis2/rom_check.h"

#include <cstdarg>

#include "platform/strformat.h"
#include "platform/text.h"

namespace talis2 {

namespace {

std::string FormatCut(const char* fmt, va_list args) {
  std::string text = platform::StrVPrintf(fmt, args);
  if (text.size() > kMaxMessageChars) text.resize(kMaxMessageChars);
  return text;
}

}  // namespace

void TALIS_ERR(int code, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string message = FormatCut(fmt, args);
  va_end(args);
  // The throw comes after va_end, and control does not return to the caller.
  throw TalisExit{code, std::move(message), true, {}};
}

RomCheck::RomCheck()
    : image(kImageBytes, 0xFF),
      written(kImageBytes, 0),
      option_data(kOptionDataBytes, 0),
      font_table(kFontCount) {
  for (auto& font : font_table) font.fill(0);
  clock = [] {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
  };
}

void RomCheck::ReportPrintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = FormatCut(fmt, args);
  va_end(args);
  report.Text(text);
}

const std::array<uint8_t, 256>& BitReversalTable() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      int r = 0;
      for (int bit = 0; bit < 8; ++bit) {
        // Bit 0 moves to bit 7, bit 1 to bit 6 and so on: 0x06 becomes 0x40 | 0x20 = 0x60.
        if (i & (1 << bit)) r |= 0x80 >> bit;
      }
      t[static_cast<size_t>(i)] = static_cast<uint8_t>(r);
    }
    return t;
  }();
  return table;
}

void AddCommentWord(std::vector<std::string>& lines, std::string_view word) {
  // A word too long for a line of its own is dropped silently.
  if (word.size() > kCommentChars) return;
  if (!lines.empty()) {
    std::string& last = lines.back();
    if (last.size() + 1 + word.size() <= kCommentChars) {
      last += ' ';
      last += word;
      return;
    }
  }
  // With all lines taken the word is dropped, yet a later, shorter word may still fit on the last
  // line.
  if (lines.size() >= kMaxComments) return;
  lines.emplace_back(word);
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Unsigned bytes make values from 0x80 up sort after ASCII even where char is signed.
    unsigned char ca = static_cast<unsigned char>(platform::AsciiLower(a[i]));
    unsigned char cb = static_cast<unsigned char>(platform::AsciiLower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // After a common beginning the shorter text comes first, as "ab" before "ABC".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace talis2
