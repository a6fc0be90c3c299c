// The editor's own dialogs: the chip dialog ("CPU Type") over the
// toolkit-free ChipDialogModel, and the clipping-area dialog of the free
// tile mode.
#pragma once

#include <wx/dialog.h>

#include <optional>

#include "glyph/edit/chip_dialog.h"
#include "glyph/edit/view_model.h"

namespace glyph {

// Shows the chip dialog; nullopt when cancelled.
std::optional<ChipChoice> RunChipDialog(wxWindow* parent, const chipdb::CChipDatabase& db,
                                        const ChipDialogSetup& setup);

// Shows the clipping-area dialog over a grid of `columns` x `rows` starting
// at `area` (left, top, right, bottom exclusive); the chosen area, or
// nullopt when cancelled.
std::optional<PixelRect> RunAreaDialog(wxWindow* parent, int columns, int rows, PixelRect area);

// The area label: "(%d,%d)-(%d,%d)" with the corners inclusive.
std::string AreaLabel(const PixelRect& area);

}  // namespace glyph
