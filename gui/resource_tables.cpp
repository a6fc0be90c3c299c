/*
 * Picks a menu row's text by language, falling back to English and then to an empty view, and
 * checks pop-up nesting with a depth counter.
 */
#include "gui/resource_tables.h"

namespace gui {

std::string_view MenuRowText(const MenuRow& row, Language language) {
  const char* text = language == Language::kJapanese && row.japanese != nullptr
                         ? row.japanese
                         : row.english;
  return text != nullptr ? std::string_view(text) : std::string_view();
}

int FirstBadMenuRow(std::span<const MenuRow> rows) {
  int depth = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    switch (rows[i].kind) {
      case MenuRowKind::kPopup:
        ++depth;
        break;
      case MenuRowKind::kEnd:
        if (depth == 0) return static_cast<int>(i);
        --depth;
        break;
      default:
        // Items outside any pop-up have no place in a menu bar.
        if (depth == 0) return static_cast<int>(i);
        break;
    }
  }
  // A pop-up left open is noticed only after the last row, so the row count is returned: kPopup,
  // kItem gives 2.
  return depth == 0 ? -1 : static_cast<int>(rows.size());
}

}  // namespace gui
