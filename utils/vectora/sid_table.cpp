/*
 * Fills the shared-interrupt table from text, one line per interrupt, and checks the CPU type that
 * names the table file. A bad line leaves its slots empty and parsing goes on, so one call gathers
 * the messages of all 16 lines; text after them is not looked at.
 */
#include "utils/vectora/sid_table.h"

#include <vector>

#include "platform/strformat.h"

namespace vectora {

namespace {

// The cast keeps bytes above 0x7F in names; as a signed char they would be negative and pass for
// separators.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsSeparator(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

bool ParseVectorTable(std::string_view text, const std::string& path, VectorTable& table,
                      std::string& err) {
  table = {};
  bool ok = true;
  size_t pos = 0;
  for (int n = 0; n < kInterrupts; ++n) {
    std::string_view line;
    if (pos < text.size()) {
      const size_t end = text.find('\n', pos);
      line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
      // Once the text is used up, pos stays at its size, so each remaining interrupt gets an empty
      // line and is reported.
      pos = end == std::string_view::npos ? text.size() : end + 1;
    }
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) {
      platform::StrAppendf(err, "*** ERROR : No vector name for intr-%x of %s\n", n, path.c_str());
      ok = false;
    } else if (words.size() > kMaxNamesPerLine) {
      platform::StrAppendf(err, "*** ERROR : Too many vector name for intr-%x of %s\n", n,
                           path.c_str());
      ok = false;
    } else {
      for (size_t s = 0; s < words.size(); ++s) table.names[n][s] = std::string(words[s]);
    }
  }
  return ok;
}

bool IsPlainCpuType(std::string_view cpu) {
  if (cpu.empty() || cpu.size() > 31 || cpu == "." || cpu == "..") return false;
  for (char c : cpu)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace vectora
