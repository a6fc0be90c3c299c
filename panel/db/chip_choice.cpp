/*
 * Lists the chip names with the current one preselected, then resolves the chosen line by looking
 * its name up in the database again, so the choice holds no pointer to an entry.
 */
#include "panel/db/chip_choice.h"

namespace paneldb {

ChipChoice OpenChipChoice(const CPanelDatabase& db, const CChipDB* current) {
  ChipChoice choice;
  for (const auto& chip : db.chips) choice.names.push_back(chip->name);
  if (choice.names.empty()) return choice;
  // Stays when `current` is null or its name is not in the list.
  choice.selected = 0;
  if (current) {
    for (size_t i = 0; i < choice.names.size(); ++i) {
      if (choice.names[i] == current->name) {
        choice.selected = static_cast<int>(i);
        break;
      }
    }
  }
  return choice;
}

const CChipDB* AcceptChipChoice(const CPanelDatabase& db, const ChipChoice& choice) {
  if (choice.selected < 0 || choice.selected >= static_cast<int>(choice.names.size())) {
    return nullptr;
  }
  return db.FindChip(choice.names[choice.selected]);
}

}  // namespace paneldb
