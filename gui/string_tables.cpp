/*
 * Chooses between English and Japanese and looks texts up by number. CurrentLanguage reads the
 * environment when no language is set yet and keeps the answer in an atomic, so later changes to
 * the variables have no effect; SetCurrentLanguage replaces it. StringTable holds only spans, so
 * the rows must outlive it.
 */
#include "gui/string_tables.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>

namespace gui {

Language LanguageFromLocale(std::string_view locale) {
  // The separator is part of the match, so a name like "jam" stays English.
  if (locale == "ja" || locale.starts_with("ja_") || locale.starts_with("ja.")) {
    return Language::kJapanese;
  }
  return Language::kEnglish;
}

Language LanguageFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first non-empty variable decides alone: LC_ALL=C gives English even when LANG is
    // ja_JP.UTF-8.
    if (value != nullptr && *value != '\0') return LanguageFromLocale(value);
  }
  return Language::kEnglish;
}

StringTable::StringTable(std::span<const StringRow> english, std::span<const StringRow> japanese)
    : english_(english), japanese_(japanese) {}

namespace {

const char* Find(std::span<const StringRow> rows, int id) {
  // Tables are short; a linear search keeps them free of an order rule.
  for (const StringRow& row : rows) {
    if (row.id == id) return row.text;
  }
  return nullptr;
}

// Negative until a language has been chosen.
std::atomic<int> g_language{-1};

}  // namespace

std::string_view StringTable::Text(int id, Language language) const {
  if (language == Language::kJapanese) {
    if (const char* text = Find(japanese_, id)) return text;
  }
  const char* text = Find(english_, id);
  return text != nullptr ? std::string_view(text) : std::string_view();
}

std::vector<int> StringTable::UnmatchedIds() const {
  // Ordered sets, since set_symmetric_difference needs sorted input; {1, 2} and {2, 3} give 1, 3.
  std::set<int> en, ja;
  for (const StringRow& row : english_) en.insert(row.id);
  for (const StringRow& row : japanese_) ja.insert(row.id);
  std::vector<int> out;
  std::set_symmetric_difference(en.begin(), en.end(), ja.begin(), ja.end(),
                                std::back_inserter(out));
  return out;
}

Language CurrentLanguage() {
  int value = g_language.load();
  if (value < 0) {
    value = static_cast<int>(LanguageFromEnvironment());
    g_language.store(value);
  }
  return static_cast<Language>(value);
}

void SetCurrentLanguage(Language language) { g_language.store(static_cast<int>(language)); }

}  // namespace gui
