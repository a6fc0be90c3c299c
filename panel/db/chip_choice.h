// What the chip selection dialog ("Select Chip") shows and returns: every
// entry's name in database order, the caller's entry selected (else the
// first line), and on OK the first entry whose name equals the selected text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "panel/db/panel_db.h"

namespace paneldb {

inline constexpr int kChipDialogId = 130;
inline constexpr int kChipListId = 1000;

struct ChipChoice {
  std::vector<std::string> names;
  int selected = -1;  // -1 when the list is empty
};

// The list as the dialog opens with `current` (may be null) given.
ChipChoice OpenChipChoice(const CPanelDatabase& db, const CChipDB* current);
// OK on the selected line (a double click acts the same); null when
// nothing is selected. Cancel returns none without asking this.
const CChipDB* AcceptChipChoice(const CPanelDatabase& db, const ChipChoice& choice);

}  // namespace paneldb
