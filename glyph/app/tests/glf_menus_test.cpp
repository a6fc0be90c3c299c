// The menu rows: well formed, and the Japanese menus reach every command
// with the same access letter and key as the English ones.
#include "glyph/app/glf_menus.h"
#include "glyph/edit/commands.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// Returns the upper-cased character after the first ampersand, so "&Edit" and "(&e)" both give
// 'E'. Text with no ampersand, or with one as its last character, gives '\0'; two rows that both
// lack a letter therefore compare equal.
char AccessLetter(std::string_view text) {
  size_t amp = text.find('&');
  return amp == std::string_view::npos || amp + 1 >= text.size()
             ? '\0'
             : static_cast<char>(std::toupper(static_cast<unsigned char>(text[amp + 1])));
}

// The result keeps the tab itself, so a label ending in a bare tab differs from one without a key,
// which gives an empty view.
std::string_view KeyText(std::string_view text) {
  size_t tab = text.find('\t');
  return tab == std::string_view::npos ? std::string_view() : text.substr(tab);
}

TEST(GlfMenus, JapaneseRowsMatchTheEnglishOnesInLetterAndKey) {
  auto rows = glyph::GlfMenuRows();
  EXPECT_EQ(gui::FirstBadMenuRow(rows), -1);
  for (const gui::MenuRow& row : rows) {
    if (row.kind == gui::MenuRowKind::kSeparator || row.kind == gui::MenuRowKind::kEnd) continue;
    // Both texts must be non-null before the helpers turn them into string views, hence assertions
    // that end the test rather than expectations.
    ASSERT_NE(row.english, nullptr);
    ASSERT_NE(row.japanese, nullptr) << row.english;
    EXPECT_EQ(AccessLetter(row.japanese), AccessLetter(row.english)) << row.english;
    EXPECT_EQ(KeyText(row.japanese), KeyText(row.english)) << row.english;
  }
}

TEST(GlfMenus, ThePopUpsTheFrameFillsAreInTheTable) {
  auto rows = glyph::GlfMenuRows();
  for (const gui::MenuRow* wanted : {&glyph::kLeftColourRow, &glyph::kRightColourRow, &glyph::kConfigRow,
                                     &glyph::kModeRow, &glyph::kDepthRows[0], &glyph::kDepthRows[3]}) {
    int found = 0;
    for (const gui::MenuRow& row : rows) {
      // Rows are matched by popup kind and English text, not by address, so a second popup with
      // the same text would raise the count to 2 and fail.
      found += row.kind == gui::MenuRowKind::kPopup && std::string_view(row.english) == wanted->english;
    }
    EXPECT_EQ(found, 1) << wanted->english;
  }
}

TEST(GlfMenus, ShiftKeysNameTheirCommands) {
  struct Case { int key; bool ctrl; int command; };
  // Without ctrl, a hex digit picks a left colour, so 'F' gives offset 15; with ctrl it picks a
  // right colour, so 'A' gives offset 10. 0 means no command.
  const Case cases[] = {
      {'I', false, glyph::kCmdInvertColour},   {'V', false, glyph::kCmdInvertVertically},
      {'H', false, glyph::kCmdInvertHorizontally}, {'P', false, glyph::kCmdChangePlacement},
      {'0', false, glyph::kCmdLeftColour},     {'F', false, glyph::kCmdLeftColour + 15},
      {'9', true, glyph::kCmdRightColour + 9}, {'A', true, glyph::kCmdRightColour + 10},
      {'I', true, 0},                          {'G', false, 0},
      {'%', false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(glyph::ShiftKeyCommand(c.key, c.ctrl), c.command) << char(c.key) << c.ctrl;
}

}  // namespace
