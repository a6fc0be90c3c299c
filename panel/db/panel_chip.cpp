/*
 * Puts every field of a chip record into its starting state, on construction and again when a
 * record is reused for a new block.
 */
#include "panel/db/panel_chip.h"

namespace paneldb {

CChipDB::CChipDB() { ResetPanelChip(*this); }

void ResetPanelChip(CChipDB& chip) {
  chip.name.clear();
  chip.version = "V1.00";
  chip.required_version = "V0.00";
  chip.panel_type = kVfdPanel;
  chip.multi_disabled = 0;
  chip.on_state_mask = kOnBreak | kOnRun | kOnHalt | kOnHold;
  chip.chip_list.clear();
  chip.digit_count = 0;
  chip.digits.fill(0);
  // -1 marks a pin without a slot, since 0 is a valid slot.
  chip.digit_index.fill(-1);
  chip.segment_count = 0;
  chip.segments.fill(0);
  chip.segment_index.fill(-1);
  chip.drive_lines.clear();
  chip.ram_swaps.clear();
  chip.nine_bit = 0;
  chip.sfr_start = 0;
  chip.sfr_offset = 0;
}

}  // namespace paneldb
