// String tables by number in the two languages the suite ships, English and
// Japanese, with the same numbers. The user's locale picks the language;
// texts are UTF-8 (converted to the code page only where a program needs it).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

enum class Language {
  kEnglish,
  kJapanese,
};

// A locale name as the environment gives it ("ja_JP.UTF-8", "C", "en_GB"):
// Japanese for "ja" and "ja_..." names, English for everything else.
Language LanguageFromLocale(std::string_view locale);
// The language of the messages locale: LC_ALL, then LC_MESSAGES, then LANG,
// the first that is set and not empty.
Language LanguageFromEnvironment();

struct StringRow {
  int id;
  const char* text;
};

// One program's table: the same numbers in both languages.
class StringTable {
 public:
  StringTable(std::span<const StringRow> english, std::span<const StringRow> japanese);

  // The text of `id` in `language`; the English text when the Japanese table
  // lacks it, empty when neither has it.
  std::string_view Text(int id, Language language) const;
  // Numbers present in one table but not in the other (for the tables' own
  // tests: both languages must carry every number).
  std::vector<int> UnmatchedIds() const;

 private:
  std::span<const StringRow> english_;
  std::span<const StringRow> japanese_;
};

// The language the program shows; chosen once from the environment unless
// a program (or a test) sets it.
Language CurrentLanguage();
void SetCurrentLanguage(Language language);

}  // namespace gui
