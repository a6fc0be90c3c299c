/*
 * Finds message texts by number, in Japanese with English as the fallback, and fills their %d and
 * %s places from a list of arguments taken in order.
 */
#include "debugger/command/string_table.h"

#include <algorithm>

#include "gui/string_tables.h"

namespace {

const char* FindRow(std::span<const StringTableRow> rows, int id) {
  // The rows must be sorted by ascending id; an absent id lands on the next larger one, hence the
  // equality test.
  auto it = std::lower_bound(rows.begin(), rows.end(), id,
                             [](const StringTableRow& row, int want) { return row.id < want; });
  return it == rows.end() || it->id != id ? nullptr : it->text;
}

}  // namespace

std::string_view LoadStringText(int id) {
  if (gui::CurrentLanguage() == gui::Language::kJapanese) {
    if (const char* text = FindRow(JapaneseStringTable(), id)) return text;
  }
  const char* text = FindRow(EnglishStringTable(), id);
  return text != nullptr ? std::string_view(text) : std::string_view();
}

std::string FormatMessageText(std::string_view format, std::initializer_list<MessageArg> args) {
  std::string out;
  out.reserve(format.size() + 64);
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out.push_back(c);
      continue;
    }
    char kind = format[i + 1];
    if (kind == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    if (kind != 'd' && kind != 's') {
      out.push_back(c);
      continue;
    }
    ++i;
    // Places beyond the last argument vanish: "%d %s" given only 7 yields "7 ".
    if (next == args.end()) continue;
    // The argument's type decides, not the letter: %d given a text prints that text.
    if (const auto* n = std::get_if<int64_t>(&*next)) {
      out += std::to_string(*n);
    } else {
      out += std::get<std::string_view>(*next);
    }
    ++next;
  }
  return out;
}
