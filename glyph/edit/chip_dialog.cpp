/*
 * Keeps the dialog's state as a setup plus a current group, and rebuilds every list from them in
 * Fill after a choice. The Choose methods turn a list position into a value through the lists of
 * the previous Fill, so positions are valid only for the lists last shown. On OK, OkNeedsQuestion
 * stores the last font, and Result then returns chip, comment and last font; the order matters
 * because Result reads what was stored.
 */
#include "glyph/edit/chip_dialog.h"

namespace glyph {

namespace {

bool GroupListed(const chipdb::CChipDatabase& db, int32_t group) {
  const chipdb::CGroupDB* g = db.Group(group);
  return g && !g->description.empty();
}

// A range end of 0 means the chip has no selectable last font.
bool HasRange(const chipdb::CChipDB* chip) { return chip && chip->fonts_range_end != 0; }

bool InRange(const chipdb::CChipDB& chip, uint32_t code) {
  return code >= chip.fonts_range_start && code <= chip.fonts_range_end;
}

}  // namespace

ChipDialogModel::ChipDialogModel(const chipdb::CChipDatabase& db, ChipDialogSetup setup)
    : db_(db), setup_(std::move(setup)) {
  Fill();
}

void ChipDialogModel::Fill() {
  ChipDialogLists out;
  const chipdb::CChipDB* chip = setup_.chip;
  // A chosen chip dictates the group, which is why ChooseGroup must clear the chip before it
  // refills.
  if (chip) group_ = chip->group;
  out.lists_enabled = setup_.chip_selection;
  for (int32_t g = 0; g < static_cast<int32_t>(db_.groups.size()); ++g) {
    // The current group stays listed even without a description, so that it can be shown as
    // selected. The current chip gets the same exception below.
    if (!GroupListed(db_, g) && g != group_) continue;
    if (g == group_) out.group_selection = static_cast<int>(out.groups.size());
    out.groups.push_back(g);
  }
  if (const chipdb::CGroupDB* g = db_.Group(group_)) out.group_description = g->description;
  for (const auto& entry : db_.chips) {
    const chipdb::CChipDB* c = entry.get();
    // A chip without a group is offered while no group is chosen.
    bool listed = group_ < 0 ? (c->group < 0 || GroupListed(db_, c->group))
                             : (c->group == group_ && GroupListed(db_, c->group));
    if (!listed && c != chip) continue;
    if (c == chip) out.chip_selection = static_cast<int>(out.chips.size());
    out.chips.push_back(c);
  }
  if (chip) out.chip_description = chip->description;
  if (HasRange(chip) && chip->font_config_count > 0) {
    for (const chipdb::FontEntry& font : chip->font_configs[0].fonts) {
      if (!InRange(*chip, font.code)) continue;
      // The last listed font not beyond the stored one wins: with codes 0 to 9 and a last font of
      // 5, position 5 is selected. kNoLastFont normally ends up on the final entry.
      if (font.code <= setup_.last_font) out.last_font_selection = static_cast<int>(out.last_fonts.size());
      out.last_fonts.push_back(font.name);
    }
    out.last_font_enabled = true;
  }
  out.ok_enabled = chip != nullptr;
  out.cancel_enabled = setup_.cancel_enabled;
  lists_ = std::move(out);
}

void ChipDialogModel::ChooseGroup(int index) {
  int32_t group = index >= 0 && index < static_cast<int>(lists_.groups.size()) ? lists_.groups[index] : -1;
  // Choosing the same group again keeps the chip.
  if (group != group_) {
    group_ = group;
    setup_.chip = nullptr;
  }
  Fill();
}

void ChipDialogModel::ChooseChip(int index) {
  const chipdb::CChipDB* chip =
      index >= 0 && index < static_cast<int>(lists_.chips.size()) ? lists_.chips[index] : nullptr;
  if (chip != setup_.chip) {
    setup_.chip = chip;
    // The old code belonged to the previous chip's range, so it is reset.
    setup_.last_font = kNoLastFont;
  }
  Fill();
}

uint32_t ChipDialogModel::LastFontOf(int index) const {
  const chipdb::CChipDB* chip = setup_.chip;
  if (!HasRange(chip)) return kNoLastFont;
  // With no valid position the whole range is kept.
  if (index < 0 || index >= static_cast<int>(lists_.last_fonts.size())) return chip->fonts_range_end;
  // Names may repeat: the last entry of the name counts.
  uint32_t code = chip->fonts_range_end;
  for (const chipdb::FontEntry& font : chip->font_configs[0].fonts) {
    if (font.name == lists_.last_fonts[index]) code = font.code;
  }
  return code;
}

void ChipDialogModel::ChooseLastFont(int index) {
  setup_.last_font = LastFontOf(index);
  Fill();
}

bool ChipDialogModel::OkNeedsQuestion(int last_font_index) {
  setup_.last_font = LastFontOf(last_font_index);
  // Asks only if used fonts lie beyond the choice: with 6 used, choosing 5 asks and choosing 6
  // does not.
  return setup_.last_font < setup_.used_last_font;
}

ChipChoice ChipDialogModel::Result() const {
  ChipChoice out;
  out.chip = setup_.chip;
  out.comment = setup_.comment;
  out.last_font = setup_.last_font;
  return out;
}

}  // namespace glyph
