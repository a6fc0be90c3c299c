/*
 * Checks the table lookups and text conversions behind the menus, dialogs and command ids, without
 * opening a window. Table-driven tests stream the input into the expectation, so a failure names
 * its row. The start-folder cases expect /tmp to exist and depend on the current directory.
 */
#include <gtest/gtest.h>

#include <iterator>

#include <set>

#include "gui/common_dialogs.h"
#include "gui/menu_builder.h"
#include "gui/resource_tables.h"
#include "gui/string_tables.h"
#include "platform/path.h"

namespace gui {
namespace {

TEST(Language, JapaneseOnlyForJapaneseLocales) {
  struct Case { const char* locale; Language language; };
  // "jav_ID" guards against a bare prefix match: "ja" has to be the whole language code, ended by
  // the string's end or a separator.
  const Case cases[] = {{"ja_JP.UTF-8", Language::kJapanese}, {"ja", Language::kJapanese},
                        {"ja_JP.eucJP", Language::kJapanese}, {"C", Language::kEnglish},
                        {"en_GB.UTF-8", Language::kEnglish},  {"jav_ID", Language::kEnglish},
                        {"", Language::kEnglish}};
  for (const Case& c : cases) EXPECT_EQ(LanguageFromLocale(c.locale), c.language) << c.locale;
}

TEST(StringTable, PicksTheLanguageAndFallsBackToEnglish) {
  // Ids 3 and 4 each stand in one table only, which drives both the fallback and the unmatched
  // list.
  const StringRow en[] = {{1, "Open"}, {2, "Close"}, {3, "Only English"}};
  const StringRow ja[] = {{1, "開く"}, {2, "閉じる"}, {4, "Only Japanese"}};
  const StringTable table(en, ja);
  EXPECT_EQ(table.Text(1, Language::kJapanese), "開く");
  EXPECT_EQ(table.Text(1, Language::kEnglish), "Open");
  EXPECT_EQ(table.Text(3, Language::kJapanese), "Only English");
  // An id in neither table gives empty text.
  EXPECT_EQ(table.Text(9, Language::kJapanese), "");
  // Gaps are reported from both sides: 3 lacks Japanese, 4 lacks English.
  EXPECT_EQ(table.UnmatchedIds(), (std::vector<int>{3, 4}));
}

TEST(MenuRows, FindsUnclosedAndStrayRows) {
  using K = MenuRowKind;
  const MenuRow good[] = {{K::kPopup, 0, "&File", "ファイル(&F)"}, {K::kItem, 1, "&Open", nullptr},
                          {K::kPopup, 0, "Sub", nullptr},          {K::kSeparator, 0, nullptr, nullptr},
                          {K::kEnd, 0, nullptr, nullptr},          {K::kEnd, 0, nullptr, nullptr}};
  EXPECT_EQ(FirstBadMenuRow(good), -1);
  // Five rows hold two popups but one end row; the index returned is the row count, one past the
  // last row, not that of the open popup.
  EXPECT_EQ(FirstBadMenuRow(std::span(good, 5)), 5);  // File never closed
  const MenuRow stray[] = {{K::kItem, 1, "Open", nullptr}};
  EXPECT_EQ(FirstBadMenuRow(stray), 0);
  // Row 1 closes the popup, so the end at row 2 has nothing left to close.
  const MenuRow extraEnd[] = {{K::kPopup, 0, "F", nullptr}, {K::kEnd, 0, nullptr, nullptr},
                              {K::kEnd, 0, nullptr, nullptr}};
  EXPECT_EQ(FirstBadMenuRow(extraEnd), 2);
  EXPECT_EQ(MenuRowText(good[0], Language::kJapanese), "ファイル(&F)");
  EXPECT_EQ(MenuRowText(good[1], Language::kJapanese), "&Open");  // no Japanese text: English
}

TEST(FileDialogFilter, BecomesTheToolkitWildcard) {
  struct Case { const char* filter; const char* wildcard; };
  // Covers "*.*" becoming "*", so names without a dot match too, spaces trimmed around patterns,
  // everything after "||" ignored, and the all-files wildcard when no complete pair is found.
  const Case cases[] = {
      {"Hex Files (*.hex)|*.hex|All Files (*.*)|*.*||", "Hex Files (*.hex)|*.hex|All Files (*.*)|*"},
      {"Batch (*.cmd)|*.cmd||ignored|*.x", "Batch (*.cmd)|*.cmd"},
      {"ELF (*.elf;*.out)|*.elf;*.out", "ELF (*.elf;*.out)|*.elf;*.out"},
      {"Sources (*.c;*.S)|*.c; *.cpp ;*.S|All (*.*)|*.*; *.bak", "Sources (*.c;*.S)|*.c;*.cpp;*.S|All (*.*)|*;*.bak"},
      {"", "All files (*)|*"},
      {"Text without pattern||", "All files (*)|*"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileDialogWildcard(c.filter), c.wildcard) << c.filter;
}

TEST(FileDialogFilter, DefaultExtensionOnlyForNamesWithout) {
  EXPECT_EQ(WithDefaultExtension("/tmp/a", "hex"), "/tmp/a.hex");
  EXPECT_EQ(WithDefaultExtension("/tmp/a", ".hex"), "/tmp/a.hex");
  EXPECT_EQ(WithDefaultExtension("/tmp/a.txt", "hex"), "/tmp/a.txt");
  // The dot belongs to the folder, so the name still counts as having no extension.
  EXPECT_EQ(WithDefaultExtension("/tmp.d/a", "hex"), "/tmp.d/a.hex");
  EXPECT_EQ(WithDefaultExtension("/tmp/a", ""), "/tmp/a");
}

TEST(FileDialogFilter, StartsInThePathsFolderWithItsName) {
  const std::string here = platform::AbsolutePath(".");
  struct Case {
    std::string path, folder, name;
  };
  // A name holding a wildcard is dropped, while a missing folder comes back empty with its name
  // kept.
  const Case cases[] = {
      {"", "", ""},
      {"/tmp/panel.zpe", "/tmp", "panel.zpe"},
      {"/tmp/sub/../.h", "/tmp", ".h"},
      {"/tmp/", "/tmp", ""},
      {"/tmp", "/tmp", ""},
      {"/tmp/*.zpx", "/tmp", ""},
      {"/a.c", "/", "a.c"},
      {"/no such folder/a.c", "", "a.c"},
      {"a.c", here, "a.c"},
      {".", here, ""},
  };
  for (const Case& c : cases) {
    const FileDialogStart start = FileDialogStartOf(c.path);
    EXPECT_EQ(start.folder, c.folder) << c.path;
    EXPECT_EQ(start.name, c.name) << c.path;
  }
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(ToolkitIds, WideCommandIdsMapIntoTheToolkitRangeAndBack) {
  // Ids below 0x7fff are their own; the wide ones (function keys, the
  // framework's commands) get distinct toolkit ids that map back.
  for (int id : {0, 1000, 31050, kFirstWideCommandId - 1}) {
    EXPECT_EQ(ToolkitId(id), id);
    EXPECT_EQ(CommandId(id), id);
  }
  // Catches two wide ids sharing one toolkit id, which would make the way back ambiguous.
  std::set<int> seen;
  for (int id : {kFirstWideCommandId, 41084, 51200, 51275, 57665, 0xE801}) {
    const int wx = ToolkitId(id);
    EXPECT_LT(wx, kFirstWideCommandId) << id;
    // wxID_ANY matches every id in event bindings, so no command may map to it.
    EXPECT_NE(wx, wxID_ANY) << id;
    EXPECT_EQ(ToolkitId(id), wx) << "asked twice: " << id;
    EXPECT_EQ(CommandId(wx), id);
    EXPECT_TRUE(seen.insert(wx).second) << id;
  }
}

}  // namespace
}  // namespace gui
