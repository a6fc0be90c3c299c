// The chip dialog ("CPU Type") without the toolkit: what its group, chip and
// last-font lists hold and select, what is enabled, and the choice it
// returns. The window shows Lists() after every change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glyph/doc/glf_doc.h"

namespace glyph {

inline constexpr uint32_t kNoLastFont = 0x3FFF;
inline constexpr char kFontsLostQuestion[] =
    "Fonts exist after the specified last font.\nThese fonts will be lost.\nIs it ok?";

struct ChipDialogSetup {
  const chipdb::CChipDB* chip = nullptr;
  uint32_t last_font = kNoLastFont;
  std::string comment = kGeneratedComment;
  bool cancel_enabled = true;
  bool chip_selection = true;  // group and chip lists usable
  uint32_t used_last_font = 0;  // fonts beyond the chosen last font are lost
};

struct ChipDialogLists {
  std::vector<int32_t> groups;  // database group indices
  int group_selection = -1;
  std::string group_description;
  std::vector<const chipdb::CChipDB*> chips;
  int chip_selection = -1;
  std::string chip_description;
  std::vector<std::string> last_fonts;
  int last_font_selection = -1;
  bool last_font_enabled = false;
  bool lists_enabled = true;
  bool ok_enabled = false;
  bool cancel_enabled = true;
};

class ChipDialogModel {
 public:
  ChipDialogModel(const chipdb::CChipDatabase& db, ChipDialogSetup setup);

  const ChipDialogLists& Lists() const { return lists_; }
  // List positions as the window reports them (-1: nothing selected).
  void ChooseGroup(int index);
  void ChooseChip(int index);
  void ChooseLastFont(int index);
  void SetComment(std::string comment) { setup_.comment = std::move(comment); }
  // OK: the last font is taken from the list; true when fonts beyond it
  // would be lost and the user must be asked first.
  bool OkNeedsQuestion(int last_font_index);
  ChipChoice Result() const;

 private:
  void Fill();
  uint32_t LastFontOf(int index) const;

  const chipdb::CChipDatabase& db_;
  ChipDialogSetup setup_;
  int32_t group_ = -1;
  ChipDialogLists lists_;
};

}  // namespace glyph
